// Sub-value discriminators: registering alternatives under the keys their types give, and
// finding the alternative of encoded data by the decoded discriminating sub-value.
#include "datatypes/discrimination/TypeDiscr.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/paths/RegExp.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/errors/ArchiveException.h"

#include <limits>

namespace {

// The raw number of an integer or Boolean value; 0 for other kinds.
int64_t ZuRawNumber(const CZuDV* val)
{
    if (const auto* i = ZuAsIntegerDV(val)) return i->GetVal();
    if (const auto* b = ZuAsBooleanDV(val)) return b->GetVal();
    return 0;
}

// A shared pointer that does not own: values that belong to descriptors outlive the map.
std::shared_ptr<CZuDV> ZuBorrowed(const CZuDV* val)
{
    return std::shared_ptr<CZuDV>(const_cast<CZuDV*>(val), [](CZuDV*) {});
}

int64_t ZuSaturatingAdd(int64_t a, int64_t b)
{
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

int64_t ZuSaturatingMul(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

// The largest number of an unsigned integer of the width (2^w - 1), saturated at 2^63 - 1.
int64_t ZuUnsignedMax(int32_t width)
{
    if (width >= 63) return std::numeric_limits<int64_t>::max();
    return (int64_t{1} << width) - 1;
}

CString ZuLastStep(const CZuValPath& path)
{
    return path.GetSize() > 0 ? path[path.GetSize() - 1] : CString();
}

CString ZuDisplayText(const CZuDV* val)
{
    if (!val) return "(none)";
    try {
        return val->GetTextEx(FALSE);
    } catch (const CException&) {
    } catch (const std::logic_error&) {
    }
    if (const auto* i = ZuAsIntegerDV(val); i && !i->IsUndefined())
        return ZuFormat("%lld", static_cast<long long>(i->GetVal()));
    return "?";
}

} // namespace

uint64_t ZuKeyHash(const CZuDV* key)
{
    if (!key) return 0;
    if (const auto* a = ZuAsArrayDV(key)) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(a->GetSize());
        for (int32_t i = 0; i < a->GetSize(); ++i)
            h = (h * 1099511628211ull) ^ ZuKeyHash(a->GetElement(i));
        return h;
    }
    if (const auto* i = ZuAsIntegerDV(key)) return i->IsUndefined() ? 0 : i->GetHash();
    return key->GetHash();
}

BOOL ZuKeyEqual(const CZuDV* a, const CZuDV* b)
{
    if (!a || !b) return a == b;
    const auto* aa = ZuAsArrayDV(a);
    const auto* ab = ZuAsArrayDV(b);
    if (aa || ab) {
        if (!aa || !ab || aa->GetSize() != ab->GetSize()) return FALSE;
        for (int32_t i = 0; i < aa->GetSize(); ++i)
            if (!ZuKeyEqual(aa->GetElement(i), ab->GetElement(i))) return FALSE;
        return TRUE;
    }
    try {
        return a->IsEqualTo(b, 0x3);
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() == ZU_ERR_UNDEFINED_VALUE) return FALSE;
        throw;
    }
}

CZuTypeDiscrBySubval::CZuTypeDiscrBySubval(const CZuValPath& path, int32_t bitOffset,
                                           const CArrayEx<CZuValPath>& furtherPaths,
                                           const CArrayEx<int64_t>& multipliers, CZuDTD* ownerDTD,
                                           int32_t namedValsOption, const CArrayEx<int64_t>& bases)
    : m_path(path), m_nBitOffset(bitOffset), m_furtherPaths(furtherPaths), m_multipliers(multipliers), m_bases(bases),
      m_pOwnerDTD(ownerDTD), m_nNamedValsOption(namedValsOption)
{
    m_keyMap.reserve(17);
}

CZuTypeDiscrBySubval::CZuTypeDiscrBySubval(const CZuTypeDiscrBySubval& src)
    : CZuTypeDiscr(), m_path(src.m_path), m_nBitOffset(src.m_nBitOffset), m_keyMap(src.m_keyMap),
      m_furtherPaths(src.m_furtherPaths), m_multipliers(src.m_multipliers), m_bases(src.m_bases),
      m_pOwnerDTD(src.m_pOwnerDTD), m_nNamedValsOption(src.m_nNamedValsOption), m_nOrdinalCount(src.m_nOrdinalCount)
{
}

std::unique_ptr<CZuTypeDiscr> CZuTypeDiscrBySubval::Clone() const
{
    return std::make_unique<CZuTypeDiscrBySubval>(*this);
}

