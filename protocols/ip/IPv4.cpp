// IPv4: the "Frame" type (RFC 791 header with options, header checksum and total length), the
// DSCP type, and the segmentation rule that reassembles fragments by their offsets.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/numbers/PresentedIntegers.h"
#include "fieldtypes/sizes/PaddingFields.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/unions/GovernedUnions.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "fieldtypes/wrappers/WrappedInId.h"
#include "transport/ipopts/IPOptions.h"

using namespace ipbuild;

namespace {

using IPv4FrameType = CWrapInChecksum<CWrapInTotalLen<CWrapInLen<CZuDTDStruct>>>;
using OptionType = CWrapInLenAndId<CStructWithTrailingOpts>;

struct CName
{
    int64_t value;
    const char* id;
};

const CName kOptionNumbers[] = {
    {0, "End of options list"},
    {1, "NOP"},
    {2, "Security"},
    {3, "Loose Source Route"},
    {4, "Time stamp"},
    {5, "Extended Security"},
    {6, "Commercial Security"},
    {7, "Record Route"},
    {8, "Stream Identifier"},
    {9, "Strict Source Route"},
    {10, "Experimental Measurement"},
    {11, "MTU Probe (obsolete)"},
    {12, "MTU Reply (obsolete)"},
    {13, "Experimental Flow Control"},
    {14, "Expermental Access Control"},
    {15, "ENCODE"},
    {16, "IMI Traffic Descriptor"},
    {17, "Extended Internet Protocol"},
    {18, "Traceroute"},
    {19, "Address Extension"},
    {20, "Router Alert"},
    {21, "Selective Directed Broadcast Mode"},
    {23, "Dynamic Packet State"},
    {24, "Upstream Multicast Packet"},
    {25, "QS, Quick-Start"},
    {30, "EXP - RFC3692-style Experiment"},
};

const CName kSecurityLevels[] = {
    {0, "Unclassified"}, {61749, "Confidential"}, {30874, "EFTO"},   {48205, "MMMM"},
    {24102, "PROG"},     {44819, "Restricted"},   {55176, "Secret"}, {27589, "Top Secret"},
};

template <size_t N> void AddNames(CZuDTDInteger* t, const CName (&rows)[N])
{
    for (const CName& r : rows)
        t->AddNamedValStr(r.value, r.id);
}

// The option types shared by the alternatives.
struct COptionKit
{
    CPr_IPFamily& ip;
    CZuDTDInteger* number;
    CZuDTDInteger* copied;
    CZuDTDInteger* cls;
    CZuDTDInteger* u8;

    // "Copied flag", "Class" and the identifier member "Number"; copiedDef/classDef -1: none.
    OptionType* Begin(int64_t code, const char* name, int64_t copiedDef, int64_t classDef) const
    {
        auto* o = ip.Own(new OptionType());
        Mbr(o, "Copied flag", copied, copiedDef >= 0 ? IntDefault(o, copiedDef) : nullptr);
        Mbr(o, "Class", cls, classDef >= 0 ? IntDefault(o, classDef) : nullptr);
        o->AddIdMember(CZuIdentified("Number"), code, 5, CZuIdentified(name));
        return o;
    }
    // "Length", in octets over the whole option.
    void Length(OptionType* o) const
    {
        Mbr(o, "Length", u8);
        o->SetLastMemberAsLen(nullptr);
    }
};

} // namespace

CArrayEx<CZuSegRules> CPr_IPFamily::MakeIPv4SegRules()
{
    // A datagram is a fragment when "More Fragments" is set or its offset is not 0.
    CZuDC* offsetNotZero = OwnDC(new CZuDCInnerMultiple(
        CZuDCInnerMultiple::CComponents("Fragment Offset", new CZuDCIntRange(CZuRangeInt(ZU_RANGE_MIN, 1, 0)))));
    CZuDC* moreFragments = OwnDC(new CZuDCInnerMultiple("Flags.Fragment", 1));
    CZuDC* notMore = OwnDC(new CZuDCNot(moreFragments));
    CZuDC* first = OwnDC(new CZuDCAnd(moreFragments, OwnDC(new CZuDCNot(offsetNotZero))));
    CZuDC* segment = OwnDC(new CZuDCOr(moreFragments, offsetNotZero));
    CArrayEx<CZuSegRules> rules;
    // Offsets count units of 8 octets; every fragment is placed at its offset.
    rules.Add(CZuSegRules(segment, first, notMore, CZuValPath("Fragment Offset"), 1, CZuValPath("Source Address"),
                          CZuValPath("Destination Address"), CZuValPath("Protocol"), CZuValPath("Identification"))
                  .SetSeqUnit(64, true));
    return rules;
}

