// Sub-value places of every value kind.
#include "datatypes/values/SubValuePlaces.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/checking/ConstraintAccess.h"
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/values/SizedItems.h"
#include "datatypes/values/SubValues.h"
#include "foundation/errors/ArchiveException.h"
#include "foundation/text/HexText.h"
#include "foundation/trace/Trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const kStrayDisplay[2] = {"[trailing stray data]", "[trailing stray data past PDU end]"};
const char* const kStrayScript[2] = {"trailing_stray_data_", "trailing_stray_data_past_pdu_end_"};

// The filled stray places in order (place 1 before place 2), as pseudo-value codes.
std::vector<int32_t> StrayCodes(const CZuDV* val)
{
    std::vector<int32_t> codes;
    for (int32_t code : {ZU_IDX_STRAY, ZU_IDX_STRAY_PAST_END})
        if (val->GetPseudoSubVal(code)) codes.push_back(code);
    return codes;
}

int32_t StrayNo(int32_t code)
{
    return code == ZU_IDX_STRAY ? 0 : 1;
}

enum class EKind
{
    leaf,
    integer,
    fielded,
    structure,
    unionKind,
    array,
    any
};

EKind KindOf(const CZuDV* val)
{
    if (ZuAsIntegerDV(val)) return EKind::integer;
    if (ZuAsFieldedDV(val)) return EKind::fielded;
    if (ZuAsStructDV(val)) return EKind::structure;
    if (ZuAsStructuredDV(val)) return EKind::fielded;
    if (ZuAsUnionDV(val)) return EKind::unionKind;
    if (ZuAsArrayDV(val)) return EKind::array;
    if (ZuAsAnyDV(val)) return EKind::any;
    return EKind::leaf;
}

const CZuDTDMembered* MemberedOf(const CZuDV* val)
{
    return val->GetDTD()->AsMembered();
}
int32_t MbrCount(const CZuDV* val)
{
    return MemberedOf(val)->GetMbrCount();
}
bool Extensible(const CZuDV* val)
{
    return MemberedOf(val)->IsExtensible() != FALSE;
}

const std::vector<CZuDTD*>& PossibleTypes(const CZuDV* val)
{
    return static_cast<const CZuDTDAny*>(val->GetDTD()->AsAny())->GetRegisteredDTDs();
}

// The index of the Any's contained type among its possible types, -1 outside them.
int32_t AnyTypeIdx(const CZuDVAny* any)
{
    const CZuDV* c = any->GetContained();
    if (!c) return -1;
    const std::vector<CZuDTD*>& types = PossibleTypes(any);
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] == c->GetDTD()) return static_cast<int32_t>(i);
    return -1;
}

// The chosen place of a union: its alternative, m for an extension value, -1 for none.
int32_t UnionChosen(const CZuDVUnion* u)
{
    if (u->GetChosen() >= 0) return u->GetChosen();
    return u->GetChosenVal() ? u->GetUnionDTD()->GetMbrCount() : -1;
}

// The member record at a member index, null outside the members.
const CZuDTDMembered::CMbr* MbrAt(const CZuDV* val, int32_t idx)
{
    const EKind k = KindOf(val);
    if (k != EKind::fielded && k != EKind::structure && k != EKind::unionKind) return nullptr;
    const CZuDTDMembered* dtd = MemberedOf(val);
    if (idx < 0 || idx >= dtd->GetMbrCount()) return nullptr;
    return &dtd->GetMbr(idx);
}

// The size constraint of an array: the last set with a size part and no single values or
// contained subtypes.
const CZuDCSize* ArraySizeDC(const CZuDVArray* arr)
{
    const auto* dtd = static_cast<const CZuDTDArray*>(arr->GetDTD()->AsArray());
    for (int32_t i = dtd->GetSetCount() - 1; i >= 0; --i) {
        const auto* set = dtd->GetSetAt(i);
        const CZuDCSize& size = *set;
        if (size.HasSizes() && !set->HasSingleVals() && set->m_contained.empty()) return &size;
    }
    return nullptr;
}

