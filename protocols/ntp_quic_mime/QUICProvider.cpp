#include "protocols/ntp_quic_mime/QUICProvider.h"

#include "fieldtypes/fieldtypes.h"
#include "protocols/ntp_quic_mime/QUICEncoder.h"

#include <memory>
#include <vector>

namespace {

struct CNamed
{
    int64_t value;
    const char* id;
};

template <size_t N> void AddNames(CZuDTDInteger* t, const CNamed (&rows)[N])
{
    for (const CNamed& r : rows)
        t->AddNamedVal(r.value, CZuIdentified(r.id));
}

const CArrayEx<CZuPCO::CTransceiver*> kNoTransceivers;
const CArrayEx<CZuPCO::CEventSet*> kNoEventSets;
const CArrayEx<CZuPCO::CPrimitiveMap> kNoMaps;
const CArrayEx<CZuSegRules> kNoRules;
const CArrayEx<CZuSegStreamIdExtender> kNoExtenders;

constexpr DWORD kRegFlags = 0x30;
constexpr int64_t kUDPProtocol = 17;

std::unique_ptr<CPr_QUIC> g_provider;
// The providers of families built earlier in the process: their families' PCOs and types still
// point into them, so a newer family's build does not free them.
std::vector<std::unique_ptr<CPr_QUIC>> g_earlierProviders;

const char* const kIETFDoc = "RFC 9000 - QUIC: A UDP-Based Multiplexed and Secure Transport";
const char* const kGoogleDoc =
    "QUIC: A UDP-Based Secure and Reliable Transport for HTTP/2 draft-tsvwg-quic-protocol-02";

// "Data" present and satisfying the pattern (referenced, not owned).
CZuDC* DataSatisfies(CZuDC* pattern)
{
    CZuDCInnerMultiple::CComponents comps;
    comps.AddEntry("Data", CZuDCInnerMultiple::present, pattern);
    return new CZuDCInnerMultiple(comps);
}

CZuIdentified Id(const char* id, const CZuDocReference& doc)
{
    return CZuIdentified(id, doc);
}

} // namespace

CPr_QUIC::~CPr_QUIC() = default;

CZuDV* CPr_QUIC::IntDef(int64_t n)
{
    m_defaults.emplace_back(new CZuDVInteger(n, nullptr));
    return m_defaults.back().get();
}

CZuDV* CPr_QUIC::StrDef(const char* text)
{
    m_defaults.emplace_back(new CZuDVCharStr(CZuCharString(text)));
    return m_defaults.back().get();
}

CZuDTDInteger* CPr_QUIC::Int(int32_t width, BOOL confined, int32_t order)
{
    return Own(new CZuDTDInteger(confined, width, TRUE, order));
}

CZuPCO::CTransformer* CPr_QUIC::NewTransformer(const CZuPCO* lower, const char* sduPath, CZuDC* check, DWORD flags,
                                               CZuDC* sduDataCheck, CZuPCO::CTransformer::CLengthCallback length,
                                               const char* sduPath2)
{
    const CZuValPath path(sduPath, sduPath2);
    m_transformers.push_back(
        std::make_unique<CZuPCO::CTransformer>(lower, path, check, flags, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                                               CArrayEx<CZuPCO::CTransformer::CDirMap>(), length, nullptr, nullptr,
                                               nullptr, nullptr, CZuBitString(), sduDataCheck));
    return m_transformers.back().get();
}

CArrayEx<CZuPCO::CTransformer*> CPr_QUIC::MakeTransportTransformers(DWORD flags, CZuDC* pattern)
{
    CArrayEx<CZuPCO::CTransformer*> out;
    if (m_ip.m_pTCPIPControl) {
        CZuDCInnerMultiple::CComponents comps;
        comps.AddEntry("Data", CZuDCInnerMultiple::present, pattern);
        comps.AddEntry("Protocol", CZuDCInnerMultiple::present, OwnDC(new CZuDCInteger(kUDPProtocol)));
        out.Add(NewTransformer(m_ip.m_pTCPIPControl, "Data", OwnDC(new CZuDCInnerMultiple(comps)), flags));
    }
    if (m_ip.m_pUDP) {
        if (flags & 0x100)
            out.Add(NewTransformer(m_ip.m_pUDP, "Data", OwnDC(new CZuDCInnerMultiple("Data")), flags, pattern));
        else
            out.Add(NewTransformer(m_ip.m_pUDP, "Data", OwnDC(DataSatisfies(pattern)), flags));
    }
    return out;
}

CZuPCO* CPr_QUIC::AddPCO(const char* id, const CZuDocReference& doc, DWORD flags, int64_t firstCode, int64_t lastCode,
                         CZuTypeDiscr* discr, const CArrayEx<CZuPCO::CTransformer*>& transformers,
                         CZuPCO::CEncocoGroupDescr* group, const CArrayEx<CZuSegRules>& rules,
                         const CArrayEx<CZuSegStreamIdExtender>& extenders)
{
    CArrayEx<CZuTypeDiscr*> discrs;
    if (discr) discrs.Add(discr);
    return m_ip.GetRegistry().AddPCO("IP", CZuIdentified(id, doc), flags,
                                     CZuEventCodeRange(ZU_RANGE_CLOSED, firstCode, lastCode), discrs, transformers,
                                     kNoTransceivers, kNoEventSets, kNoMaps, group, rules, extenders);
}

