// The descriptors that the value fuzz targets and their seed generator share: one structure with
// a member of every kind, the IPv4, UDP and TCP headers with their size rules, a record with sized
// members, and the tree of the path tests. Built once per process; a selector octet picks one.
#pragma once

#include "datatypes/datatypes.h"
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/datatypes/paths/PathTestTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzzing {

struct CFuzzTypes
{
    // A structure holding one member of every kind.
    CZuDTDInteger i16{FALSE, 16, FALSE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDCharStr wide{16, FALSE, 0, FALSE};
    CZuDTDArray ints{CZuDTDInteger::Default()};
    CZuDTDArray anys{CZuDTDAny::Default()};
    CZuDTDUnion uni;
    CZuDTDStruct allKinds;
    // A length-prefixed text and a counted list of octets.
    CZuDTDCharStr text;
    CZuDTDArray octetList{&u8};
    CZuDTDStruct sized;
    iptypes::CHeaderTypes headers;
    PathTestTypes paths;

    CFuzzTypes()
    {
        uni.AddAlt(CZuIdentified("n"), CZuDTDInteger::Default());
        uni.AddAlt(CZuIdentified("t"), CZuDTDCharStr::Default());
        allKinds.AddMbr(CZuIdentified("int"), &i16, FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("real"), CZuDTDReal::Default(), FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("bool"), CZuDTDBoolean::Default(), TRUE, nullptr);
        allKinds.AddMbr(CZuIdentified("bits"), CZuDTDBitStr::Default(), FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("octets"), CZuDTDOctetStr::Default(), FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("text"), CZuDTDCharStr::Default(), FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("wide"), &wide, FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("oid"), CZuDTDObjId::Default(), FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("array"), &ints, FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("union"), &uni, FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("any"), CZuDTDAny::Default(), FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("empty"), CZuDTDEmpty::Default(), FALSE, nullptr);
        allKinds.AddMbr(CZuIdentified("anys"), &anys, TRUE, nullptr);
        sized.AddMbr(CZuIdentified("len"), &u8, FALSE, nullptr);
        sized.AddSizedMbr(CZuIdentified("text"), &text, "len", nullptr);
        sized.AddMbr(CZuIdentified("count"), &u8, FALSE, nullptr);
        sized.AddSizedMbr(CZuIdentified("list"), &octetList, "count", nullptr);
    }

    static CFuzzTypes& Get()
    {
        static CFuzzTypes* s_types = new CFuzzTypes; // lives until exit, like the shared descriptors
        return *s_types;
    }

    // The descriptors a selector octet chooses from.
    static constexpr int kCount = 16;
    const CZuDTD* Pick(uint8_t selector) const
    {
        switch (selector % kCount) {
        case 0: return &allKinds;
        case 1: return &headers.ip;
        case 2: return &headers.udp;
        case 3: return &headers.tcp;
        case 4: return &headers.ipUdp;
        case 5: return &sized;
        case 6: return &paths.root;
        case 7: return CZuDTD::GetDefaultPlaceHolderShared();
        case 8: return CZuDTDAny::Default();
        case 9: return &uni;
        case 10: return &anys;
        case 11: return CZuDTDObjId::Default();
        case 12: return CZuDTDCharStr::Default();
        case 13: return &wide;
        case 14: return CZuDTDReal::Default();
        default: return CZuDTDBitStr::Default();
        }
    }
};

inline std::unique_ptr<CZuDV> NewValue(const CZuDTD* dtd)
{
    return std::unique_ptr<CZuDV>(dtd->CreateDV(0, nullptr, -1));
}

inline CZuBitString BitsOf(const uint8_t* data, size_t size)
{
    CZuBitString bits;
    for (size_t i = 0; i < size; ++i)
        bits.AppendBits(data[i], 8, 0);
    return bits;
}

} // namespace fuzzing