void CPr_IPFamily::BuildIPv4Frame()
{
    const bool newNaming = ZuIPNewNaming() != 0;
    auto* frame = Own(new IPv4FrameType(ZU_LEN_NO_STRAY));
    m_pIPv4Frame = frame;
    Mbr(frame, "Version", UIntOnly(*this, 4, 4), IntDefault(frame, 4));
    auto* ihl = Own(new CIntegerWithLinearFormula(4, CZuRangeInt(0, 60), "%.0f octets", TRUE, 0));
    Mbr(frame, "IHL", ihl, nullptr, false, nullptr, "Internet Header Length");
    frame->SetLastMemberAsLen(frame->Adopt(new CZuDTDMembered::CSizeDepLinear(32, 1, 0)));

    m_pDSCP = UInt(*this, 6);
    m_pDSCP->AddNamedVal(46, CZuIdentified("Expedited forwarding", "EF"));
    const CName dscp[] = {{0, "Best effort"}, {10, "AF11"}, {12, "AF12"}, {14, "AF13"}, {18, "AF21"},
                          {20, "AF22"},       {22, "AF23"}, {26, "AF31"}, {28, "AF32"}, {30, "AF33"},
                          {34, "AF41"},       {36, "AF42"}, {38, "AF43"}, {8, "CS1"},   {16, "CS2"},
                          {24, "CS3"},        {32, "CS4"},  {40, "CS5"},  {48, "CS6"},  {56, "CS7"}};
    AddNames(m_pDSCP, dscp);

    auto* tos = Own(new CZuDTDStruct());
    if (newNaming) {
        Mbr(tos, "DSCP", m_pDSCP, nullptr, false, "Differentiated Services Codepoint");
        auto* ecn = UInt(*this, 2);
        AddNames(ecn, {{0, "Not-ECT"}, {1, "ECT(1)"}, {2, "ECT(0)"}, {3, "CE"}});
        Mbr(tos, "ECN", ecn, nullptr, false, "Explicit Congestion Notification");
        Mbr(frame, "Differentiated Services Field", tos);
    } else {
        auto* precedence = UInt(*this, 3, true);
        AddNames(precedence, {{0, "Routine"},
                              {1, "Priority"},
                              {2, "Immediate"},
                              {3, "Flash"},
                              {4, "Flash Override"},
                              {5, "CRITIC_ECP"},
                              {6, "Internetwork Control"},
                              {7, "Network Control"}});
        Mbr(tos, "Precedence", precedence);
        auto* delay = UInt(*this, 1, true);
        AddNames(delay, {{0, "Normal Delay"}, {1, "Low Delay"}});
        Mbr(tos, "Delay", delay);
        auto* throughput = UInt(*this, 1, true);
        AddNames(throughput, {{0, "Normal Throughput"}, {1, "Low Throughput"}});
        Mbr(tos, "Throughput", throughput);
        auto* reliability = UInt(*this, 1, true);
        AddNames(reliability, {{0, "Normal Reliability"}, {1, "Low Reliability"}});
        Mbr(tos, "Reliability", reliability);
        Mbr(tos, "Reserved", UInt(*this, 2), IntDefault(tos, 0));
        Mbr(frame, "Type Of Service", tos);
    }

    auto* totalLength = UInt(*this, 16);
    totalLength->AddNamedValStr(0, "Probable result of TCP Segmentation Offload");
    Mbr(frame, "Total Length", totalLength);
    frame->SetLastMemberAsTotalLen();
    Mbr(frame, "Identification", UInt(*this, 16));
    auto* flags = Own(new CZuDTDStruct());
    Mbr(flags, "Reserved", UInt(*this, 1), IntDefault(flags, 0));
    auto* fragmentation = UInt(*this, 1, true);
    AddNames(fragmentation, {{0, "May Fragment"}, {1, "Don't Fragment"}});
    Mbr(flags, "Fragmentation", fragmentation);
    auto* fragment = UInt(*this, 1, true);
    AddNames(fragment, {{0, "Last Fragment"}, {1, "More Fragments"}});
    Mbr(flags, "Fragment", fragment);
    Mbr(frame, "Flags", flags);
    Mbr(frame, "Fragment Offset", UInt(*this, 13));
    Mbr(frame, "TTL", UInt(*this, 8), IntDefault(frame, 64), false, nullptr, "Time To Live");
    Mbr(frame, "Protocol", m_pIPProtocolNumber, IntDefault(frame, 1));
    Mbr(frame, "Header Checksum", UInt(*this, 16));
    Mbr(frame, "Source Address", CIPv4Address::GetShared());
    Mbr(frame, "Destination Address", CIPv4Address::GetShared());

    // Options: the option number at bit 3, after the copied flag and the class.
    auto* number = UInt(*this, 5);
    AddNames(number, kOptionNumbers);
    auto* copied = UInt(*this, 1);
    AddNames(copied, {{0, "not copied"}, {1, "copied"}});
    auto* cls = UInt(*this, 2, true);
    AddNames(cls, {{0, "control"},
                   {1, "reserved for future use"},
                   {2, "debugging and measurement"},
                   {3, "reserved for future use"}});
    auto* options = Own(new CUnionGovernedByCode(number, 3, "IPv4 option"));
    const COptionKit kit{*this, number, copied, cls, UInt(*this, 8)};
    auto* routeData = Own(new CSpreadArray(CIPv4Address::GetShared()));

    OptionType* o = kit.Begin(2, "Security", 1, 0);
    kit.Length(o);
    auto* level = UInt(*this, 16);
    AddNames(level, kSecurityLevels);
    Mbr(o, "Security", level);
    Mbr(o, "Compartments", UInt(*this, 16));
    Mbr(o, "Handling Restrictions", UInt(*this, 16));
    Mbr(o, "Transmission Control Code", UInt(*this, 24));
    o->SetLenRange(0, -1);
    options->AddAlt(CZuIdentified("Security"), o, 2);

    auto route = [&](int64_t code, const char* name, int64_t copiedDef) {
        OptionType* r = kit.Begin(code, name, copiedDef, 0);
        kit.Length(r);
        Mbr(r, "pointer", UIntAtLeast(*this, 8, 4));
        Mbr(r, "route data", routeData);
        r->SetLenRange(0, -1);
        options->AddAlt(CZuIdentified(name), r, code);
    };
    route(3, "Loose Source Routing", 1);

    o = kit.Begin(4, "Internet Timestamp", 0, 2);
    kit.Length(o);
    Mbr(o, "pointer", UIntAtLeast(*this, 8, 5));
    Mbr(o, "Overflow", UInt(*this, 4));
    auto* tsFlag = UInt(*this, 4);
    AddNames(tsFlag, {{0, "time stamps only"},
                      {1, "each timestamp is preceded with internet address"},
                      {3, "the internet address fields are prespecified"}});
    Mbr(o, "Flag", tsFlag);
    Mbr(o, "timestamps", Own(new CSpreadArray(UInt(*this, 32))));
    o->SetLenRange(0, -1);
    options->AddAlt(CZuIdentified("Internet Timestamp"), o, 4);

    route(7, "Record Route", 0);

    o = kit.Begin(8, "Stream ID", 1, 0);
    kit.Length(o);
    Mbr(o, "Stream ID", UInt(*this, 16));
    o->SetLenRange(0, -1);
    options->AddAlt(CZuIdentified("Stream ID"), o, 8);

    route(9, "Strict Source Routing", 1);
    options->AddAlt(CZuIdentified("End of Option List"), kit.Begin(0, "End of Option List", -1, -1), 0);
    options->AddAlt(CZuIdentified("No Operation"), kit.Begin(1, "No Operation", -1, -1), 1);

    auto* unknown = Own(new CWrapInLen<CStructWithTrailingOpts>());
    Mbr(unknown, "Copied flag", copied);
    Mbr(unknown, "Class", cls);
    auto* otherNumber = Own(new CZuDTDInteger(*number));
    otherNumber->GetLastEntry()->AddRange(CZuRangeInt(ZU_RANGE_MIN, 10, 0));
    Mbr(unknown, "Number", otherNumber);
    Mbr(unknown, "Length", kit.u8);
    unknown->SetLastMemberAsLen(nullptr);
    Mbr(unknown, "Data", CSpreadOctetStr::GetShared());
    unknown->SetLenRange(0, -1);
    options->AddDefaultAlt(CZuIdentified("Unrecognized option"), unknown);

    Mbr(frame, "Options", Own(new CTCP_IP_OptionsArray(options)));
    Mbr(frame, "Padding", Own(new CPaddingBits(32, 0, TRUE)));
    frame->SetLenRangeByNames("Version", "Padding");
    Mbr(frame, "Data", CSpreadOctetStr::GetShared());
    frame->SetChecksumMember(CZuValPath("Header Checksum"), InternetChecksumCallback, "Version", "Padding", 1, 0,
                             nullptr, 1, -1);
    GetRegistry().RegisterType(CZuIdentified("Frame"), frame, 48, m_pIPv4);
}