void CPr_QUIC::BuildDefinitions()
{
    CZuDataTypeRegistry& reg = m_ip.GetRegistry();
    // 1 to 4: "QUIC" above UDP, chosen by the IETF pattern, and its packet types.
    const CZuDocReference d1(kIETFDoc, nullptr);
    CBuilderContext packets{d1, nullptr};
    m_pIETFPattern =
        OwnDC(new CZuDCOr(OwnDC(new CConstrOnEncodedInt(16, 0, 0xFF00, 8)), OwnDC(new CConstrOnEncodedInt(32, 0, 1, 8)),
                          OwnDC(new CConstrOnEncodedInt(32, 0, 0, 8)), OwnDC(new CConstrOnEncodedInt(1, 0, 0, 0))));
    m_discrs.push_back(std::make_unique<CQUICTypeDiscr>());
    m_QUIC = AddPCO("QUIC", d1, 64, 31360, 31375, m_discrs.back().get(),
                    MakeTransportTransformers(0x100, m_pIETFPattern), m_ip.m_pTLSGroup, kNoRules, kNoExtenders);
    packets.pPCO = m_QUIC;
    BuildIETFPacketTypes(packets);

    // 5 to 8: "QUIC Frame" above the clear payload; stream data kept apart per addresses, ports
    // and stream, CRYPTO data per addresses, ports and packet number space; CRYPTO data placed by
    // its offset.
    CArrayEx<CZuPCO::CTransformer*> toFrames;
    toFrames.Add(NewTransformer(m_QUIC, "Data (clear)", OwnDC(new CZuDCInnerMultiple("Data (clear)")), 0x100));
    m_discrs.push_back(std::make_unique<CIETFQUICFrameTypeDiscr>());
    CArrayEx<CZuSegRules> rules;
    // The rule of the transformers with a length callback: the offset, in octets, places the
    // data of those that say so (the STREAM data of HTTP/3).
    rules.Add(CZuSegRules(nullptr, nullptr, nullptr, CZuValPath("Offset"), 0, CZuValPath("Stream ID")).SetSeqUnit(8));
    CZuDC* always = OwnDC(new CZuDCTrue());
    CZuSegRules crypto(always, nullptr, always, CZuValPath("Offset"), 0x83, CZuValPath("Stream ID"));
    crypto.SetSeqUnit(8, true);
    rules.Add(crypto);
    CArrayEx<CZuSegStreamIdExtender> extenders =
        AppendStreamIdExtender(m_ip.m_segStreamIdExtenders, m_ip.m_udpPortExtender);
    // Each packet number space has CRYPTO data of its own, each from offset 0 (RFC 9000
    // section 19.6): the long header's packet type keeps the Initial and Handshake spaces apart;
    // 0-RTT and 1-RTT packets share the application data space and add nothing (a stream's data
    // go on from one to the other).
    auto typeOf = [this](const char* name) {
        const CZuPCO::CRegisteredType* rt = m_QUIC->FindRegisteredType(name);
        return rt ? static_cast<const CZuDTD*>(rt->GetType()) : nullptr;
    };
    extenders = AppendStreamIdExtender(extenders, CZuSegStreamIdExtender(m_QUIC, CZuValPath("Packet Type"))
                                                      .OnlyForTypes({typeOf("Initial"), typeOf("Handshake")}));
    m_QUICFrame = AddPCO("QUIC Frame", d1, 0, 31376, 31423, m_discrs.back().get(), toFrames, nullptr, rules, extenders);
    CBuilderContext frames{d1, nullptr};
    BuildIETFFrameTypes(frames);

    // 9: the CRYPTO data, cut into TLS handshake messages, for "TLS Handshake". The data are
    // placed by their offset: data sent again after a loss are recognised as such and joined
    // once, data after a lost packet wait for it.
    if (CZuPCO* tlsHandshake = reg.FindPCO("TLS Handshake"))
        reg.AttachTransformer(
            tlsHandshake, NewTransformer(m_QUICFrame, "Crypto Data", OwnDC(new CZuDCInnerMultiple("Crypto Data")),
                                         CZuPCO::CTransformer::flagPlaceByOffset, nullptr, &QUICCryptoMessageLength));

    // 10 to 13: "Google QUIC" above UDP, chosen by the Google pattern.
    const CZuDocReference d2(kGoogleDoc, nullptr);
    CBuilderContext gpackets{d2, nullptr};
    m_pGooglePattern = OwnDC(
        new CZuDCOr(OwnDC(new CConstrOnEncodedInt(16, 0, 0x5130, 8)), OwnDC(new CConstrOnEncodedInt(1, 0, 0, 0))));
    m_GoogleQUIC = AddPCO("Google QUIC", d2, 64, 23148, 23148, nullptr, MakeTransportTransformers(0, m_pGooglePattern),
                          nullptr, kNoRules, kNoExtenders);
    gpackets.pPCO = m_GoogleQUIC;
    BuildGoogleHeader(gpackets);

    // 14, 15: "Google QUIC Frame" above the clear payload.
    CArrayEx<CZuPCO::CTransformer*> toGFrames;
    toGFrames.Add(NewTransformer(m_GoogleQUIC, "Data", OwnDC(new CZuDCInnerMultiple("Data.Payload")), 0, nullptr,
                                 nullptr, "Payload"));
    m_discrs.push_back(std::make_unique<CGoogleQUICTypeDiscr>());
    m_GoogleQUICFrame = AddPCO("Google QUIC Frame", d2, 0, 23149, 23183, m_discrs.back().get(), toGFrames, nullptr,
                               kNoRules, kNoExtenders);
    CBuilderContext gframes{d2, nullptr};
    BuildGoogleStreamFrame(gframes);

    // 16, 17: "Google QUIC STREAM" with the handshake messages, chosen by their "Tag".
    CArrayEx<CZuPCO::CTransformer*> toStream;
    toStream.Add(NewTransformer(m_GoogleQUICFrame, "Stream", nullptr, 0));
    m_discrs.push_back(
        std::make_unique<CZuTypeDiscrBySubvalOrdinal>(CZuValPath("Tag"), -1, CArrayEx<CZuValPath>(), nullptr));
    m_GoogleQUICStream = AddPCO("Google QUIC STREAM", d2, 0, 26369, 26383, m_discrs.back().get(), toStream, nullptr,
                                kNoRules, kNoExtenders);
    BuildGoogleHandshakeMessages(d2);
}

