// TCP headers whose option list is written with the definition-building calls in the two usual
// ways: an item followed by an optional rest of the same list type (recursive), and an array of
// items. Shared by the list-decoding tests and the capture benchmark.
#pragma once

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/DVStrings.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tcptypes {

struct CTcpOptionTypes
{
    CZuDTDInteger u3{FALSE, 3, TRUE, 0};
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u9{FALSE, 9, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDOctetStr octets;
    // One option: kind; length and data unless the kind is end of list (0) or no-operation (1).
    CZuDTDStruct option;
    // option, then an optional rest of the same type: present whenever it decodes.
    CZuDTDStruct list;
    // The options as an array, one element per octet of options (fits one-octet options).
    CZuDTDArray array{&option};
    // TCP headers without payload: options up to the end of the data, as a list or as an array.
    CZuDTDStruct tcpList;
    CZuDTDStruct tcpArray;
    // TCP header followed by payload: the options are a fielded octet string sized by the data
    // offset whose one field is the recursive list.
    CZuDTDOctetStr optionOctets;
    CZuDTDStruct tcp;

    CTcpOptionTypes()
    {
        Add(option, "kind", u8);
        auto* shortKinds = option.Adopt(new CZuDCSingleVal);
        for (int64_t k : {0, 1}) {
            CZuDVInteger* v = ZuAsIntegerDV(option.Adopt(u8.CreateDV(0, nullptr, -1)));
            v->SetVal(k);
            shortKinds->AddVal(v);
        }
        auto* longKind = option.Adopt(new CZuDCNot(shortKinds));
        option.AddCondMbr(CZuIdentified("length"), &u8, "kind", longKind, nullptr);
        option.AddCondSizedMbr(CZuIdentified("data"), &octets, "kind", longKind, "length",
                               option.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, -2)));

        Add(list, "option", option);
        list.AddConstrainedMbr(CZuIdentified("rest"), &list, CZuDCTrue::Default(), TRUE);

        AddFixedHeader(tcpList);
        tcpList.AddConstrainedMbr(CZuIdentified("options"), &list, CZuDCTrue::Default(), TRUE);
        AddFixedHeader(tcpArray);
        tcpArray.AddSizedMbr(CZuIdentified("options"), &array, "dataOffset",
                             tcpArray.Adopt(new CZuDTDMembered::CSizeDepLinear(4, 1, -20)));

        optionOctets.AddField(CZuIdentified("list"), &list);
        AddFixedHeader(tcp);
        tcp.AddSizedMbr(CZuIdentified("options"), &optionOctets, "dataOffset",
                        tcp.Adopt(new CZuDTDMembered::CSizeDepLinear(4, 1, -20)));
    }

private:
    static void Add(CZuDTDStruct& s, const char* name, CZuDTD& t) { s.AddMbr(CZuIdentified(name), &t, FALSE, nullptr); }
    void AddFixedHeader(CZuDTDStruct& s)
    {
        Add(s, "sourcePort", u16);
        Add(s, "destinationPort", u16);
        Add(s, "sequenceNumber", u32);
        Add(s, "acknowledgementNumber", u32);
        Add(s, "dataOffset", u4);
        Add(s, "reserved", u3);
        Add(s, "flags", u9);
        Add(s, "window", u16);
        Add(s, "checksum", u16);
        Add(s, "urgentPointer", u16);
    }
};

// A 20-octet TCP header with the given option octets; the data offset counts whole words of
// header (the options are not padded here).
inline std::vector<uint8_t> TcpHeader(const std::vector<uint8_t>& options)
{
    static const uint8_t kFixed[20] = {0x30, 0x39, 0x00, 0x50, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                       0x00, 0x02, 0x00, 0x18, 0xFF, 0xFF, 0x12, 0x34, 0x00, 0x00};
    std::vector<uint8_t> h(20 + options.size());
    std::memcpy(h.data(), kFixed, sizeof kFixed);
    if (!options.empty()) std::memcpy(h.data() + 20, options.data(), options.size());
    h[12] = static_cast<uint8_t>(((20 + options.size() + 3) / 4) << 4);
    return h;
}

} // namespace tcptypes
