// Test-built information elements and TLV containers.
#pragma once

#include "FieldTestTypes.h"

#include <memory>
#include <vector>

namespace ftest {

using IEType = CWrapInLenAndId<CZuDTDStruct>;

// Keeps the descriptors a test builds.
struct CTLVKit
{
    std::vector<std::unique_ptr<CZuDTD>> owned;

    template <class T> T* Keep(T* t)
    {
        owned.emplace_back(t);
        return t;
    }
    // An IE: identifier of idBits, a length of lenBits counting the octets after it, "Data".
    IEType* IE(int64_t iei, const char* name, int32_t idBits = 8, int32_t lenBits = 8)
    {
        auto* t = Keep(new IEType());
        t->AddIdMember(CZuIdentified("Type"), iei, idBits, CZuIdentified(name));
        t->AddLenMember(CZuIdentified("Length"), lenBits, -1, nullptr, nullptr, -1, nullptr, 0);
        t->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        return t;
    }
};

// A PDU whose IEs come in any order: mandatory M1 (1), optional O (2), optional repeated R (3),
// mandatory M2 (4), a mandatory list S (5); unrecognized IEs kept.
struct CMixedPDU
{
    CTLVKit kit;
    CTLVPDU pdu{0xF0000};
    CMixedPDU()
    {
        pdu.AddIE(CZuIdentified("M1"), kit.IE(1, "M1"));
        pdu.AddOptionalIE(CZuIdentified("O"), kit.IE(2, "O"));
        pdu.AddOptionalIE(CZuIdentified("R"), kit.IE(3, "R"), TRUE);
        pdu.AddIE(CZuIdentified("M2"), kit.IE(4, "M2"));
        pdu.AddIE(CZuIdentified("S"), kit.Keep(new CZuDTDArray(kit.IE(5, "S"))));
        pdu.AllowUnrecognizedIEs();
    }
};

// The octets of one IE with an 8-bit identifier and length.
inline std::vector<int> IE8(int iei, std::vector<int> data)
{
    std::vector<int> out{iei, static_cast<int>(data.size())};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline std::vector<int> Cat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace ftest
