// Sub-value discriminators: registering alternatives under the keys their types give, and
// finding the alternative of encoded data by the decoded discriminating sub-value.
#include "datatypes/discrimination/TypeDiscr.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/paths/RegExp.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/errors/ArchiveException.h"

#include <limits>
#include <typeinfo>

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

// Whether a descriptor or value is exactly of the built-in class (not a class of another layer,
// which may decode in its own way).
template <class T, class P> bool ZuIsExactlyOf(const P* p)
{
    return p && &typeid(*p) == &typeid(T);
}

// The widest key whose alternatives are answered for every bit pattern in advance.
constexpr int32_t kZuMaxKeyBitsRead = 12;

// A member read from its own bits alone at a fixed place: mandatory, without a presence
// condition, no size holder, no table or relation that could rewrite values after it decoded,
// most significant bit first; a plain integer (or Boolean) whose value is the plain class's.
// Its width, or 0 when it is not such a member.
int32_t ZuPlainFieldWidth(const CZuDTDMembered* owner, int32_t idx, CZuDVStructured* scratch, bool key)
{
    const CZuDTDMembered::CMbr& m = owner->GetMbr(idx);
    if (m.nKind != ZU_MBR_MANDATORY || !m.pDTD) return 0;
    if (const CZuMbrAttrs* a = m.pAttrs.get(); a && (a->pCond || a->pSizeDep || a->nSizeHolder >= 0)) return 0;
    for (int32_t j = 0; j < owner->GetMbrCount(); ++j)
        if (const CZuMbrAttrs* a = owner->GetMbr(j).pAttrs.get(); a && a->nSizeHolder == idx) return 0;
    const CZuDTD* dtd = m.pDTD;
    if (dtd->GetLastTableDC() || dtd->GetLastCompRelDC() || dtd->GetOrderCode() != 0) return 0;
    const CZuDV* made = scratch->GetOrCreateSubVal(idx, 0);
    if (ZuIsExactlyOf<CZuDTDInteger>(dtd) && ZuIsExactlyOf<CZuDVInteger>(made)) return dtd->AsInteger()->GetBitWidth();
    if (!key && ZuIsExactlyOf<CZuDTDBoolean>(dtd) && ZuIsExactlyOf<CZuDVBoolean>(made)) return 1;
    return 0;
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
    DropKeyPlan();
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
    const int32_t alt = GetByKeyBits(bits);
    return alt >= 0 ? alt : GetByFullDecode(bits, error);
}

int32_t CZuTypeDiscrBySubval::GetByFullDecode(const CZuBitString& bits, CString* error)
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

