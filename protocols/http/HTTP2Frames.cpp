// The ten HTTP/2 frame types of RFC 7540 section 6, registered at the HTTP/2 PCO: each a length-
// wrapped headers PDU with the 9-octet frame header ("Length", "Type", "Flags", "Reserved",
// "Stream Identifier"), its payload members with their conditions on "Flags", and, for HEADERS,
// PUSH_PROMISE and CONTINUATION, the header IEs of the header block.
#include "protocols/http/HTTPProvider.h"

#include "fieldtypes/fieldtypes.h"
#include "protocols/http/HTTP2MIMEBody.h"

namespace {

const char* const kRFC7540 = "RFC 7540 - Hypertext Transfer Protocol Version 2 (HTTP/2)";

struct CFlagField
{
    const char* name;
    int32_t bits;
};

struct CFrameDef
{
    const char* id;
    int64_t code;
    const char* description;
    std::vector<CFlagField> flags;
    DWORD regFlags;
};

const CFrameDef kFrames[] = {
    {"DATA",
     0,
     "DATA frames (type=0x0) convey arbitrary, variable-length sequences of octets associated with a stream.  One "
     "or more DATA frames are used, for instance, to carry HTTP request or response payloads",
     {{"Unused2", 4}, {"Padded", 1}, {"Unused1", 1}, {"End Segment", 1}, {"End Stream", 1}},
     0x70},
    {"HEADERS",
     1,
     "The HEADERS frame (type=0x1) is used to open a stream, and additionally carries a header block fragment.",
     {{"Unused2", 2},
      {"Priority", 1},
      {"Unused1", 1},
      {"Padded", 1},
      {"End Headers", 1},
      {"End Segment", 1},
      {"End Stream", 1}},
     0x70},
    {"PRIORITY",
     2,
     "The PRIORITY frame (type=0x2) specifies the sender-advised priority of a stream",
     {{"Unused", 8}},
     0x30},
    {"RST_STREAM",
     3,
     "The RST_STREAM frame (type=0x3) allows for immediate termination of a| stream.  RST_STREAM is sent to request "
     "cancellation of a stream or to indicate that an error condition has occurred.",
     {{"Unused", 8}},
     0x30},
    {"SETTINGS",
     4,
     "The SETTINGS frame (type=0x4) conveys configuration parameters that affect how endpoints communicate, such as "
     "preferences and constraints  on peer behavior.  The SETTINGS frame is also used to acknowledge the  receipt of "
     "those parameters.",
     {{"Unused", 7}, {"ACK", 1}},
     0x30},
    {"PUSH_PROMISE",
     5,
     "The PUSH_PROMISE frame (type=0x5) is used to notify the peer endpoint in advance of streams the sender intends "
     "to initiate.",
     {{"Unused2", 4}, {"Padded", 1}, {"End Headers", 1}, {"Unused1", 2}},
     0x30},
    {"PING",
     6,
     "The PING frame (type=0x6) is a mechanism for measuring a minimal round-trip time from the sender, as well as "
     "determining whether an idle connection is still functional.  PING frames can be sent from any endpoint.",
     {{"Unused", 7}, {"ACK", 1}},
     0x30},
    {"GOAWAY",
     7,
     "The GOAWAY frame (type=0x7) is used to initiate shutdown of a connection or to signal serious error "
     "conditions.  GOAWAY allows an  endpoint to gracefully stop accepting new streams while still finishing "
     "processing of previously established streams.  This enables  administrative actions, like server maintenance.",
     {{"Unused", 8}},
     0x30},
    {"WINDOW_UPDATE", 8, "The WINDOW_UPDATE frame (type=0x8) is used to implement flow control", {{"Unused", 8}}, 0x30},
    {"CONTINUATION",
     9,
     "The CONTINUATION frame (type=0x9) is used to continue a sequence of header block fragments",
     {{"Unused2", 5}, {"End Headers", 1}, {"Unused1", 2}},
     0x30},
};

const char* const kErrorCodes[] = {"NO_ERROR",
                                   "PROTOCOL_ERROR",
                                   "INTERNAL_ERROR",
                                   "FLOW_CONTROL_ERROR",
                                   "SETTINGS_TIMEOUT",
                                   "STREAM_CLOSED",
                                   "FRAME_SIZE_ERROR",
                                   "REFUSED_STREAM",
                                   "CANCEL",
                                   "COMPRESSION_ERROR",
                                   "CONNECT_ERROR",
                                   "ENHANCE_YOUR_CALM",
                                   "INADEQUATE_SECURITY",
                                   "HTTP_1_1_REQUIRED"};

const char* const kSettings[] = {"SETTINGS_HEADER_TABLE_SIZE",      "SETTINGS_ENABLE_PUSH",
                                 "SETTINGS_MAX_CONCURRENT_STREAMS", "SETTINGS_INITIAL_WINDOW_SIZE",
                                 "SETTINGS_MAX_FRAME_SIZE",         "SETTINGS_MAX_HEADER_LIST_SIZE"};

using CFrame = CWrapInLen<CHTTP2HeadersPDU>;

} // namespace

