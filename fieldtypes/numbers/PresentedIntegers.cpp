#include "fieldtypes/numbers/PresentedIntegers.h"

#include "datatypes/encoding/PlainIntegerClasses.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/trace/Trace.h"

#include <cinttypes>

namespace fieldtypes {

CZuDV::EncPos FieldEncPos(int32_t start, int32_t w, bool lsbFirst)
{
    int32_t a = start;
    int32_t b = start + w - 1;
    if (lsbFirst && w > 0) {
        const bool whole = a % 8 == 0 && (b + 1) % 8 == 0 && b / 8 > a / 8;
        if (!whole) {
            a = a + 7 - 2 * (a % 8);
            b = b + 7 - 2 * (b % 8);
            if (a > b) std::swap(a, b);
        }
    }
    return CZuDV::EncPos(a, b);
}

} // namespace fieldtypes

namespace {

constexpr DWORD kNoDecorations = 0x10 | 0x80;

// A linear-formula integer (an IPv4 header length, for one) only adds a display text: it decodes
// and is marked changed as a plain integer is, so the integer fast path of wire decoding takes it.
const bool g_linearFormulaDecodesPlain = ZuDecodesAsPlainInteger(typeid(CIntegerWithLinearFormula));

const CZuDVInteger* IntOf(const CZuDV* val)
{
    return val && val->GetDTD()->AsInteger() ? static_cast<const CZuDVInteger*>(val) : nullptr;
}

} // namespace

// Formula decoration.

CIntegerWithFormula::CIntegerWithFormula(int32_t widthBits, BOOL isUnsigned, int32_t order, BOOL confined)
    : CZuDTDInteger(confined, widthBits, isUnsigned, order)
{
}

void CIntegerWithFormula::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    if (!(dispFlags & kNoDecorations)) {
        CString formula;
        bool named = false;
        try {
            named = FindNamedVal(val) != nullptr;
        } catch (const CZuExceptionDV& e) {
            if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
            named = true; // an undefined value has no formula text either
        }
        if (!named) {
            try {
                if (const CZuDVInteger* iv = IntOf(val)) formula = FormatFormula(iv->GetVal());
            } catch (const CZuExceptionDV& e) {
                if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
                formula.Empty();
            } catch (...) {
                ZuTrace("WARNING: ACCESS VIOLATION in CIntegerWithFormula::CompleteFormatting");
                formula.Empty();
            }
        }
        if (!formula.IsEmpty()) text += " (" + formula + ")";
    }
    CZuDTDInteger::FormatValDecorations(val, text, dispFlags);
}

// Linear formula.

CIntegerWithLinearFormula::CIntegerWithLinearFormula(int32_t widthBits, const CZuRangeInt& valueRange,
                                                     const char* format, BOOL isUnsigned, int32_t order,
                                                     const CZuRangeInt& codeRange)
    : CIntegerWithFormula(widthBits, isUnsigned, order, FALSE), m_codeRange(codeRange), m_valueRange(valueRange),
      m_strFormat(format ? format : "")
{
}