bool SizeAllowed(const CZuDCSize* size, int64_t n)
{
    if (!size) return true;
    CZuDVInteger v(n, nullptr);
    return size->GetSizeDC().CheckParts(&v, 0) != FALSE;
}

// The wire encoding of a default place holder's contained value, or null (none contained, not
// a place holder, or the encoding failed).
std::unique_ptr<CZuBitString> AnyOldEncoding(const CZuDVAny* any)
{
    const CZuDV* c = any->GetContained();
    if (!c || !any->GetDTD()->AsDefaultPlaceHolder()) return nullptr;
    auto bits = std::make_unique<CZuBitString>();
    try {
        c->EncodeInto(*bits, 0);
    } catch (const CException& e) {
        ZuTrace("WARNING: CZuDVAny::_21_SetSubValPresence(), encoding failed, exc=%s",
                static_cast<const char*>(e.GetErrorMessage()));
        return nullptr;
    }
    return bits;
}

// Decodes a former encoding into the new contained value, sized from it first for the default
// string types; a collected error is only logged.
void DecodeInto(CZuDV* alt, const CZuBitString& bits)
{
    const CZuDTD* dtd = alt->GetDTD();
    if (auto* sized = ZuAsSizedDV(alt)) {
        if (dtd == CZuDTDOctetStr::Default() || dtd == CZuDTDCharStr::Default())
            sized->SetSize(static_cast<int32_t>(bits.GetLengthInBytes()));
        else if (dtd == CZuDTDBitStr::Default())
            sized->SetSize(static_cast<int32_t>(bits.GetLengthInBits()));
    }
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        alt->Decode(bits, pos, &errors, 0);
    } catch (const CExceptionEx& e) {
        errors.AddCopy(e);
    } catch (const CException& e) {
        ZuTrace("WARNING: CZuDVAny::_21_SetSubValPresence(), decoding failed, exc=%s",
                static_cast<const char*>(e.GetErrorMessage()));
        return;
    }
    if (errors.GetSize() > 0)
        ZuTrace("WARNING: CZuDVAny::_21_SetSubValPresence(), decoding failed, exc=%s",
                static_cast<const char*>(errors[0]->GetErrorMessage()));
}

} // namespace

int32_t ZuPlaceCount(const CZuDV* val)
{
    if (val->HoldsRawData()) return 1;
    const int32_t strays = static_cast<int32_t>(StrayCodes(val).size());
    switch (KindOf(val)) {
    case EKind::integer: return strays;
    case EKind::fielded: return MbrCount(val);
    case EKind::structure: return MbrCount(val) + (Extensible(val) ? 1 : 0) + strays;
    case EKind::unionKind: return MbrCount(val) + (Extensible(val) ? 1 : 0);
    case EKind::array: return static_cast<const CZuDVArray*>(val)->GetSize() + 1;
    case EKind::any: {
        const auto* any = static_cast<const CZuDVAny*>(val);
        const int32_t t = static_cast<int32_t>(PossibleTypes(val).size());
        return t + (any->GetContained() && AnyTypeIdx(any) < 0 ? 1 : 0);
    }
    default: return 0;
    }
}

CString ZuPlaceName(const CZuDV* val, int32_t idx, BOOL display)
{
    if (val->HoldsRawData()) return idx == 0 ? CString(display ? "[raw data]" : "raw_data_") : CString();
    const std::vector<int32_t> strays = StrayCodes(val);
    auto strayName = [&](int32_t k) -> CString {
        if (k < 0 || k >= static_cast<int32_t>(strays.size())) return CString();
        const int32_t no = StrayNo(strays[static_cast<size_t>(k)]);
        return display ? kStrayDisplay[no] : kStrayScript[no];
    };
    switch (KindOf(val)) {
    case EKind::integer: return strayName(idx);
    case EKind::structure:
    case EKind::unionKind:
    case EKind::fielded: {
        const CZuDTDMembered* dtd = MemberedOf(val);
        const int32_t m = dtd->GetMbrCount();
        if (idx >= 0 && idx < m) return dtd->GetMbr(idx).GetId();
        if (KindOf(val) == EKind::fielded) return CString();
        if (idx == m && dtd->IsExtensible()) return dtd->GetExtPlaceName(display ? 2 : 0);
        if (KindOf(val) == EKind::structure) return strayName(idx - m - (dtd->IsExtensible() ? 1 : 0));
        return CString();
    }
    case EKind::array: return ZuFormat("[%d]", idx);
    case EKind::any: {
        const std::vector<CZuDTD*>& types = PossibleTypes(val);
        if (idx >= 0 && idx < static_cast<int32_t>(types.size())) return types[static_cast<size_t>(idx)]->GetKindName();
        const CZuDV* c = static_cast<const CZuDVAny*>(val)->GetContained();
        return c ? c->GetDTD()->GetKindName() : CString();
    }
    default: return CString();
    }
}