void CPr_HTTP::BuildHTTP2Frames(CZuTextRuleTable& rules)
{
    // The body of DATA frames, with its header fields from the connection record.
    auto* body = new CHTTP2TopLevelMIMEBody(rules, FALSE);
    Own(body->AsDTD());
    // The body of the service primitive "HTTP2_Data", made here beside it.
    m_pHTTP2DataBody = new CHTTP2DataMIMEBody(rules);
    Own(m_pHTTP2DataBody->AsDTD());
    const CZuDocReference doc(kRFC7540, nullptr);
    auto named = [&](const char* id) { return CZuIdentified(id, nullptr, nullptr, doc); };
    auto uint = [&](int32_t bits) { return Own(new CZuDTDInteger(FALSE, bits, TRUE, 0)); };
    auto errorCode = [&] {
        CZuDTDInteger* code = uint(32);
        for (int64_t i = 0; i < static_cast<int64_t>(std::size(kErrorCodes)); ++i)
            code->AddNamedVal(i, named(kErrorCodes[i]));
        return code;
    };

    for (const CFrameDef& def : kFrames) {
        const CZuIdentified ident(def.id, nullptr, def.description, doc);
        auto* frame = Own(new CFrame(0));
        frame->AddLenMember(
            CZuIdentified("Length", nullptr, "The length of the frame payload expressed as an unsigned 24-bit integer.",
                          doc),
            24, -1, nullptr, nullptr, -1, frame->Adopt(new CZuDTDMembered::CSizeDepLinear(8, 1, 48)), 0);
        // Non-IE members are registered with the headers PDU so that they close the IE range.
        auto member = [&](const CZuIdentified& id, CZuDTD* type, CZuDV* defaultVal = nullptr) {
            frame->AddNonIEMbr(id, type, FALSE, defaultVal);
        };
        auto conditional = [&](const char* id, CZuDTD* type, const char* flag) {
            frame->RegisterMbr(frame, type, FALSE);
            frame->AddCondMbr(named(id), type, "Flags", OwnDC(new CZuDCInnerMultiple(flag, 1)), nullptr);
        };
        CZuDTDInteger* type = Own(new CZuDTDInteger(TRUE, 8, TRUE, 0));
        type->AddNamedVal(def.code, ident);
        member(CZuIdentified("Type", nullptr, "The frame type determines the format and semantics of the frame.", doc),
               type, frame->Adopt(new CZuDVInteger(def.code, type)));
        auto* flags = Own(new CZuDTDStruct());
        for (const CFlagField& f : def.flags)
            flags->AddMbr(named(f.name), uint(f.bits), FALSE, nullptr);
        member(named("Flags"), flags);
        member(named("Reserved"), uint(1));
        member(named("Stream Identifier"), uint(31));

        const bool padded = def.code == 0 || def.code == 1 || def.code == 5;
        if (padded) conditional("Pad Length", uint(8), "Padded");
        auto headerIEs = [&] {
            for (const CHeaderFieldDef& d : m_http2HeaderIEs)
                frame->AddOptionalIE(d.GetIdent(), d.GetType(), d.IsRepeated());
        };
        switch (def.code) {
        case 0:
            // The body up to the padding.
            member(named("Message-Body"), body->AsDTD());
            break;
        case 1:
            // The priority block of RFC 7540 section 6.2, with its 8-bit weight.
            conditional("Exclusive-flag", uint(1), "Priority");
            conditional("Stream Dependency", uint(31), "Priority");
            conditional("Weight", uint(8), "Priority");
            headerIEs();
            break;
        case 2:
            member(named("Exclusive-flag"), uint(1));
            member(named("Stream Dependency"), uint(31));
            member(named("Weight"), uint(8));
            break;
        case 3: member(named("Error Code"), errorCode()); break;
        case 4: {
            CZuDTDInteger* name = uint(16);
            for (int64_t i = 0; i < static_cast<int64_t>(std::size(kSettings)); ++i)
                name->AddNamedVal(i + 1, named(kSettings[i]));
            auto* parameter = Own(new CZuDTDStruct());
            parameter->AddMbr(named("Name"), name, FALSE, nullptr);
            parameter->AddMbr(named("Value"), uint(32), FALSE, nullptr);
            member(named("Parameters"), Own(new CSpreadArray(parameter)));
            break;
        }
        case 5:
            member(named("Reserved bit"), uint(1));
            member(named("Promised Stream ID"), uint(31));
            headerIEs();
            break;
        case 6: member(named("Opaque Data"), Own(new CFixedSizeOctetStr(8))); break;
        case 7:
            member(named("Reserved bit"), uint(1));
            member(named("Last Stream ID"), uint(31));
            member(named("Error Code"), errorCode());
            member(named("Additional Debug Data"), CSpreadOctetStr::GetShared());
            break;
        case 8:
            member(named("Reserved bit"), uint(1));
            member(named("Window Size Increment"), uint(31));
            break;
        case 9: headerIEs(); break;
        default: break;
        }
        if (padded) {
            frame->RegisterMbr(frame, CZuDTDOctetStr::Default(), FALSE);
            frame->AddCondSizedMbr(named("Padding"), CZuDTDOctetStr::Default(), "Flags",
                                   OwnDC(new CZuDCInnerMultiple("Padded", 1)), "Pad Length", nullptr);
        }
        frame->RecordFrameMbrs();
        GetRegistry().RegisterType(ident, frame, def.regFlags, m_pcoHTTP2);
    }
}
