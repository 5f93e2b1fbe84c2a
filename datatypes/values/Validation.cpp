// Validation of values against their types: the base steps and the kind overrides.
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"

#include "datatypes/checking/ConstraintChecking.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/text/KindText.h"
#include "datatypes/text/ObjIdText.h"
#include "datatypes/text/ValueText.h"

#include <cctype>
#include <typeinfo>

void ZuThrowViolation(const CZuDV* val, const CString& message, int32_t weak, DWORD flags)
{
    CString text = message;
    if (!text.IsEmpty() && isupper(static_cast<unsigned char>(text[0]))) {
        char* p = text.GetBuffer(text.GetLength());
        p[0] = static_cast<char>(tolower(static_cast<unsigned char>(p[0])));
        text.ReleaseBuffer(text.GetLength());
    }
    throw CZuExceptionConstraintViolation(val, text, (flags & ZU_VALIDATE_ALL_WEAK) ? 1 : weak);
}

namespace {

CString DescribeSet(const CZuDC* set)
{
    CZuFormattedList list;
    set->Describe(list);
    CString text;
    for (int64_t i = 0; i < list.GetSize(); ++i) {
        if (i > 0 && !text.IsEmpty()) text += " ";
        text += list[i].GetText();
    }
    return text;
}

// The position of the first failing constraint set, or -1.
int32_t FirstFailingSet(const CZuDTD* dtd, const CZuDV* val, DWORD flags)
{
    int32_t fail = -1;
    if (dtd->Check(val, flags, &fail)) return -1;
    return fail;
}

// Whether the value passes the constraint list of a type whose list is known here without
// asking the type: the plain integer type with no sets of its own (its width, sign and named
// values) and the plain structure type with no sets (nothing to check). Only the exact classes
// count, since a derived type may check its own way (the class is told by its type record alone,
// without comparing names; a class not told so goes the general way). False also when the value
// fails: the general way then finds the same failing set and raises the violation.
bool PassesPlainType(const CZuDV* val, const CZuDTD* dtd)
{
    if (val->IsIntegerKind()) {
        if (&typeid(*dtd) != &typeid(CZuDTDInteger)) return false;
        const CZuDTDInteger* type = dtd->AsInteger();
        return type->GetSetCount() == 0 && ZuCheckIntegerImplicit(type, val);
    }
    if (val->IsStructKind() && &typeid(*dtd) == &typeid(CZuDTDStruct)) return dtd->AsStruct()->GetSetCount() == 0;
    return false;
}

[[noreturn]] void ThrowFailingSet(const CZuDV* val, const CZuDTD* dtd, int32_t fail, DWORD flags);

// The list of a type of the plain integer class with sets of its own, walked over its entries
// directly; a failing set raises its violation as the base steps do.
[[gnu::noinline]] void ValidateIntegerSets(const CZuDV* val, const CZuDTDInteger* type, DWORD flags)
{
    if (const int32_t fail = ZuFirstFailingIntegerSet(type, val, flags); fail >= 0)
        ThrowFailingSet(val, type, fail, flags);
}

// Whether the number is one of the named values of a type without a hashed index of its names,
// read from plain, set integers (as the type's own check compares them) up to the one found. False
// also when a named value of another form comes first: the type's own check then decides.
inline bool FoundAmongPlainNames(const CZuDTDInteger* type, int64_t number)
{
    if (type->HasNamedValIndex()) return false;
    for (int32_t i = 0, count = type->GetNamedValCount(); i < count; ++i) {
        const CZuDV* named = type->GetNamedVal(i).GetVal();
        if (!named || &typeid(*named) != &typeid(CZuDVInteger)) return false;
        const auto* n = static_cast<const CZuDVInteger*>(named);
        if (n->CZuDVInteger::IsUndefined()) return false;
        if (n->CZuDVInteger::DoGetVal() == number) return true;
    }
    return false;
}

// The base steps of an integer value, with the common case answered in place: a value without
// raw or stray data of the plain integer type without sets of its own passes when the type's own
// check (width, sign and, when confined, the named values) accepts it; a value of the plain
// integer class has its set number compared with the width and sign directly and, when confined
// to named values, looked for among plain named values directly. With sets of its own the plain
// type's list is walked directly (what its constraint test walks). Any other case, and a value
// that the direct tests do not admit, takes the type's own check or the base steps (which find
// the same outcome, or the violation to raise).
inline void ValidateIntegerBase(const CZuDV* val, DWORD flags)
{
    if (!val->GetPseudoSubVal(ZU_IDX_RAW_DATA) && !val->GetPseudoSubVal(ZU_IDX_STRAY)) {
        const auto* iv = ZuAsIntegerDV(val);
        const CZuDTDInteger* type = iv ? iv->GetIntegerDTD() : nullptr;
        if (type && val->GetDTD() == type && &typeid(*type) == &typeid(CZuDTDInteger)) {
            if (type->GetSetCount() != 0) {
                ValidateIntegerSets(val, type, flags);
                return;
            }
            const DWORD typeFlags = type->GetFlags();
            if (&typeid(*val) == &typeid(CZuDVInteger) && !iv->CZuDVInteger::IsUndefined()) {
                const int64_t number = iv->CZuDVInteger::DoGetVal();
                if (!(typeFlags & ZU_DTD_OPTION_A)) {
                    if (ZuFitsIntegerWidth(typeFlags, number)) return;
                } else if (ZuFitsIntegerWidth(typeFlags, number) && FoundAmongPlainNames(type, number)) {
                    return;
                } else if (ZuCheckIntegerImplicit(type, val)) {
                    return;
                }
            } else if (ZuCheckIntegerImplicit(type, val)) {
                return;
            }
        }
    }
    ZuValidateBase(val, flags);
}

// Whether the members of a plain structure whose members are deferred all pass, told from the
// numbers the deferral gives (CZuDVStructured::ReadDeferredMbrNumber) without making them. A
// member of the plain integer type without sets of its own passes as ValidateIntegerBase passes
// a plain integer of it; a member of another integer type has a stand-in of its number and type
// checked by the same steps (the layout admits no member whose check reads anything but the
// value: no table or relation constraints). False when one of them cannot be told so or fails:
// the members are then made and validated one by one, which finds the same outcome or the
// violation to raise.
[[gnu::noinline]] bool DeferredMembersPass(const CZuDVStructured* s, int32_t count, DWORD flags)
{
    const CZuDTDMembered* dtd = s->GetMemberedDTD();
    for (int32_t i = 0; i < count; ++i) {
        int64_t number = 0;
        if (!s->ReadDeferredMbrNumber(i, number)) return false;
        const CZuDTD* type = dtd->GetMbr(i).pDTD;
        const CZuDTDInteger* integer = type ? type->AsInteger() : nullptr;
        if (!integer) return false;
        const DWORD typeFlags = type->GetFlags();
        if (&typeid(*type) == &typeid(CZuDTDInteger) && integer->GetSetCount() == 0 &&
            ZuFitsIntegerWidth(typeFlags, number) &&
            (!(typeFlags & ZU_DTD_OPTION_A) || FoundAmongPlainNames(integer, number)))
            continue;
        const CZuDVInteger standIn(number, const_cast<CZuDTDInteger*>(integer));
        try {
            ValidateIntegerBase(&standIn, flags);
        } catch (const CZuExceptionDV&) {
            return false;
        }
    }
    return true;
}

// The members of a structured value without raw data, in order. A plain structure's member
// places are read directly (what its member access answers below the place count); its deferred
// members are made only when their numbers do not tell that they pass.
inline void ValidateMembersInPlace(const CZuDVStructured* s, DWORD flags)
{
    const int32_t count = s->GetMemberedDTD()->GetMbrCount();
    const bool places = &typeid(*s) == &typeid(CZuDVStruct);
    if (places && s->HasDeferredMbrs() && count <= s->GetMbrPlaceCount() && DeferredMembersPass(s, count, flags))
        return;
    const int32_t placeCount = places ? s->GetMbrPlaceCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const CZuDV* m = i < placeCount ? s->GetMbrPlace(i) : s->GetSubValAt(i);
        if (!m) continue;
        // Integers, the most common members, take only the base steps (as ZuValidate does).
        if (m->IsIntegerKind())
            ValidateIntegerBase(m, flags);
        else
            ZuValidate(m, flags);
    }
}