int32_t ZuPlaceIdxByName(const CZuDV* val, const char* name)
{
    if (!name) return -1;
    if (val->HoldsRawData()) return strcmp(name, "[raw data]") == 0 || strcmp(name, "raw_data_") == 0 ? 0 : -1;
    const std::vector<int32_t> strays = StrayCodes(val);
    switch (KindOf(val)) {
    case EKind::integer:
        for (size_t k = 0; k < strays.size(); ++k) {
            const int32_t no = StrayNo(strays[k]);
            if (strcmp(name, kStrayDisplay[no]) == 0 || strcmp(name, kStrayScript[no]) == 0)
                return static_cast<int32_t>(k);
        }
        return -1;
    case EKind::structure: {
        const int32_t first = MbrCount(val) + (Extensible(val) ? 1 : 0);
        for (size_t k = 0; k < strays.size(); ++k) {
            const int32_t no = StrayNo(strays[k]);
            if (ZuStrICmp(name, kStrayDisplay[no]) == 0 || ZuStrICmp(name, kStrayScript[no]) == 0)
                return first + static_cast<int32_t>(k);
        }
        return ZuFindMbrIdx(val, name);
    }
    case EKind::unionKind:
    case EKind::fielded: return ZuFindMbrIdx(val, name);
    case EKind::array: {
        const size_t len = strlen(name);
        if (len <= 2 || name[0] != '[' || name[len - 1] != ']' || !isdigit(static_cast<unsigned char>(name[1])))
            return -1;
        errno = 0;
        char* end = nullptr;
        const unsigned long long n = strtoull(name + 1, &end, 10);
        if (errno == ERANGE || end != name + len - 1 || n > INT32_MAX) return -1;
        return static_cast<int32_t>(n);
    }
    case EKind::any: {
        const std::vector<CZuDTD*>& types = PossibleTypes(val);
        const CString wanted = ZuVBizeId(name);
        for (size_t i = 0; i < types.size(); ++i)
            if (ZuStrICmp(ZuVBizeId(types[i]->GetKindName()), wanted) == 0) return static_cast<int32_t>(i);
        const CZuDV* c = static_cast<const CZuDVAny*>(val)->GetContained();
        if (c && ZuVBizeIdEqual(name, c->GetDTD()->GetKindName())) return static_cast<int32_t>(types.size());
        return -1;
    }
    default: return -1;
    }
}

CZuDV* ZuPlaceAt(const CZuDV* val, int32_t idx)
{
    if (val->HoldsRawData()) return idx == 0 ? val->GetRawData() : nullptr;
    const std::vector<int32_t> strays = StrayCodes(val);
    auto stray = [&](int32_t k) -> CZuDV* {
        return k >= 0 && k < static_cast<int32_t>(strays.size()) ? val->GetPseudoSubVal(strays[static_cast<size_t>(k)])
                                                                 : nullptr;
    };
    switch (KindOf(val)) {
    case EKind::integer: return stray(idx);
    case EKind::structure: {
        const int32_t first = MbrCount(val) + (Extensible(val) ? 1 : 0);
        if (idx >= first) return stray(idx - first);
        return ZuGetSubVal(val, idx);
    }
    case EKind::unionKind:
    case EKind::fielded: return ZuGetSubVal(val, idx);
    case EKind::array: {
        const auto* arr = static_cast<const CZuDVArray*>(val);
        if (idx < 0) AfxThrowOleException(DISP_E_BADINDEX);
        return idx < arr->GetSize() ? arr->GetElement(idx) : nullptr;
    }
    case EKind::any: {
        const auto* any = static_cast<const CZuDVAny*>(val);
        const int32_t t = static_cast<int32_t>(PossibleTypes(val).size());
        const int32_t at = AnyTypeIdx(any);
        if (idx < t) return at == idx ? any->GetContained() : nullptr;
        return idx == t && at < 0 ? any->GetContained() : nullptr;
    }
    default: return nullptr;
    }
}

