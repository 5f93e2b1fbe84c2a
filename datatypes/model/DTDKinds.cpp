// The built-in descriptor kinds: constructors, shared defaults, casts, names, compatibility,
// descriptions, clones and encoded-size ranges.
#include "datatypes/model/DVKinds.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <vector>

namespace {

template <class T> std::unique_ptr<T> ZuCloneDTD(const T* src, BOOL deep)
{
    auto copy = std::make_unique<T>(*src);
    if (deep) {
        // While the member descriptors are cloned, a reference back to this descriptor (a
        // recursive definition) is pointed at the copy instead of being cloned again.
        CZuDTD::CCloneScope scope(src, copy.get());
        CZuDTD::CloneSubDTDs(copy.get());
    }
    return copy;
}

} // namespace

// Integer.

CZuDTDInteger::CZuDTDInteger()
{
    SetKind(ZuDTDKind::integer);
    AddFlags(0x3F00);
}

CZuDTDInteger::CZuDTDInteger(BOOL confined)
{
    SetKind(ZuDTDKind::integer);
    AddFlags(0x3F00 | (confined ? ZU_DTD_OPTION_A : 0));
}

CZuDTDInteger::CZuDTDInteger(BOOL confined, int32_t width, BOOL isUnsigned, int32_t order)
{
    SetKind(ZuDTDKind::integer);
    AddFlags((static_cast<DWORD>((width - 1) & 0x3F) << 8) | (static_cast<DWORD>(order & 3) << 6) |
             (confined ? ZU_DTD_OPTION_A : 0) | (isUnsigned ? ZU_DTD_OPTION_B : 0));
}

CZuDTDInteger::CZuDTDInteger(const CZuDTDInteger& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDField(src), CZuDCIntegerSubtypeable(src), m_implicitDC(this),
      m_namedRanges(src.m_namedRanges)
{
}

CZuDTDInteger* CZuDTDInteger::Default()
{
    static CZuDTDInteger s_default;
    return &s_default;
}

std::unique_ptr<CZuDTDInteger> CZuDTDInteger::CloneFrom(const CZuDTDInteger* src, BOOL deep)
{
    return ZuCloneDTD(src, deep);
}

std::unique_ptr<CZuDTD> CZuDTDInteger::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

CZuDC* CZuDTDInteger::GetAt(int32_t i) const
{
    if (i == 0) return const_cast<CImplicitDC*>(&m_implicitDC);
    return GetSetAt(i - 1);
}

BOOL CZuDTDInteger::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsInteger());
}

// Named values of an integer are consecutive while each is its predecessor plus 1.
void CZuDTDInteger::CheckDef() const
{
    if (!(GetFlags() & ZU_DTD_CONSECUTIVE)) return;
    for (int32_t i = 1; i < GetNamedValCount(); ++i)
        (void)GetNamedVal(i);
}

void CZuDTDInteger::FinishDef(int32_t opts)
{
    if (opts & 1) TrimArray(m_namedRanges);
    CZuDTD::FinishDef(opts);
}

BOOL CZuDTDInteger::IsEnumerated() const
{
    const int32_t n = GetSetCount();
    if (n > 0 && GetSetAt(n - 1)->HasSingleVals()) return TRUE;
    if (GetNamedValCount() > 0) return static_cast<BOOL>(IsConfinedToNamed());
    return FALSE;
}

CString CZuDTDInteger::GetKindDescr() const
{
    return "an integer number";
}
CString CZuDTDInteger::GetSyntaxDescr() const
{
    return "integer number in decimal (e.g., '584') or hexadecimal (e.g., '0x1F793') form";
}
CString CZuDTDInteger::GetKindName() const
{
    return "integer";
}

BOOL CZuDTDInteger::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    minBits = maxBits = static_cast<uint32_t>(GetBitWidth());
    return TRUE;
}

void CZuDTDInteger::AddNamedVal(int64_t number, const CZuIdentified& ident)
{
    const int32_t n = GetNamedValCount();
    if (n == 0) {
        AddFlags(ZU_DTD_CONSECUTIVE);
    } else {
        if (GetFlags() & ZU_DTD_CONSECUTIVE) {
            const auto* prev = static_cast<const CZuDVInteger*>(GetNamedVal(n - 1).GetVal());
            if (prev->IsUndefined() || number != prev->GetVal() + 1) ClearFlags(ZU_DTD_CONSECUTIVE);
        }
        if (!(GetFlags() & ZU_DTD_CONSECUTIVE) && n > 5 && !m_pNamedValIndex) BuildNamedValIndex();
    }
    std::shared_ptr<CZuDVInteger> owned = ZuDowncast<CZuDVInteger>(CreateDV(ZU_DV_READONLY, nullptr, -1));
    CZuDVInteger* v = owned.get();
    v->SetVal(number);
    AppendNamedVal(CNamedVal{ident, std::move(owned)});
}