void CPr_QUIC::BuildIETFPacketTypes(CBuilderContext& ctx)
{
    const CZuDocReference& doc = ctx.doc;
    CZuDataTypeRegistry& reg = m_ip.GetRegistry();
    m_pPNLength = Int(2);
    AddNames(m_pPNLength, {{0, "1-byte"}, {1, "2-byte"}, {2, "3-bytes"}, {3, "4-bytes"}});
    m_sizeDeps.push_back(std::make_unique<CZuDTDMembered::CSizeDepLinear>(8, 1, 8));
    m_pPacketNumber =
        Own(new CIntWithRemoteEncSize(32, 1, CZuValPath("Packet Number Length"), m_sizeDeps.back().get()));
    m_pVersion = Int(32);
    AddNames(m_pVersion,
             {{1, "Version 1"}, {0xff00001d, "draft-29"}, {0xff00001c, "draft-28"}, {0xff00001b, "draft-27"}});
    CZuDTD* varint = CQuicVariableLengthInteger::GetShared();
    CZuDTD* rest = CSpreadOctetStr::GetShared();
    auto* clear = Own(new CZuDTDOctetStr());
    auto* headerLong = Int(1, TRUE);
    AddNames(headerLong, {{1, "Long"}});
    auto* fixedBit = Int(1);
    AddNames(fixedBit, {{0, "Invalid packet"}, {1, "Valid packet"}});
    auto* octets = Own(new CZuDTDOctetStr());

    // 1-RTT.
    auto* oneRTT = Own(new CQUICMessage());
    auto* headerShort = Int(1, TRUE);
    AddNames(headerShort, {{0, "Short"}});
    oneRTT->AddMbr(Id("Header Format", doc), headerShort, FALSE, IntDef(0));
    oneRTT->AddMbr(Id("Fixed Bit", doc), fixedBit, FALSE, IntDef(1));
    oneRTT->AddMbr(Id("Spin bit", doc), Int(1), FALSE, nullptr);
    oneRTT->AddMbr(Id("Reserved Bits", doc), Int(2), FALSE, IntDef(0));
    oneRTT->AddMbr(Id("Key phase", doc), Int(1), FALSE, nullptr);
    oneRTT->AddMbr(CZuIdentified("Packet Number Length"), m_pPNLength, FALSE, nullptr);
    oneRTT->AddMbr(Id("CID", doc), octets, FALSE, nullptr);
    oneRTT->AddMbr(Id("Packet Number", doc), m_pPacketNumber, FALSE, nullptr);
    oneRTT->AddMbr(Id("Data (ciphered)", doc), rest, FALSE, nullptr);
    oneRTT->SetEncodedMbrCount(oneRTT->GetMbrCount());
    oneRTT->AddMbr(Id("Data (clear)", doc), clear, TRUE, nullptr);
    reg.RegisterType(Id("1-RTT", doc), oneRTT, kRegFlags, ctx.pPCO);

    // Version Negotiation.
    auto* vn = Own(new CQUICMessage());
    vn->AddMbr(Id("Header Format", doc), headerLong, FALSE, IntDef(1));
    vn->AddMbr(Id("Unused", doc), Int(7), FALSE, nullptr);
    auto* vnVersion = Int(32, TRUE);
    AddNames(vnVersion, {{0, "version negotiation"}});
    vn->AddMbr(Id("Version", doc), vnVersion, FALSE, IntDef(0));
    vn->AddMbr(Id("Destination Connection ID Length", doc), Int(8), FALSE, nullptr);
    vn->AddSizedMbr(Id("Destination Connection ID", doc), octets, "Destination Connection ID Length", nullptr);
    vn->AddMbr(Id("Source Connection ID Length", doc), Int(8), FALSE, nullptr);
    vn->AddSizedMbr(Id("Source Connection ID", doc), octets, "Source Connection ID Length", nullptr);
    vn->AddMbr(CZuIdentified("Supported Version"), m_pVersion, FALSE, nullptr);
    vn->SetEncodedMbrCount(vn->GetMbrCount());
    reg.RegisterType(Id("Version Negotiation", doc), vn, kRegFlags, ctx.pPCO);

    // Initial, 0-RTT and Handshake.
    const struct
    {
        const char* name;
        int64_t type;
    } longTypes[] = {{"Initial", 0}, {"0-RTT", 1}, {"Handshake", 2}};
    for (const auto& lt : longTypes) {
        auto* pkt = Own(new CQUICMessage());
        auto* packetType = Int(2, TRUE);
        packetType->AddNamedVal(lt.type, CZuIdentified(lt.name));
        pkt->AddMbr(Id("Header Format", doc), headerLong, FALSE, IntDef(1));
        pkt->AddMbr(Id("Fixed Bit", doc), fixedBit, FALSE, IntDef(1));
        pkt->AddMbr(Id("Packet Type", doc), packetType, FALSE, IntDef(lt.type));
        pkt->AddMbr(Id("Reserved Bits", doc), Int(2), FALSE, IntDef(0));
        pkt->AddMbr(CZuIdentified("Packet Number Length"), m_pPNLength, FALSE, nullptr);
        pkt->AddMbr(CZuIdentified("Version"), m_pVersion, FALSE, nullptr);
        pkt->AddMbr(Id("Destination Connection ID Length", doc), Int(8), FALSE, nullptr);
        pkt->AddSizedMbr(Id("Destination Connection ID", doc), octets, "Destination Connection ID Length", nullptr);
        pkt->AddMbr(Id("Source Connection ID Length", doc), Int(8), FALSE, nullptr);
        pkt->AddSizedMbr(Id("Source Connection ID", doc), octets, "Source Connection ID Length", nullptr);
        if (lt.type == 0) {
            pkt->AddMbr(Id("Token Length", doc), varint, FALSE, nullptr);
            pkt->AddSizedMbr(Id("Token", doc), octets, "Token Length", nullptr);
        }
        pkt->AddMbr(Id("Length", doc), varint, FALSE, nullptr);
        pkt->SetLastMemberAsLen(nullptr);
        pkt->AddMbr(Id("Packet Number", doc), m_pPacketNumber, FALSE, nullptr);
        pkt->AddMbr(Id("Data (ciphered)", doc), rest, FALSE, nullptr);
        pkt->SetLenRangeByNames("Packet Number", "Data (ciphered)");
        pkt->SetEncodedMbrCount(pkt->GetMbrCount());
        pkt->AddMbr(Id("Data (clear)", doc), clear, TRUE, nullptr);
        reg.RegisterType(Id(lt.name, doc), pkt, kRegFlags, ctx.pPCO);
    }

    // Retry.
    auto* retry = Own(new CQUICMessage());
    auto* retryType = Int(2, TRUE);
    AddNames(retryType, {{3, "Retry"}});
    retry->AddMbr(Id("Header Format", doc), headerLong, FALSE, IntDef(1));
    retry->AddMbr(Id("Fixed Bit", doc), fixedBit, FALSE, IntDef(1));
    retry->AddMbr(Id("Packet Type", doc), retryType, FALSE, IntDef(3));
    retry->AddMbr(Id("Reserved Bits", doc), Int(4), FALSE, nullptr);
    retry->AddMbr(CZuIdentified("Version"), m_pVersion, FALSE, nullptr);
    retry->AddMbr(Id("Destination Connection ID Length", doc), Int(8), FALSE, nullptr);
    retry->AddSizedMbr(Id("Destination Connection ID", doc), octets, "Destination Connection ID Length", nullptr);
    retry->AddMbr(Id("Source Connection ID Length", doc), Int(8), FALSE, nullptr);
    retry->AddSizedMbr(Id("Source Connection ID", doc), octets, "Source Connection ID Length", nullptr);
    retry->AddMbr(Id("Retry Token And Tag", doc), rest, FALSE, nullptr);
    retry->SetEncodedMbrCount(retry->GetMbrCount());
    reg.RegisterType(Id("Retry", doc), retry, kRegFlags, ctx.pPCO);
}

