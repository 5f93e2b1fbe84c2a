// The value base: construction, place in the tree, pseudo sub-values, encoding positions and
// caches, the base forms of the sub-value operations, and the value exceptions.
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"

#include "foundation/errors/ErrorMessages.h"

#include <algorithm>
#include <cstdarg>
#include <exception>

IMPLEMENT_DYNAMIC(CZuExceptionDV, CExceptionEx)
IMPLEMENT_DYNAMIC(CZuExceptionConstraintViolation, CZuExceptionDV)

void ZuThrowDispError(HRESULT hr)
{
    AfxThrowOleException(hr);
}

CZuDV* CZuDV::GetRoot() const
{
    CZuDV* v = m_pParent;
    if (!v) return const_cast<CZuDV*>(this); // the root answers itself
    while (v->m_pParent)
        v = v->m_pParent;
    return v;
}

namespace {
// Out of line, so that storing a packed position (the common case) stays a short leaf path.
[[gnu::noinline]] void ZuAssignFullEncPos(CZuDV::EncPos& dst, const CZuDV::EncPos& src)
{
    dst = src;
}
// The same into a record made first when the value keeps none.
[[gnu::noinline]] void ZuStoreFullEncPos(std::unique_ptr<CZuDV::EncPos>& kept, const CZuDV::EncPos& src)
{
    if (!kept) kept = std::make_unique<CZuDV::EncPos>();
    ZuAssignFullEncPos(*kept, src);
}
} // namespace

void CZuDV::SetEncPos(const EncPos& pos)
{
    StoreEncPos(pos);
}

// Positions that fit the packed word are kept there; anything else in a full record.
void CZuDV::StoreEncPos(const EncPos& pos) const
{
    const bool packable = !m_pEncPos && pos.valuePos.kind == 3 && pos.tagPos.empty() && pos.lenPos.empty() &&
                          pos.extraOffset == -1 && pos.valuePos.first >= -1 && pos.valuePos.first <= 0xFFFE &&
                          pos.valuePos.last >= -1 && pos.valuePos.last <= 0xFFFE;
    if (packable) {
        // A bound of -1 keeps its low 16 bits, 0xFFFF: the packed code for none.
        const uint32_t lo = static_cast<uint32_t>(pos.valuePos.first) & 0xFFFFu;
        const uint32_t hi = static_cast<uint32_t>(pos.valuePos.last) & 0xFFFFu;
        m_dwPackedEncPos = lo | (hi << 16);
        return;
    }
    ZuStoreFullEncPos(m_pEncPos, pos);
}

CZuDV::EncPos CZuDV::GetEncPos() const
{
    if (m_pEncPos) return *m_pEncPos;
    const uint32_t lo = m_dwPackedEncPos & 0xFFFF;
    const uint32_t hi = m_dwPackedEncPos >> 16;
    return EncPos(lo == 0xFFFF ? -1 : static_cast<int32_t>(lo), hi == 0xFFFF ? -1 : static_cast<int32_t>(hi));
}

// Packed positions (both bounds -1 are stored as 0xFFFF each) are answered inline.
BOOL CZuDV::HasFullEncPos() const
{
    const EncPos& p = *m_pEncPos;
    return p.valuePos.first != -1 || p.valuePos.last != -1 || !p.tagPos.empty();
}

void CZuDV::SetEncCache(std::unique_ptr<CEncCache> cache) const
{
    // While a marking decoding runs, the values it decodes are half made: nothing is kept (see
    // CZuMarkedDecodeScope).
    if (CZuMarkedDecodeScope::AnyRunning()) cache.reset();
    m_pEncCache = std::move(cache);
    m_nEncCount = 0;
}

void CZuDV::SetEncCount(uint32_t n) const
{
    m_pEncCache.reset();
    m_nEncCount = static_cast<uint16_t>(n > kEncCountMax ? kEncCountMax : n);
}

