// The built-in value kinds: constructors, raw access of the scalars, and the sub-value places of
// arrays and membered values.
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/DVRelease.h"
#include "datatypes/model/ValueCasts.h"

#include "foundation/bits/BitOctStrException.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

bool ZuWantsSample(DWORD creationFlags)
{
    return (creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE);
}

} // namespace

// Integer.

// What SetVal does to a new value without a parent (no cached encoding, no table to follow up to
// a root that is the value itself): the number is stored and the value marked changed.
CZuDVInteger::CZuDVInteger(int32_t number, CZuDTDInteger* dtd)
    : CZuDV(0, nullptr, -1), m_pDTD(dtd ? dtd : CZuDTDInteger::Default())
{
    SetKind(ZuDVKind::integer);
    SetTypeDTD(m_pDTD);
    StorePlainVal(number);
    m_dwFlags |= ZU_DV_CHANGED;
}

CZuDVInteger::CZuDVInteger(int64_t number, CZuDTDInteger* dtd)
    : CZuDV(0, nullptr, -1), m_pDTD(dtd ? dtd : CZuDTDInteger::Default())
{
    SetKind(ZuDVKind::integer);
    SetTypeDTD(m_pDTD);
    StorePlainVal(number);
    m_dwFlags |= ZU_DV_CHANGED;
}

void CZuDVInteger::FillSampleFor(DWORD creationFlags)
{
    if (!ZuFillSampleByLayer(this, creationFlags)) FillSample();
}

// The non-random sample: the first named value of an integer confined to its named values, else
// 0. Bounds of constraint sets and random samples are supplied by the sample layer.
void CZuDVInteger::FillSample()
{
    int64_t n = 0;
    if (m_pDTD->IsConfinedToNamed() && m_pDTD->GetNamedValCount() > 0)
        n = static_cast<const CZuDVInteger*>(m_pDTD->GetNamedVal(0).GetVal())->GetVal();
    DoSetVal(n);
}

void CZuDVInteger::DoSetVal(int64_t number)
{
    StorePlainVal(number);
}

void CZuDVInteger::ThrowUndefined() const
{
    throw CZuExceptionDV(this, ZU_ERR_UNDEFINED_VALUE);
}