CZuDTD* ZuPlaceDTD(const CZuDV* val, int32_t idx)
{
    if (val->HoldsRawData()) return idx == 0 ? val->GetRawData()->GetDTD() : nullptr;
    switch (KindOf(val)) {
    case EKind::structure:
    case EKind::unionKind:
    case EKind::fielded: {
        const CZuDTDMembered* dtd = MemberedOf(val);
        const int32_t m = dtd->GetMbrCount();
        if (idx >= 0 && idx < m) return dtd->GetMbr(idx).pDTD;
        if (idx == m && dtd->IsExtensible()) {
            if (KindOf(val) == EKind::unionKind) return CZuDTD::GetDefaultPlaceHolderShared();
            return nullptr;
        }
        const CZuDV* at = KindOf(val) == EKind::structure ? ZuPlaceAt(val, idx) : nullptr;
        return at ? at->GetDTD() : nullptr;
    }
    case EKind::integer: {
        const CZuDV* at = ZuPlaceAt(val, idx);
        return at ? at->GetDTD() : nullptr;
    }
    case EKind::array: return static_cast<const CZuDTDArray*>(val->GetDTD()->AsArray())->GetElementDTD();
    case EKind::any: {
        const std::vector<CZuDTD*>& types = PossibleTypes(val);
        if (idx >= 0 && idx < static_cast<int32_t>(types.size())) return types[static_cast<size_t>(idx)];
        const CZuDV* at = ZuPlaceAt(val, idx);
        return at ? at->GetDTD() : nullptr;
    }
    default: return nullptr;
    }
}

BOOL ZuIsPlaceOptional(const CZuDV* val, int32_t idx)
{
    if (val->HoldsRawData()) return FALSE;
    switch (KindOf(val)) {
    case EKind::fielded: {
        const CZuDTDMembered::CMbr* m = MbrAt(val, idx);
        return m && m->nKind == ZU_MBR_OPTIONAL;
    }
    case EKind::structure: {
        const int32_t m = MbrCount(val);
        if (idx == m && Extensible(val)) return TRUE;
        if (idx >= m) return ZuPlaceAt(val, idx) ? FALSE : TRUE;
        return MbrAt(val, idx)->nKind == ZU_MBR_OPTIONAL;
    }
    case EKind::unionKind:
    case EKind::any: return ZuPlaceAt(val, idx) ? FALSE : TRUE;
    case EKind::array: return TRUE;
    default: return FALSE;
    }
}

BOOL ZuIsAbsentExtension(const CZuDV* val, int32_t idx)
{
    if (val->HoldsRawData()) return FALSE;
    switch (KindOf(val)) {
    case EKind::structure:
        return idx == MbrCount(val) && Extensible(val) && !static_cast<const CZuDVStruct*>(val)->GetExtVal();
    case EKind::unionKind:
    case EKind::any: return ZuPlaceAt(val, idx) ? FALSE : TRUE;
    case EKind::array: return idx == static_cast<const CZuDVArray*>(val)->GetSize();
    default: return FALSE;
    }
}

BOOL ZuIsPlaceConditional(const CZuDV* val, int32_t idx)
{
    const CZuDTDMembered::CMbr* m = val->HoldsRawData() ? nullptr : MbrAt(val, idx);
    return m && m->nKind == ZU_MBR_CONDITIONAL;
}

BOOL ZuIsPlaceControlling(const CZuDV* val, int32_t idx)
{
    const CZuDTDMembered::CMbr* m = val->HoldsRawData() ? nullptr : MbrAt(val, idx);
    return m && !m->GetAttrs().linked.empty();
}

