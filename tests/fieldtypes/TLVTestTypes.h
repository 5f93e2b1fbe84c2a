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