BOOL CZuDVInteger::IsEqualTo(const CZuDV* other, DWORD eqFlags) const
{
    const auto* o = ZuAsIntegerDV(other);
    if (!o) return FALSE;
    auto read = [](const CZuDVInteger* v, bool swallow, bool& undefined) -> int64_t {
        undefined = false;
        if (v->IsUndefined()) {
            undefined = true;
            return 0;
        }
        try {
            return v->DoGetVal();
        } catch (const CZuExceptionDV& e) {
            if (!swallow || e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
            undefined = true;
            return 0;
        }
    };
    bool ua = false;
    bool ub = false;
    const int64_t a = read(this, (eqFlags & 0x1) != 0, ua);
    const int64_t b = read(o, (eqFlags & 0x2) != 0, ub);
    if (ua || ub) return ua && ub;
    return a == b;
}

CZuDVIntegerField::CZuDVIntegerField(CZuDTDInteger* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx,
                                     CZuBitString* storage, int32_t bitOffset)
    : CZuDVField(storage, bitOffset), CZuDVInteger(dtd, creationFlags & ~ZU_DV_SAMPLE, parent, idx)
{
    SetKind(ZuDVKind::integerField);
    m_dwFlags |= creationFlags & 0xFFFF & ~ZU_DV_NOT_STORED;
}

// The number lives in the container's bits: the field's width in the descriptor's bit order.
void CZuDVIntegerField::DoSetVal(int64_t number)
{
    const int32_t w = m_pDTD->GetBitWidth();
    const uint64_t mask = w >= 64 ? ~0ull : ((1ull << w) - 1);
    m_pStorage->SetBits(static_cast<UINT>(m_nBitOffset), static_cast<uint64_t>(number) & mask, static_cast<UINT>(w),
                        static_cast<int>(m_pDTD->GetOrderCode()));
}

namespace {
// Bits that the container lacks read as an undefined value.
[[noreturn]] void ZuThrowFieldUndefined(const CZuDV* field, const CExceptionEx& e)
{
    if (e.GetCode() != CZuExceptionBitOctStr::insufficientBits &&
        e.GetCode() != CZuExceptionBitOctStr::insufficientOctets)
        throw;
    throw CZuExceptionDV(field, ZU_ERR_UNDEFINED_VALUE);
}
} // namespace

// Read back in bit order 1 (least significant first) or else most significant first.
int64_t CZuDVIntegerField::DoGetVal() const
{
    const int32_t w = m_pDTD->GetBitWidth();
    const int order = m_pDTD->GetOrderCode() == 1 ? 1 : 0;
    try {
        uint64_t raw = m_pStorage->GetBits(static_cast<UINT>(m_nBitOffset), static_cast<UINT>(w), order);
        if (!m_pDTD->IsUnsigned() && w < 64 && (raw >> (w - 1)) & 1) raw |= ~0ull << w; // sign-extended
        return static_cast<int64_t>(raw);
    } catch (const CExceptionEx& e) {
        ZuThrowFieldUndefined(this, e);
    }
}

// Size members: the size of the first governed member that is present and sized.
int64_t CZuDVSize::DoGetVal() const
{
    DropEncCache();
    const auto* parent = ZuAsStructuredDV(m_pParent);
    const CZuDTDMembered::CMbr* self = GetMbrRecord();
    if (!parent || !self) return 0;
    const int32_t me = GetIdxInParent();
    const CZuDTDMembered* dtd = parent->GetMemberedDTD();
    for (int32_t l : self->GetAttrs().linked) {
        if (l < 0 || l >= dtd->GetMbrCount() || dtd->GetMbr(l).GetAttrs().nSizeHolder != me) continue;
        const auto* sized = ZuAsSizedDV(parent->GetSubVal(l));
        if (!sized) continue;
        const uint32_t size = static_cast<uint32_t>(sized->GetSize());
        const CZuDTDMembered::CSizeDep* dep = dtd->GetMbr(l).GetAttrs().pSizeDep;
        return dep ? dep->SizeToVal(size) : size;
    }
    return 0;
}

void CZuDVSize::DoSetVal(int64_t number)
{
    SizeGovernedMbrs(number, GetMbrRecord());
}

void CZuDVSize::SizeGovernedMbrs(int64_t number, const CZuDTDMembered::CMbr* self)
{
    auto* parent = ZuAsStructuredDV(m_pParent);
    if (!parent || !self) return;
    const int32_t me = GetIdxInParent();
    const CZuDTDMembered* dtd = parent->GetMemberedDTD();
    for (int32_t l : self->GetAttrs().linked) {
        if (l < 0 || l >= dtd->GetMbrCount() || dtd->GetMbr(l).GetAttrs().nSizeHolder != me) continue;
        auto* sized = ZuAsSizedDV(parent->GetSubVal(l));
        if (!sized) continue;
        const CZuDTDMembered::CSizeDep* dep = dtd->GetMbr(l).GetAttrs().pSizeDep;
        const int64_t size = dep ? dep->ValToSize(static_cast<uint32_t>(number)) : number;
        if (size < 0 || size > INT32_MAX) AfxThrowInvalidArgException();
        sized->SetSize(static_cast<int32_t>(size));
    }
}

// Real.

CZuDVReal::CZuDVReal(CZuDTDReal* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDReal::Default())
{
    SetKind(ZuDVKind::real);
    SetTypeDTD(m_pDTD);
    if (ZuWantsSample(creationFlags) && !ZuFillSampleByLayer(this, creationFlags))
        DoSetVal((creationFlags & ZU_DV_RANDOM) ? static_cast<double>(ZuRand() / 10) / 10000.0 : 0.0);
}

// The shortest text that reads back to the same double ("1.5", "2", "1e-07").
void CZuDVReal::DoSetVal(double number)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, number);
    m_strVal = CString(std::string(buf, r.ptr).c_str());
}

double CZuDVReal::DoGetVal() const
{
    if (m_strVal.IsEmpty()) throw CZuExceptionDV(this, ZU_ERR_UNDEFINED_VALUE);
    const char* s = m_strVal;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(s, &end);
    if (*end != '\0' || errno == ERANGE) ZuTrace("WARNING: DVReal::DoGetVal(), invalid value '%s'", s);
    return d;
}

void CZuDVReal::SetVal(double number)
{
    BOOL deep = TRUE;
    if (!m_strVal.IsEmpty()) {
        const double cur = DoGetVal();
        if (cur == number) deep = FALSE;
    }
    DoSetVal(number);
    if (!IsSuspended())
        MarkChanged(deep);
    else if (deep)
        DropEncCachesToRoot();
}

void CZuDVReal::SetText(const CString& text)
{
    m_strVal = text;
    DropEncCachesToRoot();
}

BOOL CZuDVReal::IsEqualTo(const CZuDV* other, DWORD) const
{
    const auto* o = ZuAsRealDV(other);
    if (!o) return FALSE;
    if (IsUndefined() || o->IsUndefined()) return IsUndefined() && o->IsUndefined();
    return DoGetVal() == o->DoGetVal();
}

