// IPv6: the "Frame" type (RFC 2460 fixed header, the extension header chain and the payload),
// the Next Header type, the six extension headers with their option unions, and the
// segmentation rule that reassembles fragments by the offset and identification of their
// Fragment header wherever it stands in the chain.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/sizes/ValueConstraints.h"
#include "fieldtypes/tlv/TLVContainer.h"
#include "fieldtypes/tlv/TLVOneOfIEs.h"
#include "fieldtypes/wrappers/WrappedInId.h"
#include "transport/ipopts/IPOptions.h"

using namespace ipbuild;

namespace {

using HeaderType = CWrapInLen<CZuDTDStruct>;

const char* FragmentName()
{
    return ZuIPNewNaming() ? "Fragment" : "Fragment Header";
}

} // namespace

CArrayEx<CZuSegRules> CPr_IPFamily::MakeIPv6SegRules()
{
    const CString frag = FragmentName();
    // Each check looks at the chain of extension headers.
    auto onChain = [this](CZuDC* c) {
        return OwnDC(new CZuDCInnerMultiple(CZuDCInnerMultiple::CComponents("Extension Headers", c)));
    };
    auto* hasFragment = OwnDC(new CZuDCInnerMultiple(static_cast<const char*>(frag)));
    auto* anyFragment = OwnDC(new CConstrOnAnyOfArrElems(hasFragment, FALSE));
    auto* notEmpty = OwnDC(new CZuDCSize(CZuRangeSize(ZU_RANGE_MIN, 1, 0)));
    CZuDC* segment = onChain(new CZuDCAnd(notEmpty, anyFragment));
    auto* offsetZero = OwnDC(new CZuDCInnerMultiple(frag + ".Fragment Offset", 0));
    CZuDC* first = onChain(new CConstrOnAnyOfArrElems(offsetZero, FALSE));
    auto* lastFlag = OwnDC(new CZuDCInnerMultiple(frag + ".M Flag", 0));
    CZuDC* last = onChain(new CConstrOnAnyOfArrElems(lastFlag, FALSE));
    CArrayEx<CZuSegRules> rules;
    // The Fragment header is found wherever it stands in the chain (after Hop-by-Hop or Routing
    // headers too): its identification keys the datagram and its offset (8-octet units) places
    // the fragment, whatever the order of arrival.
    rules.Add(CZuSegRules(segment, first, last, CZuValPath("Extension Headers", ".*", frag, "Fragment Offset"), 0,
                          CZuValPath("Source Address"), CZuValPath("Destination Address"),
                          CZuValPath("Extension Headers", ".*", frag, "Identification"))
                  .SetSeqUnit(64, true));
    return rules;
}