[[gnu::noinline]] void ValidateMembers(const CZuDVStructured* s, DWORD flags)
{
    ValidateMembersInPlace(s, flags);
}

// The violations of the base steps, made apart from them so that the steps stay small.
[[noreturn]] [[gnu::noinline]] void ThrowFailingSet(const CZuDV* val, const CZuDTD* dtd, int32_t fail, DWORD flags)
{
    CString message;
    if (const CZuDC* set = dtd->GetAt(fail)) message = DescribeSet(set);
    if (message.IsEmpty()) message = ZU_SEE_TYPE_DEFINITION;
    const int32_t weak = (flags & ZU_VALIDATE_EXT_RULES) && dtd->HasExtMarkerAt(fail) ? 1 : 0;
    ZuThrowViolation(val, message, weak, flags);
}

// Raw data in place of the value (raw), or trailing stray data after it.
[[noreturn]] [[gnu::noinline]] void ThrowPseudoData(const CZuDV* val, bool raw, DWORD flags)
{
    ZuThrowViolation(val, raw ? ZuFormatError(ZuErr::substitutedWithRawData) : ZuFormatError(ZuErr::trailingStrayData),
                     1, flags);
}

} // namespace

void ZuValidateBase(const CZuDV* val, DWORD flags)
{
    if (val->HoldsRawData()) {
        if (flags & ZU_VALIDATE_NO_RAW) return;
        ThrowPseudoData(val, true, flags);
    }
    const CZuDTD* dtd = val->GetDTD();
    if (!PassesPlainType(val, dtd))
        if (const int32_t fail = FirstFailingSet(dtd, val, flags); fail >= 0) ThrowFailingSet(val, dtd, fail, flags);
    if (!(flags & ZU_VALIDATE_NO_RAW) && val->GetPseudoSubVal(ZU_IDX_STRAY)) ThrowPseudoData(val, false, flags);
}