namespace {
// The rest of the walk of DropEncCachesToRoot from v on, once it meets a value that holds a cache
// object: out of line, so that the walk over values without one makes no call.
[[gnu::noinline]] void ZuDropEncCachesFrom(const CZuDV* v, const CZuDV* stop)
{
    v->DropEncCache();
    if (v == stop) return;
    for (v = v->GetParent(); v && v != stop; v = v->GetParent())
        v->DropEncCache();
}
} // namespace

// The walk ends below the value of the innermost marking decoding (see CZuMarkedDecodeScope):
// that value and its ancestors hold no cached encoding while it runs, and each of them drops its
// own again when its decoding marks it at the end.
void CZuDV::DropEncCachesToRoot() const
{
    const CZuDV* stop = CZuMarkedDecodeScope::Innermost();
    const CZuDV* v = this;
    for (;;) {
        if (v->m_pEncCache) [[unlikely]]
            return ZuDropEncCachesFrom(v, stop);
        v->m_nEncCount = 0;
        if (v == stop) return; // only this value itself can be the stop here
        v = v->m_pParent;
        if (!v || v == stop) return;
    }
}

void CZuDV::SetPseudoSubVal(int32_t code, std::unique_ptr<CZuDV> val)
{
    if (code > ZU_IDX_RAW_DATA || code < ZU_IDX_STRAY_PAST_END) AfxThrowInvalidArgException();
    if (!m_pPseudo) {
        if (!val) return;
        m_pPseudo = std::make_unique<CPseudoSubVals>();
    }
    if (val) val->SetParent(this, code);
    m_pPseudo->places[ZU_IDX_RAW_DATA - code] = std::move(val);
}

const CZuDTDMembered::CMbr* CZuDV::GetMbrRecord() const
{
    const int32_t idx = GetIdxInParent();
    if (!m_pParent || idx < 0) return nullptr;
    const CZuDTDMembered* m = m_pParent->GetDTD()->AsMembered();
    if (!m || !m->AsStructured() || idx >= m->GetMbrCount()) return nullptr;
    return &m->GetMbr(idx);
}

CString CZuDV::GetPseudoSubValName(int32_t idx) const
{
    switch (idx) {
    case ZU_IDX_RAW_DATA: return "[raw data]";
    case ZU_IDX_STRAY: return "[trailing stray data]";
    case ZU_IDX_STRAY_PAST_END: return "[trailing stray data past PDU end]";
    default: return CString();
    }
}

BOOL CZuDV::IsPrimitive() const
{
    return HoldsRawData() ? FALSE : GetDTD()->IsPrimitive();
}

DWORD CZuDV::IsAutoCalc() const
{
    const CZuDTDMembered::CMbr* m = HoldsRawData() ? nullptr : GetMbrRecord();
    return m ? (m->GetAttrs().dwAttrs & ZU_MBR_AUTOCALC) : 0;
}

DWORD CZuDV::IsMbrAttr20Set() const
{
    const CZuDTDMembered::CMbr* m = HoldsRawData() ? nullptr : GetMbrRecord();
    return m ? (m->GetAttrs().dwAttrs & ZU_MBR_ATTR20) : 0;
}

DWORD CZuDV::IsMbrAttr10Set() const
{
    const CZuDTDMembered::CMbr* m = HoldsRawData() ? nullptr : GetMbrRecord();
    return m ? (m->GetAttrs().dwAttrs & ZU_MBR_ATTR10) : 0;
}

// Change guard.

void CZuChangeGuard::Suspend()
{
    m_pVal->AddFlags(ZU_DV_SUSPENDED);
    // Only a guard that marks at its end needs to know whether it ends during unwinding.
    if (m_nMarkAtEnd) m_nUncaught = std::uncaught_exceptions();
}

void CZuChangeGuard::End()
{
    m_pVal->ClearFlags(ZU_DV_SUSPENDED);
    if (!m_nMarkAtEnd) return;
    try {
        m_pVal->MarkChanged(1);
    } catch (...) {
        // While an error unwinds the scope, a failed marking is swallowed: the stale
        // encodings still go. Otherwise the marking error goes to the caller.
        if (std::uncaught_exceptions() > m_nUncaught) {
            m_pVal->DropEncCachesToRoot();
            return;
        }
        throw;
    }
}