CString CIntegerWithLinearFormula::FormatFormula(int64_t code) const
{
    CZuRangeInt cr = m_codeRange;
    const bool implicit = cr.kind == ZU_RANGE_CLOSED && cr.min == 0 && cr.max == 0;
    if (implicit) {
        const int32_t w = GetBitWidth();
        if (IsUnsigned()) {
            cr.min = 0;
            cr.max = w >= 64 ? INT64_MAX : static_cast<int64_t>((uint64_t{1} << w) - 1);
        } else {
            cr.min = w >= 64 ? INT64_MIN : -static_cast<int64_t>(uint64_t{1} << (w - 1));
            cr.max = w >= 64 ? INT64_MAX : static_cast<int64_t>((uint64_t{1} << (w - 1)) - 1);
        }
    } else {
        if (cr.HasMin() && ((cr.kind & ZU_RANGE_MIN_EXCL) ? code <= cr.min : code < cr.min)) return CString();
        if (cr.HasMax() && ((cr.kind & ZU_RANGE_MAX_EXCL) ? code >= cr.max : code > cr.max)) return CString();
    }
    double valueSpan = 1;
    double codeSpan = 1;
    const CZuRangeInt& vr = m_valueRange;
    if (vr.HasMax()) {
        valueSpan = static_cast<double>(vr.max) - static_cast<double>(vr.min) -
                    ((vr.kind & ZU_RANGE_MAX_EXCL) ? 1 : 0) - ((vr.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0);
        codeSpan = static_cast<double>(cr.max) - static_cast<double>(cr.min) - ((cr.kind & ZU_RANGE_MAX_EXCL) ? 1 : 0) -
                   ((cr.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0);
    }
    const double result =
        (static_cast<double>(code) - static_cast<double>(cr.min)) * valueSpan / codeSpan + static_cast<double>(vr.min);
    // The format is the definition's own text with one floating-point conversion.
    char buf[256];
    const int n = snprintf(buf, sizeof buf, static_cast<const char*>(m_strFormat), result);
    if (n < 0) return CString();
    return CString(buf);
}

std::unique_ptr<CZuDTD> CIntegerWithLinearFormula::Clone(BOOL deep) const
{
    std::unique_ptr<CZuDTD> copy(new CIntegerWithLinearFormula(*this));
    if (deep) CZuDTD::CloneSubDTDs(copy.get());
    return copy;
}

// Hexadecimal decoration.

CIntegerWithHex::CIntegerWithHex(int32_t widthBits, BOOL isUnsigned, int32_t order)
    : CZuDTDInteger(FALSE, widthBits, isUnsigned, order)
{
}

void CIntegerWithHex::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    if (!(dispFlags & kNoDecorations)) {
        int32_t digits = (GetBitWidth() - 1) / 4 + 1;
        if (digits == 3) digits = 4;
        if (digits >= 5 && digits <= 7) digits = 8;
        try {
            if (const CZuDVInteger* iv = IntOf(val)) {
                const uint64_t n = static_cast<uint64_t>(iv->GetVal());
                if (ZuIsLowercaseTextStyle())
                    text.AppendFormat(" (%.*" PRIx64 " hex)", digits, n);
                else
                    text.AppendFormat(" (%.*" PRIX64 " hex)", digits, n);
            }
        } catch (const CZuExceptionDV& e) {
            if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        }
    }
    CZuDTDInteger::FormatValDecorations(val, text, dispFlags);
}

std::unique_ptr<CZuDTD> CIntegerWithHex::Clone(BOOL deep) const
{
    // The clone keeps the integer settings but not the decoration.
    return CZuDTDInteger::CloneFrom(this, deep);
}

// Binary-coded decimal.

CBCDInteger::CBCDInteger(BOOL confined, int32_t widthBits, BOOL isUnsigned, int32_t order, int64_t filler)
    : CZuDTDInteger(confined, widthBits, isUnsigned, order), m_nFiller(filler)
{
    const int32_t n = GetDigitCount();
    int64_t pow10 = 1;
    for (int32_t i = 0; i < n && i < 18; ++i)
        pow10 *= 10;
    if (isUnsigned)
        GetLastEntry()->AddRange(CZuRangeInt(0, pow10 - 1));
    else
        GetLastEntry()->AddRange(CZuRangeInt(-7 * (pow10 / 10), 7 * (pow10 / 10)));
}

void CBCDInteger::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD /*opts*/) const
{
    const auto* iv = static_cast<const CZuDVInteger*>(val);
    const int32_t first = static_cast<int32_t>(bits.GetLengthInBits());
    const int order = GetOrderCode() == 1 ? 1 : 0;
    int64_t v = iv->GetVal();
    bool negative = false;
    const bool isSigned = !IsUnsigned();
    uint64_t u = static_cast<uint64_t>(v);
    if (isSigned && v < 0) {
        u = 0 - static_cast<uint64_t>(v);
        negative = true;
    }
    const int32_t n = GetDigitCount();
    std::vector<uint32_t> digits(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        uint32_t d;
        if (i == n - 1 && isSigned)
            d = static_cast<uint32_t>(u % 8) + (negative ? 8 : 0);
        else
            d = static_cast<uint32_t>(u % 10);
        digits[static_cast<size_t>(i)] = d;
        u /= 10;
    }
    for (int32_t i = n - 1; i >= 0; --i)
        bits.AppendBits(digits[static_cast<size_t>(i)], 4, order);
    if (m_nFiller != -1) bits.AppendBits(static_cast<uint64_t>(m_nFiller) & 0xF, 4, order);
    const int32_t end = static_cast<int32_t>(bits.GetLengthInBits());
    auto* mv = const_cast<CZuDV*>(val);
    mv->SetEncPos(fieldtypes::FieldEncPos(first, end - first, order == 1));
}

void CBCDInteger::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD /*opts*/) const
{
    const int32_t first = pos;
    const int order = GetOrderCode() == 1 ? 1 : 0;
    const int32_t n = GetDigitCount();
    int64_t value = 0;
    bool negative = false;
    for (int32_t i = 0; i < n; ++i) {
        uint64_t d = bits.GetBits(static_cast<UINT>(pos), 4, order);
        pos += 4;
        if (i == 0 && !IsUnsigned()) {
            negative = (d & 8) != 0;
            d &= 7;
        }
        value = static_cast<int64_t>(static_cast<uint64_t>(value) * 10 + d);
    }
    if (m_nFiller != -1) {
        bits.GetBits(static_cast<UINT>(pos), 4, order);
        pos += 4;
    }
    auto* iv = static_cast<CZuDVInteger*>(val);
    iv->SetVal(negative ? -value : value);
    val->SetEncPos(fieldtypes::FieldEncPos(first, pos - first, order == 1));
}

std::unique_ptr<CZuDTD> CBCDInteger::Clone(BOOL deep) const
{
    std::unique_ptr<CZuDTD> copy(new CBCDInteger(*this));
    if (deep) CZuDTD::CloneSubDTDs(copy.get());
    return copy;
}