// Boolean.

CZuDVBoolean::CZuDVBoolean(BOOL value) : CZuDV(0, nullptr, -1), m_pDTD(CZuDTDBoolean::Default())
{
    SetKind(ZuDVKind::boolean);
    SetTypeDTD(m_pDTD);
    SetVal(value);
}

CZuDVBoolean::CZuDVBoolean(CZuDTDBoolean* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDBoolean::Default())
{
    SetKind(ZuDVKind::boolean);
    SetTypeDTD(m_pDTD);
    if (ZuWantsSample(creationFlags) && !ZuFillSampleByLayer(this, creationFlags))
        DoSetVal((creationFlags & ZU_DV_RANDOM) ? (ZuRand() & 1) : 0);
}

void CZuDVBoolean::DoSetVal(int64_t value)
{
    m_bVal = value ? 1 : 0;
    m_dwFlags |= ZU_DV_DEFINED;
}

int64_t CZuDVBoolean::DoGetVal() const
{
    if (!(m_dwFlags & ZU_DV_DEFINED)) throw CZuExceptionDV(this, ZU_ERR_UNDEFINED_VALUE);
    return m_bVal;
}

void CZuDVBoolean::SetVal(int64_t value)
{
    const BOOL deep = !((m_dwFlags & ZU_DV_DEFINED) && DoGetVal() == (value ? 1 : 0));
    DoSetVal(value);
    if (!IsSuspended())
        MarkChanged(deep);
    else if (deep)
        DropEncCachesToRoot();
}

BOOL CZuDVBoolean::IsEqualTo(const CZuDV* other, DWORD eqFlags) const
{
    const auto* o = ZuAsBooleanDV(other);
    if (!o) return FALSE;
    try {
        return DoGetVal() == o->DoGetVal();
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        const bool mine = e.GetVal() == this;
        if ((mine && (eqFlags & 0x1)) || (!mine && (eqFlags & 0x2))) return FALSE;
        throw;
    }
}

CZuDVBooleanField::CZuDVBooleanField(CZuDTDBoolean* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx,
                                     CZuBitString* storage, int32_t bitOffset)
    : CZuDVField(storage, bitOffset), CZuDVBoolean(dtd, creationFlags & ~ZU_DV_SAMPLE, parent, idx)
{
    SetKind(ZuDVKind::booleanField);
    m_dwFlags |= creationFlags & 0xFFFF & ~ZU_DV_NOT_STORED;
}

// One bit, normal order, at the field's place in the container.
void CZuDVBooleanField::DoSetVal(int64_t value)
{
    m_pStorage->SetBits(static_cast<UINT>(m_nBitOffset), value ? 1 : 0, 1, 0);
}

int64_t CZuDVBooleanField::DoGetVal() const
{
    try {
        return static_cast<int64_t>(m_pStorage->GetBits(static_cast<UINT>(m_nBitOffset), 1, 0));
    } catch (const CExceptionEx& e) {
        ZuThrowFieldUndefined(this, e);
    }
}

// Integer setters with change marking.

void CZuDVInteger::SetVal(int64_t number)
{
    const BOOL deep = !(!IsUndefined() && DoGetVal() == number);
    DoSetVal(number);
    if (!IsSuspended())
        MarkChanged(deep);
    else if (deep)
        DropEncCachesToRoot();
}

void CZuDVInteger::SetValAlways(int64_t number)
{
    DoSetVal(number);
    if (!IsSuspended())
        MarkChanged(1);
    else
        DropEncCachesToRoot();
}

// Object identifier.

CZuDVObjId::CZuDVObjId(CZuDTDObjId* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDObjId::Default())
{
    SetKind(ZuDVKind::objId);
    SetTypeDTD(m_pDTD);
    ZuFillSampleByLayer(this, creationFlags);
}

void CZuDVObjId::SetSize(int32_t size)
{
    if (size < 0) AfxThrowInvalidArgException();
    ZuCheckHugeDV(this, size, 0x10000, nullptr);
    m_components.resize(static_cast<size_t>(size));
    MarkChanged(1);
}

BOOL CZuDVObjId::IsEqualTo(const CZuDV* other, DWORD) const
{
    const auto* o = ZuAsObjIdDV(other);
    if (!o || o->m_components.size() != m_components.size()) return FALSE;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].nArc != o->m_components[i].nArc) return FALSE;
    return TRUE;
}

// Empty, generic VARIANT, any.

CZuDVEmpty::CZuDVEmpty() : CZuDV(0, nullptr, -1), m_pDTD(CZuDTDEmpty::Default())
{
    SetKind(ZuDVKind::empty);
    SetTypeDTD(m_pDTD);
}

