// The direction-mapped prefix of a transformer: the leading fields of the upper PDU that the
// direction maps carry in the lower PDU, so that the send encoder leaves them out of the SDU.
#include "datatypes/encoding/FieldExtents.h"
#include "stack/model/Transformer.h"

namespace {

// The upper type whose leading fields the direction maps name.
const CZuDTD* PrefixType(const CZuPCO::CTransformer* x)
{
    const CZuPCO* upper = x->GetUpper();
    if (!upper || upper->GetRegisteredTypeCount() == 0) return nullptr;
    const int64_t discrs = upper->GetTypeDiscrs().GetSize();
    if (discrs <= 1) return upper->GetRegisteredType(0)->GetType();
    const int64_t constraints = x->GetUpperTypeConstraints().GetSize();
    int32_t k = -1;
    if (constraints == 0) {
        k = 0;
    } else {
        for (int32_t i = 0; i < constraints && i < discrs; ++i) {
            const CZuDC* c = x->GetUpperTypeConstraint(i);
            if (!c || c != CZuDCFalse::Default()) {
                k = i;
                break;
            }
        }
    }
    if (k < 0) return nullptr;
    for (const CZuPCO::CRegisteredType* rt : upper->GetRegisteredTypes())
        if (rt->GetConstraintSelector() == k) return rt->GetType();
    return nullptr;
}

uint32_t ComputePrefixBits(const CZuPCO::CTransformer* x)
{
    const CZuDTD* type = PrefixType(x);
    const CZuDTDStruct* st = type ? type->AsStruct() : nullptr;
    if (!st) return 0;
    uint32_t bits = 0;
    for (int32_t i = 0; i < st->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& m = st->GetMbr(i);
        bool mapped = false;
        for (const CZuPCO::CTransformer::CDirMap& d : x->GetDirMaps())
            if (!d.targetPath.IsEmpty() && m.GetId().CompareNoCase(d.targetPath[0]) == 0) mapped = true;
        if (!mapped) break;
        uint32_t minBits = 0, maxBits = 0;
        ZuGetEncSizeRange(m.pDTD, minBits, maxBits);
        bits += minBits;
    }
    return bits;
}

} // namespace

uint32_t CZuPCO::CTransformer::GetDirMappedPrefixBits() const
{
    return static_cast<uint32_t>(
        GetDirMappedPrefixBitsOnce([](const CTransformer* x) { return static_cast<int32_t>(ComputePrefixBits(x)); }));
}
