// TCP: the "Frame" type (RFC 793 header with the ECN bits in the new naming, options, the
// pseudo-header checksum), the event set "TCP Flags", the byte-stream segmentation rule and the
// PCO.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "fieldtypes/sizes/PaddingFields.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/unions/GovernedUnions.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "fieldtypes/wrappers/WrappedInId.h"
#include "stack/model/EventSets.h"
#include "transport/ipopts/IPOptions.h"

using namespace ipbuild;

namespace {

using OptionType = CWrapInLenAndId<CStructWithTrailingOpts>;

struct CFlag
{
    const char* name;
    const char* alias;
};

} // namespace

void CPr_IPFamily::BuildTCP()
{
    const bool newNaming = ZuIPNewNaming() != 0;
    const char* controlBits = newNaming ? "Flags" : "Control Bits";
    // A segment with FIN or RST ends its stream.
    CZuDCInnerMultiple::CComponents fin("FIN", 1);
    auto* finOrRst = new CZuDCInnerMultiple(fin);
    finOrRst->AddComponents(CZuDCInnerMultiple::CComponents("RST", 1));
    CZuDC* lastSegment = OwnDC(new CZuDCInnerMultiple(CZuDCInnerMultiple::CComponents(controlBits, finOrRst)));

    auto* frame = Own(new CWrapInChecksum<CWrapInLen<CZuDTDStruct>>());
    m_pTCPFrame = frame;
    Mbr(frame, "Source Port", UInt(*this, 16), nullptr, false, "");
    Mbr(frame, "Destination Port", UInt(*this, 16), nullptr, false, "");
    Mbr(frame, "Sequence Number", UInt(*this, 32), nullptr, false, "",
        "The sequence number of the first data octet in this segment (except when SYN is present). If SYN is "
        "present the sequence number is the initial sequence number (ISN) and the first data octet is ISN+1.");
    Mbr(frame, "Acknowledgment Number", UInt(*this, 32), nullptr, false, "",
        "If the ACK control bit is set this field contains the value of the next sequence number the sender of the "
        "segment is expecting to receive.  Once a connection is established this is always sent.");
    Mbr(frame, "Data Offset", UInt(*this, 4), nullptr, false, "",
        "The number of 32 bit words in the TCP Header.  This indicates where the data begins.  The TCP header (even "
        "one including options) is an integral number of 32 bits long.");
    frame->SetLastMemberAsLen(frame->Adopt(new CZuDTDMembered::CSizeDepLinear(32, 1, 0)));

    auto* bits = Own(new CZuDTDStruct());
    m_pTCPControlBits = bits;
    auto* flag = UInt(*this, 1, true);
    flag->AddNamedValStr(0, "Not set");
    flag->AddNamedValStr(1, "Set");
    Mbr(frame, "Reserved", UInt(*this, newNaming ? 3 : 6), IntDefault(frame, 0), false, "",
        "Reserved for future use. Must be zero.");
    if (newNaming)
        for (const CFlag& f :
             {CFlag{"NS", "ECN-nonce"}, CFlag{"CWR", "Congestion Window Reduced"}, CFlag{"ECE", "ECN-Echo"}})
            Mbr(bits, f.name, flag, nullptr, false, f.alias);
    for (const CFlag& f : {CFlag{"URG", "Urgent Pointer"}, CFlag{"ACK", "Acknowledgment"},
                           CFlag{"PSH", "Push Function"}, CFlag{"RST", "Reset the connection"},
                           CFlag{"SYN", "Synchronize sequence numbers"}, CFlag{"FIN", "No more data from sender"}})
        Mbr(bits, f.name, flag, nullptr, false, f.alias);
    Mbr(frame, controlBits, bits, nullptr, false, "");

    Mbr(frame, "Window", UInt(*this, 16), nullptr, false, "",
        "The number of data octets beginning with the one indicated in the acknowledgment field which the sender of "
        "this segment is willing to accept.");
    Mbr(frame, "Checksum", UInt(*this, 16), nullptr, false, "",
        "The checksum field is the 16 bit one's complement of the one's complement sum of all 16 bit words in the "
        "header and text.  If a segment contains an odd number of header and text octets to be checksummed, the "
        "last octet is padded on the right with zeros to form a 16 bit word for checksum purposes.  The pad is not "
        "transmitted as part of the segment.  While computing the checksum, the checksum field itself is replaced "
        "with zeros.");
    Mbr(frame, "Urgent Pointer", UInt(*this, 16), nullptr, false, "",
        "This field communicates the current value of the urgent pointer as a positive offset from the sequence "
        "number in this segment.  The urgent pointer points to the sequence number of the octet following the "
        "urgent data.  This field is only be interpreted in segments with the URG control bit set.");

    // Options, the kind at bit 0 of each.
    auto* kind = UInt(*this, 8);
    auto* u8 = UInt(*this, 8);
    auto* u32 = UInt(*this, 32);
    auto* options = Own(new CUnionGovernedByCode(kind, 0, "TCP option"));
    auto option = [&](int64_t code, const char* name, bool withLength) {
        auto* o = Own(new OptionType());
        o->AddIdMember(CZuIdentified("Kind"), code, 8, CZuIdentified(name));
        if (withLength) {
            Mbr(o, "Length", u8);
            o->SetLastMemberAsLen(nullptr);
        }
        return o;
    };
    auto add = [&](OptionType* o, const char* name, int64_t code) {
        if (o->HasLenMember()) o->SetLenRange(0, -1);
        options->AddAlt(CZuIdentified(name), o, code);
    };
    OptionType* o = option(2, "Maximum Segment Size", true);
    Mbr(o, "MSS value", UInt(*this, 16));
    add(o, "Maximum Segment Size", 2);
    o = option(3, "Window Scale", true);
    Mbr(o, "shift.cnt", u8);
    add(o, "Window Scale", 3);
    add(option(4, "SACK-Permitted", true), "SACK-Permitted", 4);
    o = option(5, "SACK", true);
    auto* block = Own(new CZuDTDStruct());
    Mbr(block, "Left Edge", u32);
    Mbr(block, "Right Edge", u32);
    Mbr(o, "Blocks", Own(new CSpreadArray(block)));
    add(o, "SACK", 5);
    o = option(6, "Echo Request", true);
    Mbr(o, "Info", u32);
    add(o, "Echo Request", 6);
    o = option(7, "Echo Reply", true);
    Mbr(o, "Info", u32);
    add(o, "Echo Reply", 7);
    o = option(8, "Timestamps", true);
    Mbr(o, "Timestamp value", u32, nullptr, false, "TSval");
    Mbr(o, "Timestamp echo reply", u32, nullptr, false, "TSecv");
    add(o, "Timestamps", 8);
    add(option(0, "End of Option List", false), "End of Option List", 0);
    add(option(1, "No-Operation", false), "No-Operation", 1);
    auto* extension = Own(new CWrapInLen<CStructWithTrailingOpts>());
    auto* otherKind = Own(new CZuDTDInteger(*kind));
    otherKind->GetLastEntry()->AddRange(CZuRangeInt(ZU_RANGE_MIN, 9, 0));
    Mbr(extension, "Kind", otherKind);
    Mbr(extension, "Length", u8);
    extension->SetLastMemberAsLen(nullptr);
    Mbr(extension, "Data", CSpreadOctetStr::GetShared());
    extension->SetLenRange(0, -1);
    options->AddDefaultAlt(CZuIdentified("extension"), extension);

    Mbr(frame, "Options", Own(new CTCP_IP_OptionsArray(options)), nullptr, false, "");
    Mbr(frame, "Padding", Own(new CPaddingBits(32, 0, TRUE)), nullptr, false, "");
    frame->SetLenRangeByNames("Source Port", "Padding");
    Mbr(frame, "Data", CSpreadOctetStr::GetShared(), nullptr, false, "", "User data (payload) transmitted");
    frame->SetChecksumMember(CZuValPath("Checksum"), TCPChecksumCallback, nullptr, nullptr, 1, 0, nullptr, 1, 0);

    // The byte stream: ordered by sequence number (one unit per octet), ended by FIN or RST.
    CArrayEx<CZuSegRules> rules;
    rules.Add(CZuSegRules(nullptr, nullptr, lastSegment, CZuValPath("Sequence Number"), 9, CZuValPath("Source Port"),
                          CZuValPath("Destination Port"))
                  .SetSeqUnit(8));
    m_ownedEventSets.push_back(
        std::make_unique<CZuPCO::CEventSetFlags>(0, CZuEventCodeRange(ZU_RANGE_CLOSED, 8257, 8269),
                                                 CZuIdentified("TCP Flags"), CZuValPath(controlBits), bits, 1, 1));
    CArrayEx<CZuPCO::CEventSet*> events;
    events.Add(m_ownedEventSets.back().get());
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeIPProtocolTransformers(down, 6, kBindFlags, true, true, false, true);
    m_pTCP = GetRegistry().AddPCO("IP",
                                  CZuIdentified("TCP", "Transmission Control Protocol", nullptr,
                                                CZuDocReference("RFC 793 - Transmission Control Protocol", nullptr)),
                                  0x2000000, ZuSingleValueRange(274), NoDiscrs(), down, NoTransceivers(), events,
                                  NoMaps(), nullptr, rules, m_segStreamIdExtenders);
    GetRegistry().RegisterType(CZuIdentified("Frame"), frame, 48, m_pTCP);
}