namespace {

// The fields of an octet or bit string, each validated with every violation weak. Kept out of
// line: most strings have no fields, and their check stays without the frame the walk needs.
[[gnu::noinline]] void ValidateStringFields(const CZuDVFielded* f, int32_t count, DWORD flags)
{
    for (int32_t i = 0; i < count; ++i) {
        const CZuDV* field = f->GetSubValAt(i);
        if (!field) continue;
        if (std::unique_ptr<CZuExceptionDV> e = CZuDVRef(field, 1).Validate(flags | ZU_VALIDATE_ALL_WEAK)) e->Throw();
    }
}

// The fields of a value of a string kind with fields (octet or bit string) that holds no raw
// data, under the extension rules.
inline void ValidateStringKind(const CZuDVFielded* f, DWORD flags)
{
    // A string without fields (most are) has nothing more to check.
    const int32_t count = f->GetMemberedDTD()->GetMbrCount();
    if (count == 0) return;
    if (f->GetDTD()->AsOctetStr() && (f->GetDTD()->GetFlags() & 0x10)) return;
    ValidateStringFields(f, count, flags);
}

} // namespace

bool ZuStringKindValidate(const CZuDV* val, DWORD flags)
{
    const auto* f = ZuAsFieldedDV(val);
    if (!f || !(ZuAsOctetStrDV(val) || ZuAsBitStrDV(val))) return false;
    if (!(flags & ZU_VALIDATE_EXT_RULES) || val->HoldsRawData()) return true;
    ValidateStringKind(f, flags);
    return true;
}

