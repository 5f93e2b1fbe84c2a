#include "engine/exec/Conversions.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/net/SockAddr.h"

#include <memory>

namespace {

bool IsPrimitiveDV(const CZuDV* v)
{
    return v && v->IsPrimitive();
}

bool IsAnyDTD(const CZuDTD* d)
{
    return d && d->IsAnyKind();
}

bool IsIntegerDTD(const CZuDTD* d)
{
    return d && d->Kind() == ZuDTDKind::integer;
}

bool IsBooleanDTD(const CZuDTD* d)
{
    return d && d->Kind() == ZuDTDKind::boolean;
}

bool IsCharStrDTD(const CZuDTD* d)
{
    return d && d->Kind() == ZuDTDKind::charStr;
}

const CZuDTD* ArrayElementDTD(const CZuDTD* d)
{
    if (!d || d->Kind() != ZuDTDKind::array) return nullptr;
    const CZuDTDArray* arr = const_cast<CZuDTD*>(d)->AsArray();
    return arr ? arr->GetElementDTD() : nullptr;
}

bool IsArrayDTD(const CZuDTD* d)
{
    return d && d->Kind() == ZuDTDKind::array;
}

// Both arrays and the element type of one of them is an Any.
bool ArraysWithAnyElement(const CZuDTD* a, const CZuDTD* b)
{
    return IsArrayDTD(a) && IsArrayDTD(b) && (IsAnyDTD(ArrayElementDTD(a)) || IsAnyDTD(ArrayElementDTD(b)));
}

// The text of a primitive value as compared and parsed: the characters of a character string
// as they stand, the value text of every other kind.
CString PlainText(const CZuDV* v)
{
    if (const CZuDVCharStr* s = ZuAsCharStrDV(v)) {
        const CZuCharString& chars = s->GetChars();
        if (const char* narrow = chars.GetNarrowData()) return CString(narrow, chars.GetLength());
    }
    return v->GetText();
}

bool SetFromText(CZuDV* target, const CString& text)
{
    if (CZuDVCharStr* s = ZuAsCharStrDV(target)) {
        s->SetChars(CZuCharString(text));
        return true;
    }
    return target->FromStr(text.GetString(), nullptr) != FALSE;
}

// The text form fall-backs of a failed assignment; true when one of them set the target.
bool AssignByText(const CZuDV* source, CZuDV* target)
{
    try {
        if (IsPrimitiveDV(source) && IsPrimitiveDV(target) && SetFromText(target, PlainText(source))) return true;
    } catch (const CException&) {
    }
    try {
        const CZuDVAny* any = ZuAsAnyDV(source);
        const CZuDV* held = any ? any->GetContained() : nullptr;
        if (IsPrimitiveDV(held) && IsPrimitiveDV(target) && SetFromText(target, PlainText(held))) return true;
    } catch (const CException&) {
    }
    return false;
}

int32_t ElementWise(const CZuDV* source, CZuDV* target, int32_t strict)
{
    const CZuDVArray* src = ZuAsArrayDV(source);
    CZuDVArray* dst = ZuAsArrayDV(target);
    if (!src || !dst) return 0;
    dst->SetSize(0);
    dst->SetSize(src->GetSize());
    for (int32_t i = 0; i < src->GetSize(); ++i)
        if (!ZuAssignConverted(src->GetElement(i), dst->GetElement(i), strict)) return 0;
    return 1;
}

[[noreturn]] void TypeMismatch()
{
    AfxThrowOleException(DISP_E_TYPEMISMATCH);
}

int64_t IntOrBool(const CZuDV* v)
{
    if (const CZuDVInteger* n = ZuAsIntegerDV(v)) return n->GetVal();
    if (const CZuDVBoolean* b = ZuAsBooleanDV(v)) return b->GetVal() ? 1 : 0;
    return 0;
}

// Digits of a text in place, the first digit least significant; false on a borrow below 0 or
// when no digit changed.
bool AddToDigits(CString& text, int64_t amount)
{
    __int128 carry = amount;
    bool changed = false;
    for (int i = 0; i < text.GetLength() && carry != 0; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') continue;
        __int128 sum = (c - '0') + carry;
        __int128 digit = sum % 10;
        carry = sum / 10;
        if (digit < 0) {
            digit += 10;
            carry -= 1;
        }
        const char nc = static_cast<char>('0' + static_cast<int>(digit));
        if (nc != c) {
            text.SetAt(i, nc);
            changed = true;
        }
    }
    return carry >= 0 && changed;
}

} // namespace

int32_t ZuAssignConverted(const CZuDV* source, CZuDV* target, int32_t strict)
{
    if (!source || !target) {
        if (strict) TypeMismatch();
        return 0;
    }
    if (target->GetFlags() & ZU_DV_READONLY) throw CZuExceptionDV(target, ZuErr::readOnly);
    const CZuDTD* sd = source->GetDTD();
    const CZuDTD* td = target->GetDTD();
    if ((td && sd && td->IsCompatibleWith(sd)) || IsAnyDTD(sd)) {
        try {
            target->Assign(source);
            return 1;
        } catch (const CException&) {
            if (AssignByText(source, target)) return 1;
            if (strict) throw;
            return 0;
        }
    }
    if (IsPrimitiveDV(source) && IsPrimitiveDV(target)) {
        // A host name that does not resolve keeps its own text: the type mismatch would hide it.
        std::unique_ptr<CZuHostNotResolvedException> unresolved;
        try {
            if (SetFromText(target, PlainText(source))) return 1;
        } catch (const CZuHostNotResolvedException& e) {
            unresolved.reset(e.Clone());
        } catch (const CException&) {
        }
        if (unresolved && strict) unresolved->Throw();
        if (CZuDVInteger* n = ZuAsIntegerDV(target); n && ZuAsBooleanDV(source)) {
            n->SetVal(ZuAsBooleanDV(source)->GetVal() ? 1 : 0);
            return 1;
        }
        if (CZuDVBoolean* b = ZuAsBooleanDV(target); b && ZuAsIntegerDV(source)) {
            b->SetVal(ZuAsIntegerDV(source)->GetVal() != 0 ? 1 : 0);
            return 1;
        }
    } else if (ArraysWithAnyElement(td, sd)) {
        if (ElementWise(source, target, strict)) return 1;
    }
    if (strict) TypeMismatch();
    return 0;
}