void CPr_IPFamily::BuildIPv6Frame()
{
    const bool newNaming = ZuIPNewNaming() != 0;
    auto* frame = Own(new HeaderType());
    m_pIPv6Frame = frame;
    Mbr(frame, "Version", UIntOnly(*this, 4, 6), IntDefault(frame, 6));
    Mbr(frame, "Traffic Class", UInt(*this, 8));
    Mbr(frame, "Flow Label", UInt(*this, 20));
    Mbr(frame, "Payload Length", UInt(*this, 16));
    frame->SetLastMemberAsLen(nullptr);

    // The Next Header names: the IP protocol numbers but 0, then the IPv6 headers.
    auto* nh = Own(new CIPv6NextHeader());
    for (int32_t i = 0; i < m_pIPProtocolNumber->GetNamedValCount(); ++i) {
        const CZuDTD::CNamedVal& v = m_pIPProtocolNumber->GetNamedVal(i);
        const auto* n = dynamic_cast<const CZuDVInteger*>(v.GetVal());
        if (n && n->GetVal() != 0) nh->AddNamedVal(n->GetVal(), v.ident);
    }
    nh->AddNamedValStr(59, "No Next Header");
    nh->AddNamedValStr(0, "Hop-By-Hop Options Header");
    nh->AddNamedValStr(60, "Destination Options Header");
    nh->AddNamedValStr(43, "Routing Header");
    nh->AddNamedValStr(44, "Fragment Header");

    Mbr(frame, "Next Header", nh, IntDefault(frame, 1));
    Mbr(frame, "Hop Limit", UInt(*this, 8));
    Mbr(frame, "Source Address", CIPv6Address::GetShared());
    Mbr(frame, "Destination Address", CIPv6Address::GetShared());

    auto* u8 = UInt(*this, 8);
    auto* extLen = frame->Adopt(new CZuDTDMembered::CSizeDepLinear(64, 1, 64));

    auto* routing = Own(new HeaderType());
    Mbr(routing, "Next Header", nh);
    Mbr(routing, "Hdr Ext Len", u8);
    routing->SetLastMemberAsLen(extLen);
    auto* routingType = UInt(*this, 8);
    routingType->AddNamedValStr(0, "Source Routing (deprecated)");
    routingType->AddNamedValStr(1, "Nimrod (deprecated)");
    routingType->AddNamedValStr(2, "Mobile IPv6");
    Mbr(routing, "Routing Type", routingType);
    Mbr(routing, "Segments Left", UInt(*this, 8));
    Mbr(routing, "Reserved", UInt(*this, 32), IntDefault(routing, 0));
    routing->AddCondMbrIfVal(CZuIdentified("Route Addresses"), Own(new CSpreadArray(CIPv6Address::GetShared())),
                             "Routing Type", 0, nullptr);
    routing->AddCondMbrIfVal(CZuIdentified("Home Address"), CIPv6Address::GetShared(), "Routing Type", 2, nullptr);
    routing->SetLenRange(0, -1);

    // The options of the Destination Options and Hop-by-Hop headers, each header with its own.
    auto optionsHeader = [&]() {
        auto* optType = UInt(*this, 8);
        optType->AddNamedValStr(0, "Pad1");
        optType->AddNamedValStr(1, "PadN");
        optType->AddNamedValStr(5, "Router Alert");
        auto* opts = Own(new CTLVOneOfIEs(ZU_TLV_IEI_MAP));
        auto* pad1 = Own(new CWrapInId<CZuDTDStruct>());
        Mbr(pad1, "Type", optType, IntDefault(pad1, 0));
        pad1->SetLastMemberAsId();
        opts->AddIEAlt(CZuIdentified("Pad1"), pad1);
        auto* padN = Own(new CWrapInLenAndId<CZuDTDStruct>());
        Mbr(padN, "Type", optType, IntDefault(padN, 1));
        padN->SetLastMemberAsId();
        padN->AddLenMember(CZuIdentified("Opt Data Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        padN->AddMbr(CZuIdentified("Opt Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        padN->GetMbr(padN->GetMbrCount() - 1).GetOrMakeAttrs().dwAttrs |= 0x10;
        opts->AddIEAlt(CZuIdentified("PadN"), padN);
        auto* alert = Own(new CWrapInLenAndId<CZuDTDStruct>());
        Mbr(alert, "Type", optType, IntDefault(alert, 5));
        alert->SetLastMemberAsId();
        alert->AddLenMember(CZuIdentified("Opt Data Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        auto* alertValue = UInt(*this, 16);
        alertValue->AddNamedValStr(0, "Multicast Listener Discovery");
        alertValue->AddNamedValStr(1, "RSVP message");
        alertValue->AddNamedValStr(2, "Active Networks message");
        Mbr(alert, "Value", alertValue);
        opts->AddIEAlt(CZuIdentified("Router Alert"), alert);
        auto* other = Own(new CWrapInLen<CZuDTDStruct>());
        Mbr(other, "Type", optType);
        other->AddLenMember(CZuIdentified("Opt Data Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        Mbr(other, "Opt Data", CSpreadOctetStr::GetShared());
        opts->AllowUnrecognizedIEs(other);

        auto* h = Own(new HeaderType());
        Mbr(h, "Next Header", nh);
        Mbr(h, "Hdr Ext Len", u8);
        h->SetLastMemberAsLen(extLen);
        Mbr(h, "IPv6 Options", Own(new CIPv6OptionsArray(opts)));
        h->SetLenRange(0, -1);
        return h;
    };
    HeaderType* destOptions = optionsHeader();
    HeaderType* hopByHop = optionsHeader();

    auto* auth = Own(new HeaderType());
    Mbr(auth, "Next Header", nh);
    Mbr(auth, "Payload Length", u8);
    auth->SetLastMemberAsLen(frame->Adopt(new CZuDTDMembered::CSizeDepLinear(32, 1, 64)));
    Mbr(auth, "Reserved", UInt(*this, 16), IntDefault(auth, 0));
    Mbr(auth, "Security Parameters Index", UInt(*this, 32));
    Mbr(auth, "Sequence Number Field", UInt(*this, 32));
    Mbr(auth, "Integrity Check Value-ICV", Own(new CSpreadGranularOctetStr(4, 0)));
    auth->SetLenRange(0, -1);

    auto* esp = Own(new HeaderType());
    Mbr(esp, "Security Parameters Index", UInt(*this, 32));
    Mbr(esp, "Sequence Number", UInt(*this, 32));
    Mbr(esp, "Payload Data", CSpreadOctetStr::GetShared());

    auto* fragment = Own(new HeaderType());
    Mbr(fragment, "Next Header", nh);
    Mbr(fragment, "Reserved", UInt(*this, 8), IntDefault(fragment, 0));
    Mbr(fragment, "Fragment Offset", UInt(*this, 13));
    Mbr(fragment, "Res", UInt(*this, 2), IntDefault(fragment, 0));
    Mbr(fragment, "M Flag", UInt(*this, 1));
    Mbr(fragment, "Identification", UInt(*this, 32));

    auto* header = Own(new CIPv6ExtensionHeader());
    auto* chain = Own(new CIPv6ExtensionHeadersArray(header));
    chain->AddHeaderKind(0, CZuIdentified(newNaming ? "Hop-By-Hop Options" : "Hop-By-Hop Options Header"), hopByHop);
    chain->AddHeaderKind(43, CZuIdentified(newNaming ? "Routing" : "Routing Header"), routing);
    chain->AddHeaderKind(60, CZuIdentified(newNaming ? "Destination Options" : "Destination Options Header"),
                         destOptions);
    chain->AddHeaderKind(51, CZuIdentified(newNaming ? "Authentication" : "Authentication Header"), auth);
    // With the new naming ESP ends the chain and is decoded by the PCO "ESP".
    if (!newNaming) chain->AddHeaderKind(50, CZuIdentified("Encapsulating Security Payload"), esp);
    chain->AddHeaderKind(44, CZuIdentified(FragmentName()), fragment);
    Mbr(frame, "Extension Headers", chain);
    Mbr(frame, "Data", CSpreadOctetStr::GetShared());
    frame->SetLenRangeByNames("Extension Headers", "Data");
    GetRegistry().RegisterType(CZuIdentified("Frame"), frame, 48, m_pIPv6);
}