namespace {

// The steps of each kind that holds other values or fields, each out of line: the entry that
// tells the kinds apart only hands the value on, and needs no frame of its own.

[[gnu::noinline]] void ValidateAny(const CZuDVAny* any, DWORD flags)
{
    if (!any->GetContained()) ZuThrowViolation(any, "empty ANY", 0, flags);
    ZuValidate(any->GetContained(), flags);
}

[[gnu::noinline]] void ValidateArray(const CZuDVArray* arr, DWORD flags)
{
    if (!arr->HoldsRawData())
        for (int32_t i = 0; i < arr->GetSize(); ++i)
            ZuValidate(arr->GetElement(i), flags);
    ZuValidateBase(arr, flags);
}

[[gnu::noinline]] void ValidateUnion(const CZuDVUnion* u, DWORD flags)
{
    if (!u->HoldsRawData())
        if (const CZuDV* chosen = u->GetChosenVal()) ZuValidate(chosen, flags);
    ZuValidateBase(u, flags);
}

[[gnu::noinline]] void ValidateStructured(const CZuDVStructured* s, DWORD flags)
{
    if (!s->HoldsRawData()) ValidateMembersInPlace(s, flags);
    ZuValidateBase(s, flags);
}

// Octet and bit strings (the two fielded kinds) have their fields checked under the extension
// rules when they hold no raw data (what ZuStringKindValidate tests first).
[[gnu::noinline]] void ValidateFielded(const CZuDVFielded* f, DWORD flags)
{
    ZuValidateBase(f, flags);
    if ((flags & ZU_VALIDATE_EXT_RULES) && !f->HoldsRawData()) ValidateStringKind(f, flags);
}

} // namespace

// Contained values, elements and members are validated through this entry directly, not through
// their Validate member (no kind overrides it). The kind code tells the steps: integers hold no
// other values and are no strings (only the base steps apply); an ANY its contained value; object
// identifiers their arcs; arrays, unions and structures (not the fielded strings) their
// elements, chosen alternative or members when they hold no raw data, then the base steps; the
// fielded strings the base steps, then their fields; every other kind the base steps.
void ZuValidate(const CZuDV* val, DWORD flags)
{
    switch (val->Kind()) {
    case ZuDVKind::integer:
    case ZuDVKind::integerField:
    case ZuDVKind::size: ValidateIntegerBase(val, flags); return;
    case ZuDVKind::any: ValidateAny(static_cast<const CZuDVAny*>(val), flags); return;
    case ZuDVKind::objId: ZuObjIdValidate(static_cast<const CZuDVObjId*>(val), flags); return;
    case ZuDVKind::array:
    case ZuDVKind::arrayField: ValidateArray(static_cast<const CZuDVArray*>(val), flags); return;
    case ZuDVKind::unionKind:
    case ZuDVKind::unionField:
    case ZuDVKind::open:
    case ZuDVKind::openField: ValidateUnion(static_cast<const CZuDVUnion*>(val), flags); return;
    case ZuDVKind::structured:
    case ZuDVKind::structure:
    case ZuDVKind::structField: ValidateStructured(static_cast<const CZuDVStructured*>(val), flags); return;
    case ZuDVKind::bitStr:
    case ZuDVKind::octetStr: ValidateFielded(static_cast<const CZuDVFielded*>(val), flags); return;
    default: ZuValidateBase(val, flags); return;
    }
}

void ZuObjIdValidate(const CZuDVObjId* val, DWORD flags)
{
    ZuValidateBase(val, flags);
    if (val->HoldsRawData()) return;
    if (val->Components().size() < 2) ZuThrowViolation(val, ZuFormatError(ZuErr::tooFewArcs), 0, flags);
    try {
        ZuObjIdCheckArcs(val);
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZuErr::arcNotPermitted) throw;
        throw CZuExceptionConstraintViolation(val, e.GetPlainMessage(), (flags & ZU_VALIDATE_ALL_WEAK) ? 1 : 0);
    }
}

std::unique_ptr<CZuExceptionDV> CZuDVRef::Validate(DWORD flags, BOOL structured) const
{
    try {
        if (structured) {
            if (auto* s = ZuAsStructuredDV(m_pVal); s && !s->HoldsRawData()) ValidateMembers(s, flags);
            ZuValidateBase(m_pVal, flags);
        } else {
            ZuValidate(m_pVal, flags);
        }
    } catch (const CZuExceptionDV& e) {
        return std::unique_ptr<CZuExceptionDV>(static_cast<CZuExceptionDV*>(e.Clone()));
    }
    return nullptr;
}

void CZuDV::Validate(DWORD flags, void*) const
{
    ZuValidate(this, flags);
}