void CPr_QUIC::BuildIETFFrameTypes(CBuilderContext& ctx)
{
    const CZuDocReference& doc = ctx.doc;
    CZuDataTypeRegistry& reg = m_ip.GetRegistry();
    CZuDTD* v = CQuicVariableLengthInteger::GetShared();
    CZuDTD* rest = CSpreadOctetStr::GetShared();
    auto frame = [&](const char* name, int64_t type) {
        auto* f = Own(new CWrapInLen<CZuDTDStruct>());
        auto* t = Int(8, TRUE);
        t->AddNamedVal(type, Id(name, doc));
        f->AddMbr(Id("Frame Type", doc), t, FALSE, IntDef(type));
        return f;
    };
    auto add = [&](CZuDTDStruct* f, const char* name) { f->AddMbr(Id(name, doc), v, FALSE, nullptr); };
    auto reg1 = [&](const char* name, CZuDTD* f) { reg.RegisterType(Id(name, doc), f, kRegFlags, m_QUICFrame); };

    auto* padding = frame("PADDING", 0);
    padding->AddMbr(Id("Padding", doc), rest, FALSE, nullptr);
    reg1("PADDING", padding);
    reg1("PING", frame("PING", 1));

    auto* range = Own(new CZuDTDStruct());
    add(range, "Gap");
    add(range, "ACK Range Length");
    auto* ranges = Own(new CZuDTDArray(range));
    for (int64_t type : {2, 3}) {
        const char* name = type == 2 ? "ACK" : "ACK with ECN";
        auto* ack = frame(name, type);
        for (const char* m : {"Largest Acknowledged", "ACK Delay", "ACK Range Count", "First ACK Range"})
            add(ack, m);
        ack->AddSizedMbr(Id("ACK Ranges", doc), ranges, "ACK Range Count", nullptr);
        if (type == 3)
            for (const char* m : {"ECT0 Count", "ECT1 Count", "ECN-CE Count"})
                add(ack, m);
        reg1(name, ack);
    }
    auto* reset = frame("RESET_STREAM", 4);
    for (const char* m : {"Stream ID", "Application Protocol Error Code", "Final Size"})
        add(reset, m);
    reg1("RESET_STREAM", reset);
    auto* stop = frame("STOP_SENDING", 5);
    for (const char* m : {"Stream ID", "Application Protocol Error Code"})
        add(stop, m);
    reg1("STOP_SENDING", stop);
    auto* crypto = frame("CRYPTO", 6);
    add(crypto, "Offset");
    add(crypto, "Length");
    crypto->SetLastMemberAsLen(nullptr);
    crypto->AddMbr(Id("Crypto Data", doc), rest, FALSE, nullptr);
    crypto->SetLenRangeByNames("Crypto Data", "Crypto Data");
    reg1("CRYPTO", crypto);
    auto* token = frame("NEW_TOKEN", 7);
    add(token, "Token Length");
    token->AddSizedMbr(Id("Token", doc), Own(new CZuDTDOctetStr()), "Token Length", nullptr);
    reg1("NEW_TOKEN", token);

    auto* stream = Own(new CZuDTDStruct());
    auto* streamType = Int(5, TRUE);
    streamType->AddNamedVal(1, Id("STREAM", doc));
    stream->AddMbr(Id("Frame Type", doc), streamType, FALSE, IntDef(1));
    stream->AddMbr(Id("OFF", doc), Int(1), FALSE, IntDef(0));
    stream->AddMbr(Id("LEN", doc), Int(1), FALSE, IntDef(0));
    stream->AddMbr(Id("FIN", doc), Int(1), FALSE, IntDef(1));
    add(stream, "Stream ID");
    stream->AddCondMbrIfVal(Id("Offset", doc), v, "OFF", 1, nullptr);
    stream->AddCondMbrIfVal(Id("Length", doc), v, "LEN", 1, nullptr);
    stream->AddMbr(Id("Stream Data", doc),
                   Own(new COctetStrWithRemoteSize(1, CZuValPath("Length"), nullptr, FALSE, TRUE)), FALSE, nullptr);
    reg1("STREAM", stream);

    const struct
    {
        const char* name;
        int64_t type;
        std::vector<const char*> mbrs;
    } simple[] = {
        {"MAX_DATA", 16, {"Maximum Data"}},
        {"MAX_STREAM_DATA", 17, {"Stream ID", "Maximum Stream Data"}},
        {"MAX_STREAMS bi", 18, {"Maximum Bidirectional Streams"}},
        {"MAX_STREAMS uni", 19, {"Maximum Unidirectional Streams"}},
        {"DATA_BLOCKED", 20, {"Maximum Data"}},
        {"STREAM_DATA_BLOCKED", 21, {"Stream ID", "Maximum Stream Data"}},
        {"STREAMS_BLOCKED bi", 22, {"Maximum Bidirectional Streams"}},
        {"STREAMS_BLOCKED uni", 23, {"Maximum Unidirectional Streams"}},
    };
    for (const auto& s : simple) {
        auto* f = frame(s.name, s.type);
        for (const char* m : s.mbrs)
            add(f, m);
        reg1(s.name, f);
    }
    auto* newCID = frame("NEW_CONNECTION_ID", 24);
    add(newCID, "Sequence Number");
    add(newCID, "Retire Prior To");
    newCID->AddMbr(Id("Length", doc), Int(8), FALSE, nullptr);
    newCID->AddSizedMbr(Id("Connection ID", doc), Own(new CZuDTDOctetStr()), "Length", nullptr);
    newCID->AddMbr(Id("Stateless Reset Token", doc), Own(new CFixedSizeOctetStr(16)), FALSE, nullptr);
    reg1("NEW_CONNECTION_ID", newCID);
    auto* retire = frame("RETIRE_CONNECTION_ID", 25);
    add(retire, "Sequence Number");
    reg1("RETIRE_CONNECTION_ID", retire);
    for (int64_t type : {26, 27}) {
        const char* name = type == 26 ? "PATH_CHALLENGE" : "PATH_RESPONSE";
        auto* f = frame(name, type);
        f->AddMbr(Id("Data", doc), Own(new CFixedSizeOctetStr(8)), FALSE, nullptr);
        reg1(name, f);
    }
    auto* phrase = Own(new CZuDTDCharStr(8, FALSE, 0, FALSE));
    for (int64_t type : {28, 29}) {
        const char* name = type == 28 ? "CONNECTION_CLOSE" : "CONNECTION_CLOSE app_spec";
        auto* f = frame(name, type);
        add(f, "Error Code");
        if (type == 28) add(f, "Error Frame Type");
        add(f, "Reason Phrase Length");
        f->AddSizedMbr(Id("Reason Phrase", doc), phrase, "Reason Phrase Length", nullptr);
        reg1(name, f);
    }
    reg1("HANDSHAKE_DONE", frame("HANDSHAKE_DONE", 30));
}