void CZuDTDInteger::AddNamedValStr(int64_t number, const char* name)
{
    CString text;
    if (reinterpret_cast<uintptr_t>(name) <= 0xFFFF) {
        if (name) text.LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    } else {
        text = name;
    }
    // The text is made here, so the identification keeps its own copy of it.
    AddNamedVal(number, CZuIdentified(text, CString(), CString(), CZuDocReference()));
}

void CZuDTDInteger::CopyNamedVals(const CZuDTDInteger* other)
{
    if (!other) return;
    for (int32_t i = 0; i < other->GetNamedValCount(); ++i) {
        const CNamedVal& nv = other->GetNamedVal(i);
        AddNamedVal(static_cast<const CZuDVInteger*>(nv.GetVal())->GetVal(), nv.ident);
    }
}

void CZuDTDInteger::AddNamedRange(const CZuRangeInt& range, const CZuIdentified& ident)
{
    if (IsConfinedToNamed()) {
        const CString id = ident.GetId();
        bool plain = true;
        for (const char* w : {"reserved", "spare", "not available", "not used"})
            if (ZuContainsNoCase(id, w)) plain = false;
        if (plain)
            ZuTrace("WARNING: suspicious: named range (not looking like 'reserved', 'spare' or like) added for "
                    "DTDInteger, which is not !IsConfinedToNamed(); possibly it must be NOT IsConfinedToNamed()? "
                    "nr.Id=%s",
                    static_cast<const char*>(id));
    }
    const int32_t n = m_namedRanges.GetSize();
    m_namedRanges.SetSize(n + 1);
    CNamedRange& r = m_namedRanges[n];
    r.ident = ident;
    r.kind = range.kind;
    r.min = range.min;
    r.max = range.max;
}

const CZuIdentified* CZuDTDInteger::FindNamedRange(int64_t number) const
{
    for (int32_t i = 0; i < m_namedRanges.GetSize(); ++i) {
        const CNamedRange& r = m_namedRanges[i];
        if (CZuRangeInt(r.kind, r.min, r.max).Contains(number)) return &r.ident;
    }
    return nullptr;
}

// Real.

CZuDTDReal* CZuDTDReal::Default()
{
    static CZuDTDReal s_default;
    return &s_default;
}
BOOL CZuDTDReal::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsReal() || other->AsInteger());
}
CString CZuDTDReal::GetKindDescr() const
{
    return "floating-point number";
}
CString CZuDTDReal::GetSyntaxDescr() const
{
    return "floating-point number with optional sign and fractional part (e.g., '-584.32' or '25')";
}
CString CZuDTDReal::GetKindName() const
{
    return "real";
}
std::unique_ptr<CZuDTD> CZuDTDReal::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

// Boolean.

CZuDTDBoolean* CZuDTDBoolean::Default()
{
    static CZuDTDBoolean s_default;
    return &s_default;
}
BOOL CZuDTDBoolean::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsBoolean());
}
CString CZuDTDBoolean::GetKindDescr() const
{
    return "a boolean value";
}
CString CZuDTDBoolean::GetKindName() const
{
    return "boolean";
}
std::unique_ptr<CZuDTD> CZuDTDBoolean::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}
BOOL CZuDTDBoolean::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    minBits = maxBits = 1;
    return TRUE;
}

// Bit and octet strings.

CZuDTDBitStr* CZuDTDBitStr::Default()
{
    static CZuDTDBitStr s_default;
    return &s_default;
}
BOOL CZuDTDBitStr::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsBitStr() || other->AsOctetStr());
}
CString CZuDTDBitStr::GetKindDescr() const
{
    return "a bit string - an arbitrary sequence of bits";
}
CString CZuDTDBitStr::GetSyntaxDescr() const
{
    return "a string of '0' and '1' characters, e.g., '011101001101'";
}
CString CZuDTDBitStr::GetKindName() const
{
    return "bitStr";
}
std::unique_ptr<CZuDTD> CZuDTDBitStr::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

CZuDTDOctetStr* CZuDTDOctetStr::Default()
{
    static CZuDTDOctetStr s_default;
    return &s_default;
}
BOOL CZuDTDOctetStr::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsOctetStr() || other->AsBitStr());
}
CString CZuDTDOctetStr::GetKindDescr() const
{
    return "an octet string - an arbitrary sequence of octets (bytes)";
}
CString CZuDTDOctetStr::GetSyntaxDescr() const
{
    return "space-separated hexadecimal octets, each comprising 2 hexadecimal digits, e.g., '7A 35 8F'";
}
CString CZuDTDOctetStr::GetKindName() const
{
    return "octetStr";
}
std::unique_ptr<CZuDTD> CZuDTDOctetStr::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