CZuDVEmpty::CZuDVEmpty(CZuDTDEmpty* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDEmpty::Default())
{
    SetKind(ZuDVKind::empty);
    SetTypeDTD(m_pDTD);
}

CZuDVFreeVariant::CZuDVFreeVariant(CZuDTDFreeVariant* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDFreeVariant::Default())
{
    SetKind(ZuDVKind::freeVariant);
    SetTypeDTD(m_pDTD);
    VariantInit(&m_var);
}

CZuDVFreeVariant::~CZuDVFreeVariant()
{
    VariantClear(&m_var);
}

void CZuDVFreeVariant::SetVariant(const VARIANT& var)
{
    VariantCopy(&m_var, &var);
    MarkChanged(1);
}

CZuDVAny::CZuDVAny(CZuDTDAny* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDAny::Default())
{
    SetKind(ZuDVKind::any);
    SetTypeDTD(m_pDTD);
    if (ZuWantsSample(creationFlags) && !ZuFillSampleByLayer(this, creationFlags)) {
        CZuDTD* octets = CZuDTDOctetStr::Default();
        SetContained(octets->CreateDV(creationFlags & ZU_DV_CHILD_FLAGS, this, m_pDTD->GetRegisteredIdx(octets)));
    }
}

void CZuDVAny::SetContained(std::unique_ptr<CZuDV> val)
{
    if (val && val->GetParent() != this) val->SetParent(this, m_pDTD->GetRegisteredIdx(val->GetDTD()));
    m_pContained = std::move(val);
    MarkChanged(1);
}

// Array.

CZuDVArray::CZuDVArray(CZuDTDArray* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd)
{
    SetKind(ZuDVKind::array);
    SetTypeDTD(m_pDTD);
    if (!ZuWantsSample(creationFlags) || ZuFillSampleByLayer(this, creationFlags)) return;
    // The smallest size that the last constraint set's size part permits.
    int32_t n = 0;
    if (m_pDTD->GetSetCount() > 0) {
        const CZuDCInteger& sizes = m_pDTD->GetSetAt(m_pDTD->GetSetCount() - 1)->GetPart1().GetSizeDC();
        bool any = false;
        int64_t best = 0;
        for (int32_t i = 0; i < sizes.GetValCount(); ++i) {
            const int64_t v = static_cast<CZuDVInteger*>(sizes.GetValAt(i))->GetVal();
            if (!any || v < best) best = v;
            any = true;
        }
        for (int32_t i = 0; i < sizes.GetRangeCount(); ++i) {
            const CZuRangeInt& r = sizes.GetRangeAt(i);
            const int64_t v = r.HasMin() ? r.min + ((r.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0) : 0;
            if (!any || v < best) best = v;
            any = true;
        }
        n = static_cast<int32_t>(best < 0 ? 0 : best);
    }
    // No elements at all below more than ten array ancestors.
    int32_t arrays = 0;
    for (CZuDV* p = parent; p; p = p->GetParent())
        if (p->GetDTD()->AsArray()) ++arrays;
    if (arrays > 10) n = 0;
    m_elements.SetSize(0, 32);
    Resize(n, creationFlags & ZU_DV_CHILD_FLAGS);
}

// The elements go in index order, each the way ZuDeleteOwnedDV deletes it; the list then frees
// its buffer without another walk over the emptied slots.
CZuDVArray::~CZuDVArray()
{
    CZuPooledBlockChain plain = ZuPlainDVChain();
    for (std::unique_ptr<CZuDV>& slot : m_elements)
        ZuDeleteOwnedDV(slot, plain);
    plain.GiveBack();
    m_elements.FreeEmptied();
}

void CZuDVArray::Resize(int32_t size, DWORD creationFlags)
{
    if (size < 0) AfxThrowInvalidArgException();
    const int32_t old = GetSize();
    if (size > old)
        ZuCheckHugeDV(this, size, 4096,
                      m_pDTD->GetSetCount() > 0 ? &m_pDTD->GetSetAt(m_pDTD->GetSetCount() - 1)->GetPart1() : nullptr);
    m_elements.SetSize(size);
    for (int32_t i = old; i < size; ++i)
        m_elements[i] = m_pDTD->GetElementDTD()->CreateDV(creationFlags, this, i);
}

void CZuDVArray::SetSize(int32_t size)
{
    Resize(size, GetChildFlags());
    MarkChanged(1);
}

CString CZuDVArray::GetPseudoSubValName(int32_t idx) const
{
    if (idx >= 0) return ZuFormat("%d", idx);
    return CZuDV::GetPseudoSubValName(idx);
}
