// Test-built IP-family types over the field-type wrappers (IPv4, IPv6, UDP, TCP), an octet
// string that takes the rest of its data, and small value helpers.
#pragma once

#include "fieldtypes/fieldtypes.h"
#include "tests/support/OctetBits.h"

#include <memory>
#include <string>
#include <vector>

namespace ftest {

// An octet string that takes every whole octet left in its data.
class CRestOctets : public CZuDTDOctetStr
{
public:
    CRestOctets() = default;
    CRestOctets(const CRestOctets&) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        const UINT len = bits.GetLengthInBits();
        const UINT left = pos >= 0 && static_cast<UINT>(pos) < len ? len - static_cast<UINT>(pos) : 0;
        static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(left / 8));
        CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

using testsupport::FromOctets;
using testsupport::Octets;

inline std::vector<int> FromHex(const std::string& hex)
{
    std::vector<int> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::unique_ptr<CZuDV> NewDV(const CZuDTD& dtd)
{
    return std::unique_ptr<CZuDV>(dtd.CreateDV(0, nullptr, -1));
}

inline CZuDVStructured* St(CZuDV* v)
{
    return dynamic_cast<CZuDVStructured*>(v);
}

inline CZuDV* Sub(CZuDV* v, const char* name)
{
    return St(v)->CreateSubValByName(name, 0);
}

inline void SetInt(CZuDV* v, const char* name, int64_t n)
{
    dynamic_cast<CZuDVInteger*>(Sub(v, name))->SetVal(n);
}

inline int64_t GetInt(CZuDV* v, const char* name)
{
    return dynamic_cast<CZuDVInteger*>(St(v)->GetSubValByName(name))->GetVal();
}

inline void SetOctets(CZuDV* v, const char* name, const std::vector<int>& octets)
{
    auto* s = dynamic_cast<CZuDVOctetStr*>(Sub(v, name));
    s->SetSize(static_cast<int32_t>(octets.size()));
    for (size_t i = 0; i < octets.size(); ++i)
        s->SetBits(static_cast<UINT>(i * 8), static_cast<ULONGLONG>(octets[i]), 8, 0);
}

inline std::vector<int> GetOctets(CZuDV* v, const char* name)
{
    return Octets(*dynamic_cast<CZuBitString*>(St(v)->GetSubValByName(name)));
}

inline void SetAddr(CZuDV* v, const char* name, const char* text)
{
    Sub(v, name)->FromStr(text, nullptr);
}

inline CString Text(const CZuDV* v, DWORD flags = 0)
{
    CString s;
    v->ToStr(s, flags);
    return s;
}

using IPv4Type = CWrapInChecksum<CWrapInTotalLen<CWrapInLen<CZuDTDStruct>>>;
using SegmentType = CWrapInChecksum<CWrapInLen<CZuDTDStruct>>;

// The descriptors, recorded for the pseudo-header checksum while they live.
struct CIPFamilyTypes
{
    CZuDTDInteger u3{FALSE, 3, TRUE, 0};
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u13{FALSE, 13, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u20{FALSE, 20, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CRestOctets rest;
    CZuDTDOctetStr octets;
    CZuDTDMembered::CSizeDepLinear words{32, 1, 0};
    IPv4Type ipv4{ZU_LEN_NO_STRAY};
    CZuDTDStruct ipv6;
    SegmentType udp;
    SegmentType tcp;
    // The Next Header value that the faked hook answers for every IPv6 header.
    static CZuDVInteger& LastNextHeader()
    {
        static CZuDVInteger v(17);
        return v;
    }

    CIPFamilyTypes()
    {
        Add(ipv4, "Version", u4);
        Add(ipv4, "IHL", u4);
        ipv4.SetLastMemberAsLen(&words);
        Add(ipv4, "Type of Service", u8);
        Add(ipv4, "Total Length", u16);
        Add(ipv4, "Identification", u16);
        Add(ipv4, "Flags", u3);
        Add(ipv4, "Fragment Offset", u13);
        Add(ipv4, "Time to Live", u8);
        Add(ipv4, "Protocol", u8);
        Add(ipv4, "Header Checksum", u16);
        Add(ipv4, "Source Address", *CIPv4Address::GetShared());
        Add(ipv4, "Destination Address", *CIPv4Address::GetShared());
        Add(ipv4, "Options", rest);
        Add(ipv4, "Padding", octets);
        Add(ipv4, "Data", rest);
        ipv4.SetLenRangeByNames("Version", "Padding");
        ipv4.SetTotalLenMember(3);
        ipv4.SetChecksumMember(CZuValPath("Header Checksum"), InternetChecksumCallback, nullptr, "Padding", 1, 0,
                               nullptr, 1, -1);

        Add(ipv6, "Version", u4);
        Add(ipv6, "Traffic Class", u8);
        Add(ipv6, "Flow Label", u20);
        Add(ipv6, "Payload Length", u16);
        Add(ipv6, "Next Header", u8);
        Add(ipv6, "Hop Limit", u8);
        Add(ipv6, "Source Address", *CIPv6Address::GetShared());
        Add(ipv6, "Destination Address", *CIPv6Address::GetShared());
        Add(ipv6, "Data", rest);

        Add(udp, "Source Port", u16);
        Add(udp, "Destination Port", u16);
        Add(udp, "Length", u16);
        udp.SetLastMemberAsLen(nullptr);
        Add(udp, "Checksum", u16);
        Add(udp, "Data", rest);
        udp.SetLenRange(0, -1);
        udp.SetChecksumMember(CZuValPath("Checksum"), UDPChecksumCallback, nullptr, nullptr, 1, 0, nullptr, 1, 0);

        Add(tcp, "Source Port", u16);
        Add(tcp, "Destination Port", u16);
        Add(tcp, "Sequence Number", u32);
        Add(tcp, "Acknowledgment Number", u32);
        Add(tcp, "Data Offset", u4);
        tcp.SetLastMemberAsLen(&words);
        Add(tcp, "Reserved", u4);
        Add(tcp, "Flags", u8);
        Add(tcp, "Window", u16);
        Add(tcp, "Checksum", u16);
        Add(tcp, "Urgent Pointer", u16);
        Add(tcp, "Options", rest);
        Add(tcp, "Padding", octets);
        Add(tcp, "Data", rest);
        tcp.SetLenRangeByNames("Source Port", "Padding");
        tcp.SetChecksumMember(CZuValPath("Checksum"), TCPChecksumCallback, nullptr, nullptr, 1, 0, nullptr, 1, 0);

        CZuIPChecksumTypes t;
        t.pIPv4Header = &ipv4;
        t.pIPv6Header = &ipv6;
        ZuSetIPChecksumTypes(t);
        ZuSetGetIPv6LastNextHeaderHook([](CZuDV*) -> CZuDV* { return &LastNextHeader(); });
    }
    ~CIPFamilyTypes()
    {
        ZuSetIPChecksumTypes(CZuIPChecksumTypes());
        ZuSetGetIPv6LastNextHeaderHook(nullptr);
    }
    CIPFamilyTypes(const CIPFamilyTypes&) = delete;
    CIPFamilyTypes& operator=(const CIPFamilyTypes&) = delete;

    static void Add(CZuDTDStruct& st, const char* name, CZuDTD& dtd)
    {
        st.AddMbr(CZuIdentified(name), &dtd, FALSE, nullptr);
    }

    // A new IPv4 header value with the usual fields set (lengths and checksum left to the wrappers).
    std::unique_ptr<CZuDV> NewIPv4(const char* src, const char* dst, int protocol, const std::vector<int>& data) const
    {
        auto v = NewDV(ipv4);
        SetInt(v.get(), "Version", 4);
        SetInt(v.get(), "Type of Service", 0);
        SetInt(v.get(), "Identification", 0x1234);
        SetInt(v.get(), "Flags", 2);
        SetInt(v.get(), "Fragment Offset", 0);
        SetInt(v.get(), "Time to Live", 64);
        SetInt(v.get(), "Protocol", protocol);
        SetAddr(v.get(), "Source Address", src);
        SetAddr(v.get(), "Destination Address", dst);
        SetOctets(v.get(), "Options", {});
        SetOctets(v.get(), "Padding", {});
        SetOctets(v.get(), "Data", data);
        return v;
    }
};

// Encodes a value into a fresh bit string.
inline CZuBitString Encode(const CZuDV* v, DWORD flags = 0)
{
    CZuBitString out;
    v->EncodeSpecific(out, flags);
    return out;
}

// Decodes a value from octets, collecting the tolerated errors.
inline std::vector<int32_t> Decode(CZuDV* v, const CZuBitString& bits, DWORD flags = 0, CZuExceptions* keep = nullptr)
{
    CZuExceptions errors;
    CZuExceptions& list = keep ? *keep : errors;
    int32_t pos = 0;
    v->Decode(bits, pos, &list, flags);
    std::vector<int32_t> codes;
    for (int64_t i = 0; i < list.GetSize(); ++i)
        codes.push_back(list[i]->GetCode());
    return codes;
}

// The spread array's decoding that appends its elements one at a time, each through the value's
// own decoding: the reference for the decodings that make elements of a fixed size in one step
// and read plain integers directly.
class COneByOneArray : public CSpreadArray
{
public:
    using CSpreadArray::CSpreadArray;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        auto* av = static_cast<CZuDVArray*>(val);
        av->SetSize(0);
        while (pos >= 0 && static_cast<UINT>(pos) < bits.GetLengthInBits()) {
            const int32_t before = pos;
            fieldtypes::AppendElem(av)->DecodeSpecific(bits, pos, opts);
            if (pos <= before) break;
        }
    }
};

} // namespace ftest