// Character string.

CZuDTDCharStr::CZuDTDCharStr(int32_t bitsPerChar, BOOL caseInsensitive, int32_t order, BOOL option)
{
    SetKind(ZuDTDKind::charStr);
    AddFlags((static_cast<DWORD>((bitsPerChar - 1) & 0x1F) << 8) | (static_cast<DWORD>(order & 3) << 6) |
             (caseInsensitive ? ZU_DTD_OPTION_A : 0) | (option ? ZU_DTD_OPTION_B : 0));
}

// The alphabet index is not copied: a copy builds its own.
CZuDTDCharStr::CZuDTDCharStr(const CZuDTDCharStr& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDComplexField(src),
      CZuDCCharStrSubtypeable(src)
{
}

CZuDTDCharStr* CZuDTDCharStr::Default()
{
    static CZuDTDCharStr s_default(8, FALSE, 0, FALSE);
    return &s_default;
}
BOOL CZuDTDCharStr::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsCharStr());
}
// The permitted-character index of narrow strings is built from the alphabets of the sets.
void CZuDTDCharStr::CheckDef() const
{
    if (GetBitsPerChar() > 8) return;
    m_alphabetIndex.clear();
    int32_t pos = 0;
    for (int32_t s = 0; s < GetSetCount(); ++s) {
        const CZuDCCharStr* set = GetSetAt(s);
        for (const auto& alpha : set->m_alphabets)
            for (const auto& r : alpha.m_codeRanges)
                for (DWORD c = r.first; c <= r.last && c < 256; ++c)
                    if (m_alphabetIndex.emplace(c, pos).second) ++pos;
    }
}
CString CZuDTDCharStr::GetKindDescr() const
{
    return "a character string";
}
CString CZuDTDCharStr::GetSyntaxDescr() const
{
    return "arbitrary characters.\nNon-graphical characters can be entered in escaped form, as a backslash "
           "followed by 2 hexadecimal digits, e.g., '\\1A'.\nNewline (CRLF, '\\0D\\0A') can be inserted using "
           "Ctrl-Enter";
}
CString CZuDTDCharStr::GetKindName() const
{
    return "charStr";
}
std::unique_ptr<CZuDTD> CZuDTDCharStr::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}
// Object identifier.

CZuDTDObjId::CZuDTDObjId(BOOL option)
{
    SetKind(ZuDTDKind::objId);
    AddFlags(option ? ZU_DTD_OPTION_A : 0);
}
CZuDTDObjId* CZuDTDObjId::Default()
{
    static CZuDTDObjId s_default(FALSE);
    return &s_default;
}
BOOL CZuDTDObjId::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsObjId());
}
CString CZuDTDObjId::GetKindDescr() const
{
    return "object identifier, OID, according to ITU-T's ASN.1 standard, X.680";
}
CString CZuDTDObjId::GetSyntaxDescr() const
{
    return "a sequence of space-separated integers, each representing an OID's arc, conforming to ITU-T's X.680.\n"
           "You can also refer http://www.oid-info.com/ for the set of valid values.";
}
CString CZuDTDObjId::GetKindName() const
{
    return "objId";
}
std::unique_ptr<CZuDTD> CZuDTDObjId::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

// Empty, generic VARIANT, any and the default placeholder.

CZuDTDEmpty* CZuDTDEmpty::Default()
{
    static CZuDTDEmpty s_default;
    return &s_default;
}
BOOL CZuDTDEmpty::IsCompatibleWith(const CZuDTD* other) const
{
    return other && (other == this || other->AsEmpty());
}
CString CZuDTDEmpty::GetKindDescr() const
{
    return "a type without a value.\nNULL type, according to ITU-T's ASN.1 standard, X.680.";
}
CString CZuDTDEmpty::GetKindName() const
{
    return "empty";
}
std::unique_ptr<CZuDTD> CZuDTDEmpty::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

CZuDTDFreeVariant* CZuDTDFreeVariant::Default()
{
    static CZuDTDFreeVariant s_default;
    return &s_default;
}
BOOL CZuDTDFreeVariant::IsCompatibleWith(const CZuDTD* other) const
{
    // The kind code is that of the free-variant class and of every class derived from it.
    return other && (other == this || other->Kind() == ZuDTDKind::freeVariant);
}
CString CZuDTDFreeVariant::GetKindName() const
{
    return "generic VARIANT";
}
std::unique_ptr<CZuDTD> CZuDTDFreeVariant::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