// Value exceptions.

void CZuExceptionDV::SetVal(const CZuDV* val)
{
    m_pVal = val;
    if (val) RecordPath(val);
}

void CZuExceptionDV::RecordPath(const CZuDV* val)
{
    std::vector<CString> names;
    int32_t idx = -1;
    for (const CZuDV* v = val; v; v = v->GetParent(&idx)) {
        const CZuDV* parent = v->GetParent(&idx);
        if (!parent) break;
        names.push_back(parent->GetPseudoSubValName(idx));
    }
    CArrayEx<CString>& path = GetPath();
    path.RemoveAll();
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path.Add(*it);
}

CZuExceptionConstraintViolation::CZuExceptionConstraintViolation(const CZuDV* val, const char* text, int32_t weak)
    : CZuExceptionDV(val, ZU_ERR_CONSTRAINT_VIOLATION, text), m_nWeak(weak)
{
}

bool CZuDV::IsPropertyDispID(DISPID dispId)
{
    if (ZuAsSizedDV(this) && dispId >= 2 && dispId <= 5) return false;
    return true;
}

// Large values.

namespace {
ZuAreHugeDVsAllowedFn g_pfnHugeDVsAllowed = nullptr;
} // namespace

void ZuSetAreHugeDVsAllowedHook(ZuAreHugeDVsAllowedFn fn)
{
    g_pfnHugeDVsAllowed = fn;
}

BOOL ZuGetSizeBounds(const CZuDCSize& size, int64_t& lo, int64_t& hi)
{
    const CZuDCInteger& dc = size.GetSizeDC();
    bool any = false;
    auto take = [&](int64_t a, int64_t b) {
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    };
    for (int32_t i = 0; i < dc.GetValCount(); ++i) {
        const auto* v = static_cast<const CZuDVInteger*>(dc.GetValAt(i));
        take(v->GetVal(), v->GetVal());
    }
    for (int32_t i = 0; i < dc.GetRangeCount(); ++i) {
        const CZuRangeInt& r = dc.GetRangeAt(i);
        const int64_t a = r.HasMin() ? r.min + ((r.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0) : 0;
        const int64_t b = r.HasMax() ? r.max - ((r.kind & ZU_RANGE_MAX_EXCL) ? 1 : 0) : INT32_MAX;
        take(a, b);
    }
    if (!any) {
        lo = 0;
        hi = INT32_MAX;
    }
    return any;
}

void ZuCheckHugeDV(const CZuDV* val, int64_t newSize, int64_t limit, const CZuDCSize* sizeDC)
{
    if (newSize <= limit) return;
    if (g_pfnHugeDVsAllowed && g_pfnHugeDVsAllowed(val, newSize)) return;
    int64_t lo = 0;
    int64_t hi = limit;
    if (sizeDC && ZuGetSizeBounds(*sizeDC, lo, hi) && hi >= newSize) return;
    if (!sizeDC || !ZuGetSizeBounds(*sizeDC, lo, hi)) hi = limit;
    throw CZuExceptionDV(val, ZU_ERR_TOO_BIG_SIZE, static_cast<int32_t>(newSize), static_cast<int32_t>(hi));
}

void CZuDV::SetFromVariant(const VARIANT& var)
{
    if (m_dwFlags & ZU_DV_READONLY) throw CZuExceptionDV(this, ZU_ERR_READ_ONLY);
    SetPseudoSubVal(ZU_IDX_RAW_DATA, nullptr);
    VARIANT view;
    const VARIANT* v = ZuVariantDeref(&var, view);
    if (v->vt == VT_DISPATCH && v->pdispVal) {
        if (auto* val = dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(v->pdispVal))) {
            Assign(val);
            return;
        }
        if (!IsVariantHolder()) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    }
    FromVariant(*v);
}
