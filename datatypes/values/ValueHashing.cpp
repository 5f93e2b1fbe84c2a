// Hashes of values: collections mix at most ten sampled items (thirty for character strings)
// and their last item with the FNV prime; scalars use the hash-map hashes.
#include "datatypes/values/ValueHashing.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/records/IORecords.h"
#include "foundation/containers/MapHash.h"
#include "foundation/text/CharString.h"

#include <charconv>

namespace {

constexpr uint32_t kBasis = 0x811C9DC5u;
constexpr uint32_t kPrime = 16777619u;

// Mixes the items 0, s, 2s, ... below n, then the last item once more.
template <class F> uint32_t MixSampled(int64_t n, int64_t divisor, F item)
{
    if (n <= 0) return kBasis;
    uint32_t h = kBasis;
    const int64_t step = n / divisor + 1;
    for (int64_t i = 0; i < n; i += step)
        h = (h * kPrime) ^ item(i);
    h = (h * kPrime) ^ item(n - 1);
    return h;
}

uint32_t HashOf(const CZuDV* v)
{
    return v ? ZuGetValHash(v) : 0;
}

uint32_t HashInteger(int64_t n)
{
    const auto lo = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
    const auto hi = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n) >> 32));
    return ZuHashInt32(lo) ^ ZuHashInt32(hi);
}

} // namespace

uint32_t ZuGetValHash(const CZuDV* val)
{
    if (!val) return 0;
    if (const auto* iv = ZuAsIntegerDV(val)) return iv->IsUndefined() ? 0 : HashInteger(iv->GetVal());
    if (const auto* b = ZuAsBooleanDV(val)) return b->IsUndefined() ? 0 : (b->GetVal() ? 1 : 0);
    if (const auto* r = ZuAsRealDV(val)) {
        // The string hash of the number's shortest text, so that reals equal as numbers (whose
        // texts may differ, "1.0" and "1") hash alike.
        if (r->IsUndefined()) return 0;
        double d = r->GetVal();
        if (d == 0) d = 0; // -0 equals 0
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, d);
        return ZuHashString(buf, static_cast<size_t>(res.ptr - buf));
    }
    if (const auto* cs = ZuAsCharStrDV(val)) {
        const CZuCharString& chars = cs->GetChars();
        return MixSampled(chars.GetLength(), 30, [&](int64_t i) {
            int32_t c = chars.GetAt(static_cast<int32_t>(i));
            if (c < 256) c = ZuLowerCharCode(c);
            return static_cast<uint32_t>(c);
        });
    }
    if (const auto* bs = ZuAsBitStrDV(val))
        return MixSampled(bs->GetLengthInBits(), 10,
                          [&](int64_t i) { return static_cast<uint32_t>(bs->GetBits(static_cast<UINT>(i), 1, 0)); });
    if (const auto* os = ZuAsOctetStrDV(val))
        return MixSampled(os->GetLengthInBytes(), 10,
                          [&](int64_t i) { return static_cast<uint32_t>(os->GetOctetAt(static_cast<UINT>(i))); });
    if (const auto* oid = ZuAsObjIdDV(val)) {
        const auto& arcs = oid->Components();
        return MixSampled(static_cast<int64_t>(arcs.size()), 10, [&](int64_t i) {
            return static_cast<uint32_t>(arcs[static_cast<size_t>(i)].nArc & 0xFFFFFFFFu);
        });
    }
    if (const auto* arr = ZuAsArrayDV(val))
        return MixSampled(arr->GetSize(), 10,
                          [&](int64_t i) { return HashOf(arr->GetElement(static_cast<int32_t>(i))); });
    if (const auto* u = ZuAsUnionDV(val)) return HashOf(u->GetChosenVal());
    if (const auto* s = ZuAsStructuredDV(val)) {
        const int32_t n = s->GetMemberedDTD()->GetMbrCount();
        return MixSampled(n, 10, [&](int64_t i) { return HashOf(s->GetSubVal(static_cast<int32_t>(i))); });
    }
    if (const auto* any = ZuAsAnyDV(val)) return HashOf(any->GetContained());
    if (const auto* cell = dynamic_cast<const CZuIOCFVFixedTypeValue*>(val)) return HashOf(cell->GetVal());
    if (const auto* tcell = dynamic_cast<const CZuIOCFVType*>(val))
        return ZuHashInt32(
            static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tcell->GetTypeHeld()))));
    return 0;
}

uint64_t CZuDV::GetHash() const
{
    return ZuGetValHash(this);
}

// The value model's members whose bodies belong to this layer.

uint64_t CZuDVCharStr::GetHash() const
{
    return ZuGetValHash(this);
}

uint64_t CZuDVInteger::GetHash() const
{
    return ZuGetValHash(this);
}

uint64_t CZuDVReal::GetHash() const
{
    return ZuGetValHash(this);
}

uint64_t CZuDVBoolean::GetHash() const
{
    return ZuGetValHash(this);
}

uint64_t CZuDVBitStr::GetHash() const
{
    return ZuGetValHash(this);
}

uint64_t CZuDVOctetStr::GetHash() const
{
    return ZuGetValHash(this);
}