CZuDTDAny* CZuDTDAny::Default()
{
    static CZuDTDAny s_default;
    return &s_default;
}
CString CZuDTDAny::GetKindDescr() const
{
    return "a selection from a set of alternatives of different types";
}
CString CZuDTDAny::GetKindName() const
{
    return "any";
}
std::unique_ptr<CZuDTD> CZuDTDAny::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}
void CZuDTDAny::CollectSubDTDs(std::vector<CZuDTD*>& dtds)
{
    const auto& reg = GetRegisteredDTDs();
    dtds.insert(dtds.end(), reg.begin(), reg.end());
}
// The possible types of any values. They are the shared default descriptors, so that values
// of those descriptors (raw data, stray data, decoded any values) have a place in the list.
const std::vector<CZuDTD*>& CZuDTDAny::GetRegisteredDTDs() const
{
    static CZuDTDArray s_array(CZuDTDAny::Default());
    static const std::vector<CZuDTD*> s_list = [] {
        s_array.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0, 65536));
        std::vector<CZuDTD*> list;
        for (CZuDTD* d : std::initializer_list<CZuDTD*>{
                 CZuDTDInteger::Default(), CZuDTDReal::Default(), CZuDTDBoolean::Default(), CZuDTDBitStr::Default(),
                 CZuDTDOctetStr::Default(), CZuDTDCharStr::Default(), CZuDTDEmpty::Default(), CZuDTDAny::Default(),
                 CZuDTDObjId::Default(), &s_array})
            if (!d->AsAny()) list.push_back(d);
        return list;
    }();
    return s_list;
}

int32_t CZuDTDAny::GetRegisteredIdx(const CZuDTD* dtd) const
{
    const auto& reg = GetRegisteredDTDs();
    auto it = std::find(reg.begin(), reg.end(), dtd);
    return it == reg.end() ? -1 : static_cast<int32_t>(it - reg.begin());
}

CZuDTDDefaultPlaceHolder* CZuDTDDefaultPlaceHolder::Instance()
{
    static CZuDTDDefaultPlaceHolder s_instance;
    return &s_instance;
}
std::unique_ptr<CZuDTD> CZuDTDDefaultPlaceHolder::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}
const std::vector<CZuDTD*>& CZuDTDDefaultPlaceHolder::GetRegisteredDTDs() const
{
    static const std::vector<CZuDTD*> s_list = [] {
        const auto& any = CZuDTDAny::Default()->GetRegisteredDTDs();
        return std::vector<CZuDTD*>{any[4], any[3], CZuDTDCharStr::Default()};
    }();
    return s_list;
}

// Array.

CZuDTDArray::CZuDTDArray(CZuDTD* elementDTD, BOOL option) : m_pElementDTD(elementDTD)
{
    SetKind(ZuDTDKind::array);
    AddFlags(option ? ZU_DTD_OPTION_A : 0);
}
CZuDTDArray* CZuDTDArray::Default()
{
    static CZuDTDArray s_default(CZuDTDInteger::Default());
    return &s_default;
}
BOOL CZuDTDArray::IsCompatibleWith(const CZuDTD* other) const
{
    if (!other) return FALSE;
    if (other == this) return TRUE;
    const CZuDTDArray* a = other->AsArray();
    if (!a) return FALSE;
    return m_pElementDTD == a->m_pElementDTD || (m_pElementDTD && m_pElementDTD->IsCompatibleWith(a->m_pElementDTD));
}
CString CZuDTDArray::GetKindDescr() const
{
    return "an arbitrary sequence of unnamed, same-type elements";
}
CString CZuDTDArray::GetKindName() const
{
    return "array";
}
std::unique_ptr<CZuDTD> CZuDTDArray::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

// Structure.

CZuDTDStruct::CZuDTDStruct(BOOL option)
{
    SetKind(ZuDTDKind::structure);
    AddFlags(option ? ZU_DTD_OPTION_A : 0);
}
BOOL CZuDTDStruct::IsCompatibleWith(const CZuDTD* other) const
{
    if (!other) return FALSE;
    if (other == this) return TRUE;
    const CZuDTDStruct* s = other->AsStruct();
    return s && HasSameMbrs(s);
}
// Walks the constraint sets and their component entries.
void CZuDTDStruct::CheckDef() const
{
    for (int32_t i = 0; i < GetSetCount(); ++i) {
        auto* set = GetSetAt(i);
        for (int32_t l = 0; l < set->GetListCount(); ++l)
            (void)set->GetListAt(l).Entries().size();
    }
}
CString CZuDTDStruct::GetKindDescr() const
{
    return "a set of named, arbitrary-type members";
}
CString CZuDTDStruct::GetKindName() const
{
    return "struct";
}
std::unique_ptr<CZuDTD> CZuDTDStruct::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

