// Test-built IPv6 packet type with six extension-header kinds of fixed size (8 octets; ESP
// without a next header), and the IPv6 and TCP option unions, for the tests and the fuzz target
// of the IP chains and option lists.
#pragma once

#include "transport/ipopts/IPOptions.h"

#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "tests/fieldtypes/FieldTestTypes.h"

namespace ftest {

inline CZuDVArray* Arr(CZuDV* v, const char* name)
{
    return dynamic_cast<CZuDVArray*>(St(v)->GetSubValByName(name));
}

inline CZuDVUnion* U(CZuDV* v)
{
    return dynamic_cast<CZuDVUnion*>(v);
}

// An IPv6 packet type with six header kinds of fixed size (8 octets; ESP without next header),
// and IPv6 and TCP option unions.
struct CIPv6Types
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDVInteger padNType{1, &u8}; // the sample value of PadN's type
    CIPv6NextHeader nh;
    CFixedSizeOctetStr six{6}, addr{16};
    CRestOctets rest;
    CZuDTDStruct hbh, routing, dstopts, auth, esp, frag;
    CIPv6ExtensionHeader hdr;
    CIPv6ExtensionHeadersArray hdrs{&hdr};
    CZuDTDStruct packet;
    // IPv6 options.
    CZuDTDStruct pad1;
    CWrapInLen<CZuDTDStruct> padN, other;
    CUnionGovernedByCode opt6{&u8, 0, "IPv6 option"};
    CIPv6OptionsArray opts6{&opt6};
    // TCP options.
    CZuDTDStruct eol, nop;
    CWrapInLen<CZuDTDStruct> mss, ws;
    CUnionGovernedByCode optTcp{&u8, 0, "TCP option"};
    CTCP_IP_OptionsArray optsTcp{&optTcp};
    CZuIPChecksumTypes saved;

    static void Add(CZuDTDStruct& st, const char* name, CZuDTD& dtd, BOOL optional = FALSE)
    {
        st.AddMbr(CZuIdentified(name), &dtd, optional, nullptr);
    }

    CIPv6Types()
    {
        for (CZuDTDStruct* h : {&hbh, &routing, &dstopts, &auth, &frag}) {
            Add(*h, "Next Header", nh);
            Add(*h, "Hdr Ext Len", u8);
            Add(*h, "Rest", six);
        }
        Add(esp, "SPI", u32);
        Add(esp, "Sequence Number", u32);
        hdrs.AddHeaderKind(0, CZuIdentified("Hop-by-Hop Options"), &hbh);
        hdrs.AddHeaderKind(43, CZuIdentified("Routing"), &routing);
        hdrs.AddHeaderKind(60, CZuIdentified("Destination Options"), &dstopts);
        hdrs.AddHeaderKind(51, CZuIdentified("Authentication"), &auth);
        hdrs.AddHeaderKind(50, CZuIdentified("Encapsulating Security Payload"), &esp);
        hdrs.AddHeaderKind(44, CZuIdentified("Fragment"), &frag);
        Add(packet, "Version Class Flow", u32);
        Add(packet, "Payload Length", u16);
        Add(packet, "Next Header", nh);
        Add(packet, "Hop Limit", u8);
        Add(packet, "Source Address", addr);
        Add(packet, "Destination Address", addr);
        Add(packet, "Extension Headers", hdrs);
        Add(packet, "Data", rest);

        Add(pad1, "Option Type", u8);
        for (CWrapInLen<CZuDTDStruct>* o : {&padN, &other}) {
            o->AddMbr(CZuIdentified("Option Type"), &u8, FALSE, o == &padN ? &padNType : nullptr);
            Add(*o, "Opt Data Len", u8);
            o->SetLastMemberAsLen(nullptr);
            Add(*o, "Opt Data", rest);
            o->SetLenRangeByNames("Opt Data", "Opt Data");
        }
        opt6.AddAlt(CZuIdentified("Pad1"), &pad1, 0);
        opt6.AddAlt(CZuIdentified("PadN"), &padN, 1);
        opt6.AddDefaultAlt(CZuIdentified("Other"), &other);

        Add(eol, "Kind", u8);
        Add(nop, "Kind", u8);
        Add(mss, "Kind", u8);
        Add(mss, "Length", u8);
        mss.SetLastMemberAsLen(nullptr);
        Add(mss, "Maximum Segment Size", u16);
        mss.SetLenRangeByNames("Kind", "Maximum Segment Size");
        Add(ws, "Kind", u8);
        Add(ws, "Length", u8);
        ws.SetLastMemberAsLen(nullptr);
        Add(ws, "Shift Count", u8);
        ws.SetLenRangeByNames("Kind", "Shift Count");
        optTcp.AddAlt(CZuIdentified("End of Option List"), &eol, 0);
        optTcp.AddAlt(CZuIdentified("No-Operation"), &nop, 1);
        optTcp.AddAlt(CZuIdentified("Maximum Segment Size"), &mss, 2);
        optTcp.AddAlt(CZuIdentified("Window Scale"), &ws, 3);

        saved = ZuGetIPChecksumTypes();
        CZuIPChecksumTypes t = saved;
        t.pIPv6Header = &packet;
        ZuSetIPChecksumTypes(t);
        ZuInstallIPv6LastNextHeaderHook();
    }
    ~CIPv6Types()
    {
        ZuSetIPChecksumTypes(saved);
        ZuSetGetIPv6LastNextHeaderHook(nullptr);
    }
    CIPv6Types(const CIPv6Types&) = delete;
    CIPv6Types& operator=(const CIPv6Types&) = delete;

    std::unique_ptr<CZuDV> Packet(int nextHeader)
    {
        auto p = NewDV(packet);
        SetInt(p.get(), "Version Class Flow", 0x60000000);
        SetInt(p.get(), "Payload Length", 0);
        SetInt(p.get(), "Next Header", nextHeader);
        SetInt(p.get(), "Hop Limit", 64);
        SetOctets(p.get(), "Source Address", std::vector<int>(16, 1));
        SetOctets(p.get(), "Destination Address", std::vector<int>(16, 2));
        Sub(p.get(), "Extension Headers");
        SetOctets(p.get(), "Data", {});
        return p;
    }
    // Appends a header of that kind (alternative index) with its next header, when >= 0.
    CZuDV* AddHeader(CZuDV* p, int kind, int next = -1)
    {
        CZuDVArray* a = Arr(p, "Extension Headers");
        a->_21_SetSubValPresence(a->GetSize(), TRUE);
        CZuDV* e = a->GetElement(a->GetSize() - 1);
        U(e)->_21_SetSubValPresence(kind, TRUE);
        CZuDV* h = U(e)->GetChosenVal();
        if (St(h)->FindMbrIdx("Hdr Ext Len") >= 0) {
            SetInt(h, "Hdr Ext Len", 0);
            SetOctets(h, "Rest", std::vector<int>(6, 0));
            if (next >= 0) SetInt(h, "Next Header", next);
        } else {
            SetInt(h, "SPI", 1);
            SetInt(h, "Sequence Number", 2);
        }
        return h;
    }
};

} // namespace ftest