BOOL ZuIsPlaceHidden(const CZuDV* val, int32_t idx)
{
    const CZuDTDMembered::CMbr* m = val->HoldsRawData() ? nullptr : MbrAt(val, idx);
    return m && (m->GetAttrs().dwAttrs & ZU_MBR_ATTR8) != 0;
}

CZuDV* ZuPlaceDefault(const CZuDV* val, int32_t idx)
{
    const CZuDTDMembered::CMbr* m = val->HoldsRawData() ? nullptr : MbrAt(val, idx);
    return m ? m->GetAttrs().pDefault : nullptr;
}

CString ZuPlacePresenceCond(const CZuDV* val, int32_t idx)
{
    if (KindOf(val) != EKind::structure && KindOf(val) != EKind::unionKind) return CString();
    const CZuDTDMembered::CMbr* m = val->HoldsRawData() ? nullptr : MbrAt(val, idx);
    if (!m || m->nKind != ZU_MBR_CONDITIONAL) return CString();
    const CZuMbrAttrs& a = m->GetAttrs();
    const CZuDTDMembered* dtd = MemberedOf(val);
    CString ctrl;
    if (a.nCtrlMbr >= 0 && a.nCtrlMbr < dtd->GetMbrCount()) ctrl = dtd->GetMbr(a.nCtrlMbr).GetId();
    CString cond = a.pCond ? ZuDescribeDC(a.pCond).GetText() : CString();
    if (cond.IsEmpty()) cond = "...";
    return "\"" + ctrl + "\" " + cond;
}

int32_t ZuFirstPlaceIdx(const CZuDV* val)
{
    if (val->HoldsRawData() || KindOf(val) != EKind::unionKind) return 0;
    const auto* u = static_cast<const CZuDVUnion*>(val);
    const int32_t chosen = UnionChosen(u);
    if (chosen >= 0) return chosen;
    return Extensible(val) ? MbrCount(val) : 0;
}

int32_t ZuLastPlaceIdx(const CZuDV* val)
{
    if (val->HoldsRawData()) return 0;
    if (KindOf(val) == EKind::unionKind && (UnionChosen(static_cast<const CZuDVUnion*>(val)) >= 0 || Extensible(val)))
        return ZuFirstPlaceIdx(val);
    return ZuPlaceCount(val) - 1;
}

BOOL ZuSetPlacePresence(CZuDV* val, int32_t idx, BOOL present, CString* message)
{
    switch (KindOf(val)) {
    case EKind::structure:
    case EKind::unionKind:
    case EKind::fielded:
        if (present) {
            if (ZuGetSubVal(val, idx)) return TRUE;
            if (auto* s = ZuAsStructDV(val); s && idx == MbrCount(val)) {
                CZuDTD* ph = CZuDTD::GetDefaultPlaceHolderShared();
                s->SetExtVal(ph->CreateDV(s->GetFlags() & ZU_DV_CHILD_FLAGS, s, idx));
                s->OnSubValChanged(idx);
            } else {
                ZuCreateMbrVal(val, idx);
            }
        } else {
            ZuSetSubVal(val, idx, nullptr);
        }
        return TRUE;
    case EKind::array: {
        auto* arr = static_cast<CZuDVArray*>(val);
        const int32_t n = arr->GetSize();
        const CZuDCSize* size = ArraySizeDC(arr);
        int64_t lo = 0;
        int64_t hi = 0;
        if (present) {
            if (idx != n) return TRUE;
            if (!SizeAllowed(size, n + 1)) {
                ZuGetSizeBounds(*size, lo, hi);
                if (message)
                    *message = ZuFormat("size of this array must be <= %d.\n%s.", static_cast<int32_t>(hi),
                                        ZU_SEE_TYPE_DEFINITION);
                return FALSE;
            }
            arr->SetSize(n + 1);
        } else {
            if (idx >= n) return TRUE;
            if (!SizeAllowed(size, n - 1)) {
                ZuGetSizeBounds(*size, lo, hi);
                if (message)
                    *message = ZuFormat("size of this array must be >= %d.\n%s.", static_cast<int32_t>(lo),
                                        ZU_SEE_TYPE_DEFINITION);
                return FALSE;
            }
            ZuSizedRemoveAt(arr, idx, 1);
        }
        if (!arr->IsSuspended()) arr->MarkChanged(1);
        return TRUE;
    }
    case EKind::any: {
        // The contained value becomes a value of the possible type at the place; in a default
        // place holder the former value's encoding is decoded into it.
        auto* any = static_cast<CZuDVAny*>(val);
        if (!present) {
            any->SetContained(nullptr);
            return TRUE;
        }
        const std::vector<CZuDTD*>& types = PossibleTypes(val);
        if (idx < 0 || idx >= static_cast<int32_t>(types.size())) return TRUE;
        if (AnyTypeIdx(any) == idx) return TRUE;
        std::unique_ptr<CZuBitString> old = AnyOldEncoding(any);
        std::unique_ptr<CZuDV> made =
            types[static_cast<size_t>(idx)]->CreateDV(any->GetFlags() & ZU_DV_CHILD_FLAGS, any, idx);
        CZuDV* alt = made.get();
        any->SetContained(std::move(made));
        if (old) DecodeInto(alt, *old);
        return TRUE;
    }
    default: return FALSE;
    }
}