BOOL CZuTypeDiscrBySubval::WalkType(CZuDTD* type, const CZuValPath& path, const CZuDV*& found, CZuDTD*& lastDTD)
{
    found = nullptr;
    lastDTD = type;
    CZuDTD* cur = type;
    for (int64_t s = 0; s < path.GetSize(); ++s) {
        const CZuDTDMembered* m = cur ? cur->AsMembered() : nullptr;
        if (!m) return FALSE;
        const CString& step = path[s];
        int32_t idx = -1;
        if (ZuIsPatternStep(step)) {
            std::shared_ptr<const CZuRegExp> re = CZuRegExp::Get(step);
            for (int32_t i = 0; re && i < m->GetMbrCount() && idx < 0; ++i)
                if (re->Match(m->GetMbr(i).GetId())) idx = i;
        } else {
            idx = m->GetMbrIdxByName(step);
        }
        if (idx < 0) return FALSE;
        const CZuDTDMembered::CMbr& mbr = m->GetMbr(idx);
        if (found)
            found = CZuDVRef(found, 1).GetSubValByName(mbr.GetId()).GetVal();
        else
            found = mbr.GetAttrs().pDefault;
        cur = mbr.pDTD;
    }
    lastDTD = cur;
    return TRUE;
}

const CZuDV* CZuTypeDiscrBySubval::SinglePermittedVal(const CZuDTD* type)
{
    if (!type) return nullptr;
    for (int32_t i = 0; i < type->GetCount(); ++i) {
        CZuDC* dc = type->GetAt(i);
        CZuDCSingleVal* sv = dc ? dc->AsSingleVal() : nullptr;
        if (sv && sv->GetValCount() == 1) return sv->GetValAt(0);
    }
    return nullptr;
}

void CZuTypeDiscrBySubval::EnterOwnedKey(std::shared_ptr<CZuDV> key, int32_t alt)
{
    const uint64_t h = ZuKeyHash(key.get());
    auto range = m_keyMap.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
        if (ZuKeyEqual(it->second.pKey.get(), key.get())) {
            it->second.nAlt = alt; // a later alternative with an equal key replaces the earlier one
            return;
        }
    }
    m_keyMap.emplace(h, CKeyEntry{std::move(key), alt});
}

void CZuTypeDiscrBySubval::EnterKey(const CZuDV* key, int32_t alt)
{
    EnterOwnedKey(ZuBorrowed(key), alt);
}