int32_t ZuEqualsConverted(const CZuDV* a, const CZuDV* b)
{
    if (!a || !b) TypeMismatch();
    const CZuDTD* ad = a->GetDTD();
    const CZuDTD* bd = b->GetDTD();
    if ((ad && bd && ad->IsCompatibleWith(bd)) || IsAnyDTD(bd) || a->HoldsRawData() || b->HoldsRawData()) {
        try {
            return ZuIsEqual(a, b, 0) ? 1 : 0;
        } catch (const CException&) {
            if (!IsPrimitiveDV(a) || !IsPrimitiveDV(b)) throw;
            return PlainText(a) == PlainText(b) ? 1 : 0;
        }
    }
    if (IsPrimitiveDV(a) && IsPrimitiveDV(b)) {
        const bool intBool = (ZuAsIntegerDV(a) && ZuAsBooleanDV(b)) || (ZuAsBooleanDV(a) && ZuAsIntegerDV(b));
        if (intBool) return IntOrBool(a) == IntOrBool(b) ? 1 : 0;
        return PlainText(a) == PlainText(b) ? 1 : 0;
    }
    if (ArraysWithAnyElement(ad, bd)) {
        const CZuDVArray* x = ZuAsArrayDV(a);
        const CZuDVArray* y = ZuAsArrayDV(b);
        if (!x || !y || x->GetSize() != y->GetSize()) return 0;
        for (int32_t i = 0; i < x->GetSize(); ++i)
            if (!ZuIsEqual(x->GetElement(i), y->GetElement(i), 0)) return 0;
        return 1;
    }
    TypeMismatch();
}

int32_t ZuAddToValue(CZuDV* value, int64_t amount)
{
    if (!value) return 0;
    if (CZuDVInteger* n = ZuAsIntegerDV(value)) {
        n->SetVal(static_cast<int64_t>(static_cast<uint64_t>(n->GetVal()) + static_cast<uint64_t>(amount)));
        return 1;
    }
    if (CZuDVOctetStr* o = ZuAsOctetStrDV(value)) {
        __int128 carry = amount;
        const UINT length = o->GetLengthInBytes();
        for (UINT i = 0; i < length && carry != 0; ++i) {
            const __int128 sum = static_cast<__int128>(o->GetOctetAt(i)) + carry;
            const BYTE octet = static_cast<BYTE>(static_cast<uint64_t>(sum) & 0xFF);
            carry = sum >> 8;
            o->SetBits(i * 8, octet, 8, 0);
        }
        return 1;
    }
    const CZuDTD* dtd = value->GetDTD();
    if (value->IsPrimitive() && dtd && dtd->AsSized() && !value->IsFieldedKind()) {
        CString text = PlainText(value);
        if (!AddToDigits(text, amount)) return 0;
        std::unique_ptr<CZuDV> copy = value->Clone(0, 0);
        try {
            if (!SetFromText(copy.get(), text)) return 0;
        } catch (const CException&) {
            return 0;
        }
        value->Assign(copy.get());
        return 1;
    }
    return 0;
}

bool ZuIsConvertibleWith(const CZuDTD* self, const CZuDTD* other)
{
    if (!self || !other) return false;
    if (self->IsCompatibleWith(other) && other->IsCompatibleWith(self)) return true;
    if (other == CZuDTDAny::Default() || IsAnyDTD(other) || IsAnyDTD(self)) return true;
    if (self->IsPrimitive() && self->HasTextForm() && IsCharStrDTD(other)) return true;
    if (other->IsPrimitive() && other->HasTextForm() && IsCharStrDTD(self)) return true;
    if ((IsIntegerDTD(self) && IsBooleanDTD(other)) || (IsBooleanDTD(self) && IsIntegerDTD(other))) return true;
    const bool selfReal = self->Kind() == ZuDTDKind::real;
    const bool otherReal = other->Kind() == ZuDTDKind::real;
    if ((IsIntegerDTD(self) && otherReal) || (selfReal && IsIntegerDTD(other))) return true;
    return ArraysWithAnyElement(self, other);
}

bool ZuIsLooselyConvertibleWith(const CZuDTD* self, const CZuDTD* other)
{
    if (!self || !other) return false;
    if (self->IsCompatibleWith(other)) return true;
    if (other == CZuDTDAny::Default()) return true;
    if (self->IsPrimitive() && IsCharStrDTD(other)) return true;
    if (other->IsPrimitive() && IsCharStrDTD(self)) return true;
    if ((IsIntegerDTD(self) && IsBooleanDTD(other)) || (IsBooleanDTD(self) && IsIntegerDTD(other))) return true;
    return ArraysWithAnyElement(self, other);
}