void ZuCollectSubVals(const CZuDV* val, std::vector<CZuDV*>& out)
{
    for (int32_t i = ZuFirstPlaceIdx(val); i <= ZuLastPlaceIdx(val); ++i) {
        if (ZuIsAbsentExtension(val, i)) continue;
        if (CZuDV* sub = ZuPlaceAt(val, i)) {
            out.push_back(sub);
            ZuCollectSubVals(sub, out);
        }
    }
}

BOOL ZuHasLongText(const CZuDV* val, int32_t* prefixLen, int32_t* lineCount)
{
    const auto* o = ZuAsOctetStrDV(val);
    if (!o || o->GetSize() <= 16) return FALSE;
    if (prefixLen) *prefixLen = ZuFormat("%d octets: ", o->GetSize()).GetLength();
    if (lineCount) *lineCount = (o->GetSize() + 15) / 16;
    return TRUE;
}

BOOL ZuGetLongText(const CZuDV* val, CString* prefix, std::vector<CString>* lines)
{
    const auto* o = ZuAsOctetStrDV(val);
    if (!o || o->GetSize() <= 16) return FALSE;
    const int32_t n = o->GetSize();
    if (prefix) *prefix = ZuFormat("%d octets: ", n);
    if (lines) {
        lines->clear();
        const bool lower = ZuLowercaseHexDigits != FALSE;
        for (int32_t start = 0; start < n; start += 16) {
            CString line;
            const int32_t end = std::min(n, start + 16);
            for (int32_t i = start; i < end; ++i) {
                if (i > start) line += " ";
                line += ZuFormat(lower ? "%02x" : "%02X", o->GetOctetAt(static_cast<UINT>(i)));
            }
            if (end < n) line += " ";
            lines->push_back(line);
        }
    }
    return TRUE;
}

int32_t CZuDVUnion::GetChosenAltIdx() const
{
    return ZuFirstPlaceIdx(this);
}
int32_t CZuDVUnion::GetLastSubValIdx() const
{
    return ZuLastPlaceIdx(this);
}

BOOL ZuCollectRawData(const CZuDV* val, std::vector<CZuDV*>* out)
{
    if (val->HoldsRawData()) {
        if (out) out->push_back(val->GetRawData());
        return TRUE;
    }
    BOOL any = FALSE;
    for (int32_t i = ZuFirstPlaceIdx(val); i <= ZuLastPlaceIdx(val); ++i) {
        if (ZuIsAbsentExtension(val, i)) continue;
        const CZuDV* sub = ZuPlaceAt(val, i);
        if (sub && ZuCollectRawData(sub, out)) {
            any = TRUE;
            if (!out) return TRUE;
        }
    }
    return any;
}