void CZuTypeDiscrBySubval::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal)
{
    if (!alt) return;
    if (ordinal) *ordinal = 0;

    // The bit offset, once: the minimum encoded sizes of the members before the first step.
    if (m_nBitOffset == -1) {
        int32_t offset = 0;
        const CZuDTDMembered* m = alt->AsMembered();
        if (m && m_path.GetSize() > 0) {
            const int32_t first = m->GetMbrIdxByName(m_path[0]);
            for (int32_t i = 0; i < first; ++i) {
                const CZuDTDField* f = m->GetMbr(i).pDTD ? m->GetMbr(i).pDTD->AsField() : nullptr;
                uint32_t lo = 0;
                uint32_t hi = 0;
                if (f) {
                    f->GetEncSizeRange(lo, hi);
                    offset += static_cast<int32_t>(lo);
                }
            }
        }
        m_nBitOffset = offset;
    }

    std::shared_ptr<CZuDV> key;
    const int32_t further = static_cast<int32_t>(m_furtherPaths.GetSize());
    if (further > 0) {
        auto arr = std::shared_ptr<CZuDV>(CZuDTDArray::Default()->CreateDV(0, nullptr, -1));
        auto* elems = static_cast<CZuDVArray*>(arr.get());
        elems->SetSize(further);
        int64_t number = 0;
        for (int32_t i = 0; i < further; ++i) {
            const CZuDV* found = nullptr;
            CZuDTD* last = nullptr;
            if (!WalkType(alt, m_furtherPaths[i], found, last)) return;
            if (!found) found = SinglePermittedVal(last);
            if (!found) return;
            elems->GetElement(i)->Assign(found);
            int64_t term = ZuRawNumber(found);
            if (i < m_bases.GetSize()) term -= m_bases[i];
            if (i < m_multipliers.GetSize()) term = ZuSaturatingMul(term, m_multipliers[i]);
            number = ZuSaturatingAdd(number, term);
        }
        key = std::move(arr);
        if (ordinal) *ordinal = number;
    } else {
        const CZuDV* found = nullptr;
        CZuDTD* last = nullptr;
        if (!WalkType(alt, m_path, found, last)) return;
        if (m_nNamedValsOption) {
            const CZuDTD* named = m_path.GetSize() > 0 ? last : alt;
            if (!named || named->GetNamedValCount() == 0) return;
            for (int32_t i = 1; i < named->GetNamedValCount(); ++i)
                EnterKey(named->GetNamedVal(i).GetVal(), idx);
            found = named->GetNamedVal(0).GetVal();
        } else if (!found && m_path.GetSize() > 0) {
            found = SinglePermittedVal(last);
        }
        if (found) {
            key = ZuBorrowed(found);
        } else if (m_path.GetSize() == 0) {
            key = std::shared_ptr<CZuDV>(alt->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
        } else {
            return;
        }
        if (ordinal) *ordinal = ZuRawNumber(key.get());
    }
    if (!m_pOwnerDTD) m_pOwnerDTD = alt;
    EnterOwnedKey(std::move(key), idx);
}

int32_t CZuTypeDiscrBySubval::LookUp(const CZuDV* key) const
{
    if (!key) return -1;
    auto range = m_keyMap.equal_range(ZuKeyHash(key));
    for (auto it = range.first; it != range.second; ++it)
        if (ZuKeyEqual(it->second.pKey.get(), key)) return it->second.nAlt;
    return -1;
}

CZuTypeDiscrBySubval::CFoundKey CZuTypeDiscrBySubval::KeyFromVal(CZuDV* val, CString* error) const
{
    const int32_t further = static_cast<int32_t>(m_furtherPaths.GetSize());
    CZuDVRef ref(val, 1);
    CFoundKey key;
    if (further == 0) {
        key.pKey = m_path.GetSize() > 0 ? ref.FindByPathReadOnly(m_path) : val;
        return key;
    }
    key.owned = CZuDTDArray::Default()->CreateDV(0, nullptr, -1);
    auto* elems = static_cast<CZuDVArray*>(key.owned.get());
    elems->SetSize(further);
    for (int32_t i = 0; i < further; ++i) {
        CZuDV* found = ref.FindByPathReadOnly(m_furtherPaths[i]);
        if (found) elems->GetElement(i)->Assign(found);
    }
    (void)error;
    key.pKey = key.owned.get();
    return key;
}

int32_t CZuTypeDiscrBySubval::Get(const CZuBitString& bits, CString* error)
{
    if (!m_pOwnerDTD) return -1;
    std::unique_ptr<CZuDV> val(m_pOwnerDTD->CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    CZuExceptions errors;
    m_pOwnerDTD->Decode(val.get(), bits, pos, &errors, 1);
    const CFoundKey key = KeyFromVal(val.get(), error);
    const int32_t alt = key.pKey ? LookUp(key.pKey) : -1;
    if (alt < 0 && error) {
        CString steps;
        if (m_furtherPaths.GetSize() == 0) {
            steps = ZuLastStep(m_path);
        } else {
            for (int64_t i = 0; i < m_furtherPaths.GetSize(); ++i) {
                if (i) steps += ", ";
                steps += ZuLastStep(m_furtherPaths[i]);
            }
        }
        *error = steps + " = " + ZuDisplayText(key.pKey);
    }
    return alt;
}

int64_t CZuTypeDiscrBySubval::GetOrdinalCount()
{
    if (m_nOrdinalCount >= 0) return m_nOrdinalCount;
    int64_t count = 0;
    if (m_pOwnerDTD) {
        const int32_t further = static_cast<int32_t>(m_furtherPaths.GetSize());
        if (further > 0) {
            int64_t sum = 0;
            for (int32_t i = 0; i < further; ++i) {
                const CZuDV* found = nullptr;
                CZuDTD* last = nullptr;
                const CZuDTDInteger* n =
                    WalkType(m_pOwnerDTD, m_furtherPaths[i], found, last) && last ? last->AsInteger() : nullptr;
                if (!n) continue;
                int64_t m = ZuUnsignedMax(n->GetBitWidth());
                if (i < m_bases.GetSize()) m -= m_bases[i];
                if (i < m_multipliers.GetSize()) m = ZuSaturatingMul(m, m_multipliers[i]);
                sum = ZuSaturatingAdd(sum, m);
            }
            count = ZuSaturatingAdd(sum, 1);
        } else {
            const CZuDV* found = nullptr;
            CZuDTD* last = nullptr;
            const CZuDTDInteger* n = WalkType(m_pOwnerDTD, m_path, found, last) && last ? last->AsInteger() : nullptr;
            if (n) count = ZuSaturatingAdd(ZuUnsignedMax(n->GetBitWidth()), 1);
        }
    }
    if (m_pOwnerDTD) m_nOrdinalCount = count; // known once the owner type is
    return count;
}

// The ordinal variant.

CZuTypeDiscrBySubvalOrdinal::CZuTypeDiscrBySubvalOrdinal(const CZuValPath& path, int32_t bitOffset,
                                                         const CArrayEx<CZuValPath>& furtherPaths, CZuDTD* ownerDTD)
    : CZuTypeDiscrBySubval(path, bitOffset, furtherPaths, CArrayEx<int64_t>(), ownerDTD, 0, CArrayEx<int64_t>())
{
}

void CZuTypeDiscrBySubvalOrdinal::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal)
{
    CZuTypeDiscrBySubval::AddAlternative(alt, idx, nullptr);
    if (ordinal) *ordinal = idx;
    if (m_nOrdinalCount < static_cast<int64_t>(idx) + 1) m_nOrdinalCount = static_cast<int64_t>(idx) + 1;
}

std::unique_ptr<CZuTypeDiscr> CZuTypeDiscrBySubvalOrdinal::Clone() const
{
    return std::make_unique<CZuTypeDiscrBySubvalOrdinal>(*this);
}