void CPr_QUIC::BuildGoogleHeader(CBuilderContext& ctx)
{
    const CZuDocReference& doc = ctx.doc;
    CZuDTD* rest = CSpreadOctetStr::GetShared();
    auto* pnLength = Int(2);
    AddNames(pnLength, {{0, "1-byte"}, {1, "2-byte"}, {2, "3-bytes"}, {3, "4-bytes"}});
    m_sizeDeps.push_back(std::make_unique<CZuDTDMembered::CSizeDepLinear>(8, 1, 8));
    auto* pn32 = Own(new CIntWithRemoteEncSize(32, 1, CZuValPath("Packet Number Length"), m_sizeDeps.back().get()));
    auto* auth = Own(new CFixedSizeOctetStr(12));
    auto* id8 = Own(new CFixedSizeOctetStr(8));
    auto* octets = Own(new CZuDTDOctetStr());
    CZuDC* q046 = OwnDC(new CZuDCRegExp("Q046", 0));

    auto* longFormat = Own(new CZuDTDStruct());
    longFormat->AddMbr(Id("RESERVED", doc), Int(1), FALSE, IntDef(1));
    auto* type = Int(2);
    AddNames(type, {{0, "Initial"}, {1, "0-RTT"}, {2, "Handshake"}, {3, "Retry"}});
    longFormat->AddMbr(Id("Type", doc), type, FALSE, nullptr);
    longFormat->AddMbr(Id("Type specific bits", doc), Int(2), FALSE, nullptr);
    longFormat->AddMbr(Id("Packet Number Length", doc), pnLength, FALSE, nullptr);
    longFormat->AddMbr(Id("QUIC Version", doc), Own(new CFixedSizeCharStr(4)), FALSE, StrDef("Q046"));
    auto* v46 = Own(new CZuDTDStruct());
    v46->AddMbr(Id("DCIL", doc), Int(4), FALSE, nullptr);
    v46->AddMbr(Id("SCIL", doc), Int(4), FALSE, nullptr);
    CZuDC* oneToEight = OwnDC(new CZuDCIntRange(CZuRangeInt(1, 8)));
    v46->AddCondMbr(Id("DCID", doc), id8, "DCIL", oneToEight, nullptr);
    v46->AddCondMbr(Id("SCID", doc), id8, "SCIL", oneToEight, nullptr);
    longFormat->AddCondMbr(Id("Header_v46", doc), v46, "QUIC Version", q046, nullptr);
    auto* v4x = Own(new CZuDTDStruct());
    v4x->AddMbr(Id("DCIL", doc), Int(8), FALSE, nullptr);
    v4x->AddSizedMbr(Id("DCID", doc), octets, "DCIL", nullptr);
    v4x->AddMbr(Id("SCIL", doc), Int(8), FALSE, nullptr);
    v4x->AddSizedMbr(Id("SCID", doc), octets, "SCIL", nullptr);
    longFormat->AddCondMbr(Id("Header_v4X", doc), v4x, "QUIC Version", OwnDC(new CZuDCNot(q046)), nullptr);
    longFormat->AddMbr(Id("Packet Number", doc), pn32, FALSE, nullptr);
    longFormat->AddMbr(Id("Message Auth Hash", doc), auth, FALSE, nullptr);

    auto* oldVersions = Own(new CZuDTDStruct());
    auto* oldPNLength = Int(2);
    AddNames(oldPNLength, {{0, "1-byte"}, {1, "2-byte"}, {2, "4-bytes"}, {3, "6-bytes"}});
    oldVersions->AddMbr(Id("Packet Number Length", doc), oldPNLength, FALSE, nullptr);
    auto* cidLength = Int(2);
    AddNames(cidLength, {{0, "No length"}, {1, "1-byte"}, {2, "4-bytes"}, {3, "8-bytes"}});
    oldVersions->AddMbr(Id("CID Length", doc), cidLength, FALSE, nullptr);
    oldVersions->AddMbr(Id("RESET", doc), Int(1), FALSE, IntDef(0));
    oldVersions->AddMbr(Id("VERSION", doc), Int(1), FALSE, IntDef(1));
    oldVersions->AddCondMbr(
        Id("CID", doc), Own(new CIntWithRemoteEncSize(64, 1, CZuValPath("CID Length"), C123to148Bytes::GetShared())),
        "CID Length", OwnDC(new CZuDCIntRange(CZuRangeInt(1, 3))), nullptr);
    oldVersions->AddCondMbrIfVal(Id("QUIC Version", doc), Own(new CFixedSizeCharStr(4)), "VERSION", 1, nullptr);
    oldVersions->AddMbr(
        Id("Packet Number", doc),
        Own(new CIntWithRemoteEncSize(48, 1, CZuValPath("Packet Number Length"), C0123to1246Bytes::GetShared())), FALSE,
        nullptr);
    oldVersions->AddMbr(Id("Message Auth Hash", doc), auth, FALSE, nullptr);
    auto* flags = Own(new CZuDTDStruct());
    flags->AddMbr(Id("Reserved", doc), Int(5), FALSE, nullptr);
    flags->AddMbr(Id("FEC", doc), Int(1), FALSE, nullptr);
    flags->AddMbr(Id("FEC Group", doc), Int(1), FALSE, nullptr);
    flags->AddMbr(Id("Entropy", doc), Int(1), FALSE, nullptr);
    flags->AddCondMbrIfVal(Id("FEC Group Number Offset", doc), Int(8), "FEC Group", 1, nullptr);
    oldVersions->AddMbr(Id("Private Flags", doc), flags, FALSE, nullptr);

    auto* newVersions = Own(new CZuDTDStruct());
    newVersions->AddMbr(Id("Reserved", doc), Int(4), FALSE, nullptr);
    newVersions->AddMbr(Id("Packet Number Length", doc), pnLength, FALSE, nullptr);
    newVersions->AddMbr(Id("DCID", doc), id8, FALSE, nullptr);
    newVersions->AddMbr(Id("Packet Number", doc), pn32, FALSE, nullptr);

    auto* shortFormat = Own(new CZuDTDStruct());
    shortFormat->AddMbr(Id("MULTIPATH", doc), Int(1), FALSE, nullptr);
    shortFormat->AddCondMbrIfVal(Id("Old versions", doc), oldVersions, "MULTIPATH", 0, nullptr);
    shortFormat->AddCondMbrIfVal(Id("New versions", doc), newVersions, "MULTIPATH", 1, nullptr);

    auto* data = Own(new CQuicUnion());
    data->AddAlt(Id("Encrypted payload", doc), rest);
    data->AddAlt(Id("Payload", doc), rest);

    auto* packet = Own(new CZuDTDStruct());
    auto* header = Int(1);
    AddNames(header, {{0, "Short"}, {1, "Long"}});
    packet->AddMbr(Id("Header Format", doc), header, FALSE, nullptr);
    packet->AddCondMbrIfVal(Id("Long Format", doc), longFormat, "Header Format", 1, nullptr);
    packet->AddCondMbrIfVal(Id("Short Format", doc), shortFormat, "Header Format", 0, nullptr);
    packet->AddMbr(Id("Data", doc), data, FALSE, nullptr);
    m_ip.GetRegistry().RegisterType(Id("Packet", doc), packet, kRegFlags, ctx.pPCO);
}