BOOL ZuCanHoldRawData(const CZuDV* val)
{
    int32_t idx = -1;
    const CZuDV* parent = val->GetParent(&idx);
    if (!parent) return TRUE;
    if (const auto* s = ZuAsStructDV(parent); s && s->GetExtVal() == val) return FALSE;
    for (const CZuDV* a = parent; a; a = a->GetParent())
        if (a->HoldsRawData()) return FALSE;
    return TRUE;
}

void ZuRemoveRawData(CZuDV* val)
{
    val->SetPseudoSubVal(ZU_IDX_RAW_DATA, nullptr);
}

CZuDTD::CXSenderOpts* ZuGetOrMakeXSenderOpts(CZuDV* val)
{
    if (!val->GetXSenderOpts()) val->SetXSenderOpts(val->GetDTD()->NewXSenderOpts());
    return val->GetXSenderOpts();
}

CString ZuValKindName(const CZuDV* val)
{
    const bool stringKind = ZuAsCharStrDV(val) || ZuAsBitStrDV(val) || ZuAsOctetStrDV(val);
    if (!stringKind) return val->GetDTD()->GetKindName();
    const CZuDV* shown = val->HoldsRawData() ? val->GetRawData() : val;
    CString text;
    shown->FormatVal(text, 0);
    if (!val->HoldsRawData()) shown->GetDTD()->FormatValDecorations(shown, text, 0);
    const int32_t colon = text.Find(':');
    return colon < 0 ? text : text.Left(colon);
}

// The value model's members whose bodies belong to this layer.

BOOL CZuDV::HasLongText(int32_t* prefixLen, int32_t* lineCount) const
{
    return ZuHasLongText(this, prefixLen, lineCount);
}

BOOL CZuDV::GetLongText(CString* prefix, std::vector<CString>* lines) const
{
    return ZuGetLongText(this, prefix, lines);
}

CString CZuDV::GetKindName() const
{
    return ZuValKindName(this);
}

// The sub-value places of the kinds without places of their own (raw data, stray data) are
// those of the place view (values/SubValuePlaces).
int32_t CZuDV::GetSubValCount() const
{
    return ZuPlaceCount(this);
}

BOOL CZuDV::_21_SetSubValPresence(int32_t idx, BOOL present, CString* message)
{
    return ZuSetPlacePresence(this, idx, present, message);
}

CString CZuDV::GetSubValName(int32_t idx, BOOL scriptForm) const
{
    return ZuPlaceName(this, idx, !scriptForm);
}

int32_t CZuDV::GetSubValIdxByName(const char* name) const
{
    return ZuPlaceIdxByName(this, name);
}

BOOL CZuDV::IsSubValOptional(int32_t idx) const
{
    return ZuIsPlaceOptional(this, idx);
}

CZuDV* CZuDV::GetSubValAt(int32_t idx) const
{
    return ZuPlaceAt(this, idx);
}

CZuDTD* CZuDV::GetSubValDTD(int32_t idx) const
{
    return ZuPlaceDTD(this, idx);
}

BOOL CZuDV::IsAbsentExtension(int32_t idx) const
{
    return ZuIsAbsentExtension(this, idx);
}

CString CZuDV::GetSubValPresenceCond(int32_t idx) const
{
    return ZuPlacePresenceCond(this, idx);
}

// One place per possible type, and one after them for a contained value of another type.
int32_t CZuDVAny::GetSubValCount() const
{
    return ZuPlaceCount(this);
}

CZuDV* CZuDVAny::GetSubValAt(int32_t idx) const
{
    return ZuPlaceAt(this, idx);
}

// The elements, then the free place where a next element can be added.
int32_t CZuDVArray::GetSubValCount() const
{
    return ZuPlaceCount(this);
}

CZuDV* CZuDVArray::GetSubValAt(int32_t idx) const
{
    return ZuPlaceAt(this, idx);
}

CZuDTD* CZuDVArray::GetSubValDTD(int32_t idx) const
{
    return ZuPlaceDTD(this, idx);
}

// Appends one element (present at the free place) or removes element idx, within the type's
// size constraint; a refusal answers false with the bound in message.
BOOL CZuDVArray::_21_SetSubValPresence(int32_t idx, BOOL present, CString* message)
{
    return ZuSetPlacePresence(this, idx, present, message);
}