// The owner type's decode reads the members of a built-in structure one after the other; the
// members before the key (at each structure on the way) are plain fixed-width fields, so the key
// field always starts at the same bit and its value comes from its own bits alone. The decode
// entry answers every data fault of those members in its list (nothing is thrown past it), and
// nothing decoded after the key writes the key again: whatever follows, the key is the one read
// here. Each bit pattern's alternative is the full decode's own answer on a string that ends
// with the key.
std::unique_ptr<CZuTypeDiscrBySubval::CKeyPlan> CZuTypeDiscrBySubval::MakeKeyPlan()
{
    if (!m_pOwnerDTD || m_furtherPaths.GetSize() > 0 || m_path.GetSize() == 0) return nullptr;
    auto plan = std::make_unique<CKeyPlan>();
    std::unique_ptr<CZuDV> root(m_pOwnerDTD->CreateDV(0, nullptr, -1));
    CZuDV* curVal = root.get();
    const CZuDTD* cur = m_pOwnerDTD;
    for (int64_t s = 0; s < m_path.GetSize(); ++s) {
        const CString& step = m_path[s];
        if (ZuIsPatternStep(step)) return nullptr;
        if (!ZuIsExactlyOf<CZuDTDStruct>(cur) || !ZuIsExactlyOf<CZuDVStruct>(curVal)) return nullptr;
        if (cur->GetLastTableDC() || cur->GetLastCompRelDC()) return nullptr;
        const CZuDTDMembered* m = cur->AsMembered();
        auto* sv = static_cast<CZuDVStructured*>(curVal);
        const int32_t idx = m ? m->GetMbrIdxByName(step) : -1;
        if (idx < 0) return nullptr;
        plan->shapes.emplace_back(cur, m->GetMbrCount());
        ++plan->nLevels;
        for (int32_t i = 0; i < idx; ++i) {
            const int32_t w = ZuPlainFieldWidth(m, i, sv, false);
            if (w <= 0) return nullptr;
            plan->nOffset += w;
        }
        if (s + 1 == m_path.GetSize()) {
            plan->nWidth = ZuPlainFieldWidth(m, idx, sv, true);
            if (plan->nWidth <= 0 || plan->nWidth > kZuMaxKeyBitsRead) return nullptr;
        } else {
            const CZuDTDMembered::CMbr& mbr = m->GetMbr(idx);
            if (mbr.nKind != ZU_MBR_MANDATORY || (mbr.pAttrs && mbr.pAttrs->pCond)) return nullptr;
            curVal = sv->GetOrCreateSubVal(idx, 0);
            cur = mbr.pDTD;
            if (!curVal) return nullptr;
        }
    }
    // Every bit pattern of the key, answered by the full decode.
    const uint32_t patterns = 1u << plan->nWidth;
    plan->alts.resize(patterns, -1);
    try {
        for (uint32_t v = 0; v < patterns; ++v) {
            CZuBitString bits;
            bits.SetBitLength(static_cast<UINT>(plan->nOffset + plan->nWidth));
            bits.SetBits(static_cast<UINT>(plan->nOffset), v, static_cast<UINT>(plan->nWidth), 0);
            plan->alts[v] = GetByFullDecode(bits, nullptr);
        }
    } catch (const CException&) {
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return plan;
}

const CZuTypeDiscrBySubval::CKeyPlan* CZuTypeDiscrBySubval::KeyPlan()
{
    if (m_nKeyPlanState.load(std::memory_order_acquire) == 1) return m_pKeyPlan.get();
    // The plan's own full decodes need room below the nesting limit.
    if (CZuDecodeDepthGuard::Depth() > kZuMaxDecodeDepth / 2) return nullptr;
    std::lock_guard<std::mutex> lock(m_keyPlanLock);
    if (m_nKeyPlanState.load(std::memory_order_relaxed) == 0) {
        m_pKeyPlan = MakeKeyPlan();
        m_nKeyPlanState.store(1, std::memory_order_release);
    }
    return m_pKeyPlan.get();
}

void CZuTypeDiscrBySubval::DropKeyPlan()
{
    std::lock_guard<std::mutex> lock(m_keyPlanLock);
    m_pKeyPlan.reset();
    m_nKeyPlanState.store(0, std::memory_order_release);
}

int32_t CZuTypeDiscrBySubval::GetByKeyBits(const CZuBitString& bits)
{
    const CKeyPlan* plan = KeyPlan();
    if (!plan) return -2;
    // A type that gained members after the plan was made is decoded in full.
    for (const auto& [dtd, count] : plan->shapes)
        if (dtd->AsMembered()->GetMbrCount() != count) return -2;
    // Too few bits (the full decode's key is then missing or cut) or too deep a nesting (the
    // full decode would stop before the key): the full decode answers.
    if (CZuDecodeDepthGuard::Depth() + plan->nLevels + 1 >= kZuMaxDecodeDepth) return -2;
    const uint64_t end = static_cast<uint64_t>(plan->nOffset) + static_cast<uint64_t>(plan->nWidth);
    if (bits.GetLengthInBits() < end) return -2;
    const auto raw =
        static_cast<uint32_t>(bits.GetBits(static_cast<UINT>(plan->nOffset), static_cast<UINT>(plan->nWidth), 0));
    const int32_t alt = plan->alts[raw];
    return alt >= 0 ? alt : -2;
}

bool CZuTypeDiscrBySubval::HasKeyBitsRead(int32_t* offset, int32_t* width)
{
    const CKeyPlan* plan = m_pOwnerDTD ? KeyPlan() : nullptr;
    if (plan && offset) *offset = plan->nOffset;
    if (plan && width) *width = plan->nWidth;
    return plan != nullptr;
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