void CPr_QUIC::BuildGoogleStreamFrame(CBuilderContext& ctx)
{
    const CZuDocReference& doc = ctx.doc;
    auto* f = Own(new CZuDTDStruct());
    auto* type = Int(1, TRUE);
    AddNames(type, {{1, "STREAM"}});
    f->AddMbr(Id("Frame Type", doc), type, FALSE, IntDef(1));
    f->AddMbr(Id("FIN", doc), Int(1), FALSE, nullptr);
    auto* dataLength = Int(1);
    AddNames(dataLength, {{0, "0-bytes"}, {1, "2-bytes"}});
    f->AddMbr(Id("Data Length", doc), dataLength, FALSE, nullptr);
    auto* offsetLength = Int(3);
    AddNames(offsetLength, {{0, "0-bytes"}});
    f->AddMbr(Id("Offset Length", doc), offsetLength, FALSE, IntDef(0));
    auto* streamLength = Int(2);
    AddNames(streamLength, {{0, "1-byte"}, {1, "2-bytes"}});
    f->AddMbr(Id("Stream Length", doc), streamLength, FALSE, IntDef(0));
    auto* streamId = Int(8);
    AddNames(streamId, {{1, "Handshake"}});
    f->AddMbr(Id("Stream ID", doc), streamId, FALSE, IntDef(1));
    f->AddCondMbrIfVal(Id("Length", doc), Int(16, FALSE, 1), "Data Length", 1, nullptr);
    f->AddMbr(Id("Stream", doc), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    m_ip.GetRegistry().RegisterType(Id("STREAM", doc), f, kRegFlags, m_GoogleQUICFrame);
}

CZuDTD* CPr_QUIC::TagType(const char* tag)
{
    // Each entry and message has a tag type of its own whose single value is its tag.
    auto* type = Own(new CCharStrWithFixedEncodingSize(4, 0));
    type->GetNewSetTyped()->AddValCopy(StrDef(tag));
    return type;
}

void CPr_QUIC::BuildGoogleHandshakeMessages(const CZuDocReference& doc)
{
    enum EValue
    {
        octetStr,
        charStr,
        int24,
        int32,
        int64
    };
    const struct
    {
        const char* tag;
        const char* name;
        EValue value;
    } tags[] = {
        {"PAD", "Padding", octetStr},
        {"SNI", "Server Name Indication", charStr},
        {"VER", "Version", charStr},
        {"VERS", "Version 2", octetStr},
        {"CCS", "Common Certificate Sets", octetStr},
        {"UAID", "User Agent ID", charStr},
        {"PDMD", "Proof Demand", charStr},
        {"STK", "Source Address Token", octetStr},
        {"SNO", "Server nonce", octetStr},
        {"PROF", "Proof", octetStr},
        {"SCFG", "Server Config", charStr},
        {"RREJ", "Reasons for server sending", octetStr},
        {"CRT\xff", "Certificate chain", octetStr},
        {"AEAD", "Authenticated encryption algorithms", charStr},
        {"SCID", "Server config ID", octetStr},
        {"PUBS", "Public value", int24},
        {"KEXS", "Key exchange algorithms", charStr},
        {"OBIT", "Server Orbit", octetStr},
        {"EXPY", "Expiry", int64},
        {"NONC", "Client Nonce", octetStr},
        {"MSPC", "Max streams per connection", int32},
        {"TCID", "Connection ID truncation", int32},
        {"SRBF", "Socket receive buffer", int32},
        {"ICSL", "Idle connection state", int32},
        {"SCLS", "Silently close on timeout", int32},
        {"COPT", "Connection options", octetStr},
        {"CCRT", "Cached certificates", octetStr},
        {"IRTT", "Estimated initial RTT", int32},
        {"CFCW", "Initial session/connection", int32},
        {"SFCW", "Initial stream flow control", int32},
        {"CETV", "Client encrypted tag-value", octetStr},
        {"XLCT", "Expected leaf certificate", octetStr},
        {"NONP", "Client Proof Nonce", octetStr},
        {"CSCT", "Signed cert timestamp", octetStr},
        {"CTIM", "Client Timestamp", octetStr},
        {"MIDS", "Max incoming dynamic streams", int32},
        {"FHOL", "Force Head Of Line blocking", octetStr},
        {"STTL", "Server Config TTL", int64},
        {"SMHL", "Support Max Header List", int32},
        {"TBKP", "Token Binding Key Params", charStr},
        {"RNON", "Public Reset Nonce Proof", int64},
        {"RSEQ", "Rejected Packet Number", int64},
        {"CADR", "Client Address", octetStr},
    };
    m_pSharedTag = Own(new CCharStrWithFixedEncodingSize(4, 0));
    auto* endOffset = Int(32, FALSE, 1);
    CZuDTDInteger* ints[3] = {Own(new CIntegerWithHex(24, TRUE, 0)), Own(new CIntegerWithHex(32, TRUE, 0)),
                              Own(new CIntegerWithHex(64, TRUE, 0))};
    auto valueType = [&](EValue v) -> CZuDTD* {
        switch (v) {
        case octetStr: return CSpreadOctetStr::GetShared();
        case charStr: return CSpreadCharStr::GetShared();
        case int24: return ints[0];
        case int32: return ints[1];
        case int64: return ints[2];
        }
        return nullptr;
    };
    auto* tagValue = Own(new CUnionGovernedByStr(m_pSharedTag, 0, ""));
    for (const auto& t : tags) {
        auto* entry = Own(new CZuDTDStruct(TRUE));
        CZuDV* tagDefault = StrDef(t.tag);
        entry->AddMbr(Id("Type", doc), TagType(t.tag), FALSE, tagDefault);
        entry->AddMbr(Id("End offset", doc), endOffset, FALSE, nullptr);
        entry->AddMbr(Id("Value", doc), valueType(t.value), FALSE, nullptr);
        tagValue->AddAlt(Id(t.name, doc), entry, tagDefault);
    }
    auto* other = Own(new CZuDTDStruct(TRUE));
    other->AddMbr(Id("Type", doc), m_pSharedTag, FALSE, StrDef("XXXX"));
    other->AddMbr(Id("End offset", doc), endOffset, FALSE, nullptr);
    other->AddMbr(Id("Value", doc), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    tagValue->AddDefaultAlt(Id("Other", doc), other);
    auto* entries = Own(new COffsetArray(tagValue, m_pSharedTag));
    // A handshake message holds at least one tag-value entry.
    entries->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));

    const struct
    {
        const char* tag;
        const char* id;
    } messages[] = {{"CHLO", "Client Hello"},
                    {"SHLO", "Server Hello"},
                    {"SCFG", "Server Config"},
                    {"SCUP", "Server Config Update"},
                    {"CETV", "Client Encrypted Tag/Value pairs"},
                    {"REJ", "Rejection"},
                    {"PRST", "Public Reset"}};
    for (const auto& m : messages) {
        auto* msg = Own(new CZuDTDStruct());
        msg->AddMbr(Id("Tag", doc), TagType(m.tag), FALSE, StrDef(m.tag));
        msg->AddMbr(Id("Tag Number", doc), Int(16, FALSE, 1), FALSE, nullptr);
        msg->AddMbr(Id("Pad", doc), Int(16, FALSE, 1), FALSE, nullptr);
        msg->AddSizedMbr(Id("Tag/Value", doc), entries, "Tag Number", nullptr);
        m_ip.GetRegistry().RegisterType(CZuIdentified(m.id), msg, kRegFlags, m_GoogleQUICStream);
    }
}

void ZuBuildQUICDefinitions(CPr_IPFamily& ip, DWORD)
{
    ZuInstallQUICEncoder();
    if (g_provider) g_earlierProviders.push_back(std::move(g_provider));
    g_provider = std::make_unique<CPr_QUIC>(ip);
    g_provider->BuildDefinitions();
}

CPr_QUIC* ZuGetQUICProvider()
{
    return g_provider.get();
}