namespace {

// The structures and unions whose encoded-size range is being computed on this thread. A
// recursive type (a list whose rest is of its own type) reaches itself during the computation:
// that inner answer is "not bounded", instead of waiting on its own once-flag forever.
thread_local std::vector<const CZuDTD*> t_sizing;

class CZuSizingScope
{
public:
    explicit CZuSizingScope(const CZuDTD* dtd) { t_sizing.push_back(dtd); }
    ~CZuSizingScope() { t_sizing.pop_back(); }
    CZuSizingScope(const CZuSizingScope&) = delete;
    CZuSizingScope& operator=(const CZuSizingScope&) = delete;
    static bool IsSizing(const CZuDTD* dtd)
    {
        return std::find(t_sizing.begin(), t_sizing.end(), dtd) != t_sizing.end();
    }
};

} // namespace

// The range is computed once: mandatory members add their minimum; every member adds its maximum
// while all members so far are bounded fields.
BOOL CZuDTDStruct::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    if (CZuSizingScope::IsSizing(this)) {
        minBits = 0;
        maxBits = 0;
        return FALSE;
    }
    std::call_once(m_encSize.once, [this] {
        const CZuSizingScope scope(this);
        uint32_t lo = 0;
        uint32_t hi = 0;
        bool bounded = true;
        for (int32_t i = 0; i < GetMbrCount(); ++i) {
            const CMbr& m = GetMbr(i);
            const CZuDTDField* f = m.pDTD ? m.pDTD->AsField() : nullptr;
            if (!f) {
                bounded = false;
                continue;
            }
            uint32_t a = 0;
            uint32_t b = 0;
            const BOOL bb = f->GetEncSizeRange(a, b);
            if (m.nKind == ZU_MBR_MANDATORY) lo += a;
            if (!bb) bounded = false;
            if (bounded) hi += b;
        }
        m_encSize.nMin = static_cast<uint16_t>(lo);
        m_encSize.nMax = static_cast<uint16_t>(hi);
        SetComputedFlag(ZU_DTD_OPTION_B, bounded);
    });
    minBits = m_encSize.nMin;
    maxBits = m_encSize.nMax;
    return (GetFlags() & ZU_DTD_OPTION_B) != 0;
}

// Union and open type.

BOOL CZuDTDUnion::IsCompatibleWith(const CZuDTD* other) const
{
    if (!other) return FALSE;
    if (other == this) return TRUE;
    const CZuDTDUnion* u = other->AsUnion();
    return u && HasSameMbrs(u);
}
CString CZuDTDUnion::GetKindDescr() const
{
    return "a selection from a set of named, arbitrary-type alternatives";
}
CString CZuDTDUnion::GetKindName() const
{
    return "union";
}
std::unique_ptr<CZuDTD> CZuDTDUnion::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}

BOOL CZuDTDUnion::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    if (CZuSizingScope::IsSizing(this)) {
        minBits = 0;
        maxBits = 0;
        return FALSE;
    }
    std::call_once(m_encSize.once, [this] {
        const CZuSizingScope scope(this);
        uint32_t lo = 0;
        uint32_t hi = 0;
        bool bounded = true;
        bool first = true;
        for (int32_t i = 0; i < GetMbrCount(); ++i) {
            const CZuDTDField* f = GetMbr(i).pDTD ? GetMbr(i).pDTD->AsField() : nullptr;
            if (!f) {
                lo = 0;
                bounded = false;
                break;
            }
            uint32_t a = 0;
            uint32_t b = 0;
            const BOOL bb = f->GetEncSizeRange(a, b);
            lo = first ? a : std::min(lo, a);
            first = false;
            if (!bb) bounded = false;
            if (bounded) hi = std::max(hi, b);
        }
        m_encSize.nMin = static_cast<uint16_t>(lo);
        m_encSize.nMax = static_cast<uint16_t>(hi);
        if (bounded) SetComputedFlag(ZU_DTD_OPTION_B, true);
    });
    minBits = m_encSize.nMin;
    maxBits = m_encSize.nMax;
    return (GetFlags() & ZU_DTD_OPTION_B) != 0;
}

std::unique_ptr<CZuDTD> CZuDTDOpen::Clone(BOOL deep) const
{
    return ZuCloneDTD(this, deep);
}
