#include "fieldtypes/telecom/DigitArrays.h"

#include "datatypes/encoding/GenericItems.h"
#include "datatypes/values/SubValuePlaces.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/script/VariantConv.h"

#include <cctype>
#include <string>

namespace {

constexpr DWORD kPreserve = 0x2000;

CZuDVArray* AsArrayVal(CZuDV* val)
{
    if (!val || !val->IsArrayKind()) AfxThrowInvalidArgException();
    return static_cast<CZuDVArray*>(val);
}

const CZuDVArray* AsArrayVal(const CZuDV* val)
{
    return AsArrayVal(const_cast<CZuDV*>(val));
}

// Finds word in text without regard to case; npos when absent.
size_t FindNoCase(const std::string& text, const char* word)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word);
}

std::string Trimmed(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

void EraseFirst(std::string& s, const char* what)
{
    const size_t at = s.find(what);
    if (at != std::string::npos) s.erase(at, std::char_traits<char>::length(what));
}

// The array text with the element count left out under the compact flag, where the digit text
// takes its place.
DWORD DigitDisplayFlags(DWORD dispFlags)
{
    return (dispFlags & 0x1000) ? (dispFlags | 0x2000) : dispFlags;
}

} // namespace

// Sender options.

void CArrayOfDigits::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    ZuWriteGenericLen(bits, static_cast<uint64_t>(m_nReceivedFiller));
}

void CArrayOfDigits::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    if (version == 1) {
        m_nReceivedFiller = static_cast<int64_t>(bits.GetBits(static_cast<UINT>(pos), 64, 1));
        pos += 64;
    } else {
        m_nReceivedFiller = static_cast<int64_t>(ZuReadGenericLen(bits, pos));
    }
}

std::unique_ptr<CZuDTD::CXSenderOpts> CArrayOfDigits::CXSenderOpts::Clone() const
{
    return std::make_unique<CXSenderOpts>(*this);
}

// The digit array.

CArrayOfDigits::CArrayOfDigits(CZuDTD* elementDTD, int32_t fillToEnd, int64_t filler, int32_t addFiller,
                               int32_t skipFiller, int32_t evenDefault)
    : CZuDTDArray(elementDTD), m_nFillToEnd(fillToEnd), m_nDigitWidth(4), m_nFiller(filler), m_nAddFiller(addFiller),
      m_nSkipFiller(skipFiller), m_nEvenDefault(evenDefault)
{
    if (const CZuDTDInteger* el = elementDTD ? elementDTD->AsInteger() : nullptr) m_nDigitWidth = el->GetBitWidth();
}

CArrayOfDigits::CArrayOfDigits(const CArrayOfDigits& src)
    : CZuDTD(src), CZuDTDArray(src), m_nFillToEnd(src.m_nFillToEnd), m_nDigitWidth(src.m_nDigitWidth),
      m_nFiller(src.m_nFiller), m_nAddFiller(src.m_nAddFiller), m_nSkipFiller(src.m_nSkipFiller),
      m_nEvenDefault(src.m_nEvenDefault)
{
}

std::unique_ptr<CZuDTD> CArrayOfDigits::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

std::unique_ptr<CZuDTD::CXSenderOpts> CArrayOfDigits::NewXSenderOpts() const
{
    return std::make_unique<CXSenderOpts>();
}

std::unique_ptr<CZuDV> CArrayOfDigits::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    auto val = std::make_unique<CArrayOfDigitsVal>(const_cast<CArrayOfDigits*>(this), creationFlags, parent, idx);
    if (m_nEvenDefault && (creationFlags & 0x40) && (val->GetSize() % 2) != 0) val->SetSize(val->GetSize() + 1);
    return val;
}

std::unique_ptr<CZuDV> CArrayOfDigits::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                  CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CArrayOfDigitsFieldVal>(const_cast<CArrayOfDigits*>(this), creationFlags, parent, idx,
                                                    storage, bitOffset);
}

CString CArrayOfDigits::GetKindDescr() const
{
    return CZuDTDArray::GetKindDescr() +
           ".\nThis particalar array type also has an editable overall value: a character string representing number "
           "digits.\n";
}

CString CArrayOfDigits::GetSyntaxDescr() const
{
    CString text = "string of the following characters: ";
    for (uint64_t v = 0; v < 16; ++v) {
        if (v > 0) text += ", ";
        text += "'" + DigitChar(v) + "'";
    }
    return text;
}

CString CArrayOfDigits::DigitChar(uint64_t v) const
{
    if (v >= 1 && v <= 9) return CString(static_cast<char>('0' + v));
    if (v > 15) {
        CString text;
        text.Format("{%llu dec}", static_cast<unsigned long long>(v));
        return text;
    }
    CString def(v == 0 ? '0' : static_cast<char>((ZuIsLowercaseTextStyle() ? 'a' : 'A') + (v - 10)));
    const CZuDTD* el = GetElementDTD();
    if (!el || el->GetNamedValCount() == 0) return def;
    auto probe = el->CreateDV(0, nullptr, -1);
    auto* iv = dynamic_cast<CZuDVInteger*>(probe.get());
    if (!iv) return def;
    iv->SetVal(static_cast<int64_t>(v));
    const CNamedVal* nv = el->FindNamedVal(iv);
    if (!nv) return def;
    const std::string name = nv->ident.GetIdText() ? nv->ident.GetIdText() : "";
    if (name.size() == 1) return CString(name.c_str());
    if (name.empty()) return def;
    static const char* const words[] = {"digit ", "sign ", "code "};
    for (const char* word : words) {
        const size_t at = FindNoCase(name, word);
        if (at == std::string::npos) continue;
        const size_t wlen = std::char_traits<char>::length(word);
        if (name.size() == wlen + 1 && !std::isspace(static_cast<unsigned char>(name.back())))
            return CString(name.substr(name.size() - 1).c_str());
        std::string rest(name);
        rest.erase(at, wlen);
        EraseFirst(rest, "=");
        EraseFirst(rest, "or filler");
        rest = Trimmed(rest);
        return rest.size() == 1 ? CString(rest.c_str()) : def;
    }
    return def;
}

CString CArrayOfDigits::GetDigitText(const CZuDVArray* val) const
{
    CString text;
    for (int32_t i = 0; i < val->GetSize(); ++i) {
        const auto* d = dynamic_cast<const CZuDVInteger*>(val->GetElement(i));
        if (!d || d->IsUndefined()) {
            text += "{[undefined]}";
            continue;
        }
        text += DigitChar(static_cast<uint64_t>(d->GetVal()));
    }
    return text;
}

BOOL CArrayOfDigits::SetDigitText(CZuDVArray* val, const char* text) const
{
    val->SetSize(0);
    if (!text) return TRUE;
    const CZuDTD* el = GetElementDTD();
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        int64_t digit = -1;
        if (c >= '1' && c <= '9') {
            digit = c - '0';
        } else {
            const std::string one(1, c);
            const CNamedVal* nv = nullptr;
            if (el) {
                for (const std::string& name : {one, "digit " + one, "sign " + one}) {
                    if ((nv = el->FindNamedValByName(name.c_str())) != nullptr) break;
                }
            }
            const auto* named = nv ? dynamic_cast<const CZuDVInteger*>(nv->GetVal()) : nullptr;
            if (named)
                digit = named->GetVal();
            else if (std::isxdigit(static_cast<unsigned char>(c)))
                digit = std::stoi(one, nullptr, 16);
        }
        if (digit < 0) return FALSE;
        const int32_t n = val->GetSize();
        val->SetSize(n + 1);
        if (auto* d = dynamic_cast<CZuDVInteger*>(val->GetElement(n))) d->SetVal(digit);
    }
    return TRUE;
}

void CArrayOfDigits::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    if (!(dispFlags & 0x10)) {
        const CString digits = GetDigitText(AsArrayVal(val));
        if (dispFlags & 0x1000) {
            text = digits;
        } else if (!digits.IsEmpty()) {
            if (!text.IsEmpty()) text += ": ";
            text += digits;
        }
    }
    CZuDTDArray::FormatValDecorations(val, text, dispFlags);
}

void CArrayOfDigits::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    CZuDTDArray::EncodeValSpecific(val, bits, opts);
    if (!m_nAddFiller || m_nDigitWidth <= 0) return;
    if (bits.GetLengthInBits() % static_cast<UINT>(2 * m_nDigitWidth) == 0) return;
    int64_t filler = m_nFiller;
    if (opts & kPreserve) {
        if (const auto* xso = dynamic_cast<const CXSenderOpts*>(val->GetXSenderOpts()))
            if (xso->m_nReceivedFiller != -1) filler = xso->m_nReceivedFiller;
    }
    const uint64_t mask = m_nDigitWidth >= 64 ? ~0ULL : ((1ULL << m_nDigitWidth) - 1);
    const uint64_t bitsOut = filler == -1 ? mask : (static_cast<uint64_t>(filler) & mask);
    const CZuDTD* el = GetElementDTD();
    bits.AppendBits(bitsOut, static_cast<UINT>(m_nDigitWidth), el && el->GetOrderCode() == 1 ? 1 : 0);
}

void CArrayOfDigits::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CZuDVArray* arr = AsArrayVal(val);
    const CZuDTD* el = GetElementDTD();
    const int order = el && el->GetOrderCode() == 1 ? 1 : 0;
    if (m_nFillToEnd) {
        arr->SetSize(0);
        const int64_t len = bits.GetLengthInBits();
        while (m_nDigitWidth > 0 && pos + static_cast<int64_t>(m_nDigitWidth) <= len) {
            const int32_t n = arr->GetSize();
            arr->SetSize(n + 1);
            arr->GetElement(n)->DecodeSpecific(bits, pos, opts);
        }
        return;
    }
    CZuDTDArray::DecodeValSpecific(val, bits, pos, opts);
    if (!m_nSkipFiller || m_nDigitWidth <= 0 || pos % (2 * m_nDigitWidth) == 0) return;
    const int64_t got =
        static_cast<int64_t>(bits.GetBits(static_cast<UINT>(pos), static_cast<UINT>(m_nDigitWidth), order));
    pos += m_nDigitWidth;
    if ((opts & kPreserve) && m_nFiller != -1 && got != m_nFiller) {
        if (auto* xso = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeXSenderOpts(val))) xso->m_nReceivedFiller = got;
    }
}

// Values.

CArrayOfDigitsVal::CArrayOfDigitsVal(CArrayOfDigits* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVArray(dtd, creationFlags, parent, idx)
{
}

void CArrayOfDigitsVal::FormatVal(CString& text, DWORD dispFlags) const
{
    CZuDVArray::FormatVal(text, DigitDisplayFlags(dispFlags));
}

void CArrayOfDigitsVal::ToVariant(VARIANT& var) const
{
    ZuSetVariantStr(dynamic_cast<const CArrayOfDigits&>(*GetDTD()).GetDigitText(this), var);
}

BOOL CArrayOfDigitsVal::FromStr(const char* text, CString*)
{
    return dynamic_cast<const CArrayOfDigits&>(*GetDTD()).SetDigitText(this, text);
}

CArrayOfDigitsFieldVal::CArrayOfDigitsFieldVal(CArrayOfDigits* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx,
                                               CZuBitString* storage, int32_t bitOffset)
    : CZuDVArrayField(dtd, creationFlags, parent, idx, storage, bitOffset)
{
}

void CArrayOfDigitsFieldVal::FormatVal(CString& text, DWORD dispFlags) const
{
    CZuDVArrayField::FormatVal(text, DigitDisplayFlags(dispFlags));
}

void CArrayOfDigitsFieldVal::ToVariant(VARIANT& var) const
{
    ZuSetVariantStr(dynamic_cast<const CArrayOfDigits&>(*GetDTD()).GetDigitText(this), var);
}

BOOL CArrayOfDigitsFieldVal::FromStr(const char* text, CString*)
{
    return dynamic_cast<const CArrayOfDigits&>(*GetDTD()).SetDigitText(this, text);
}

// The mobile network code.

namespace {

CZuDTDInteger* NewMNCDigit(int32_t order)
{
    auto* digit = new CZuDTDInteger(FALSE, 4, TRUE, order);
    digit->GetLastEntry()->AddRange(CZuRangeInt(0, 9));
    return digit;
}

} // namespace

CGSMMNC::CGSMMNC(int32_t order) : CArrayOfDigits(nullptr, 0, -1, 0, 0, 0), m_nOrder(order)
{
    m_pElementDTD = Adopt(NewMNCDigit(order));
    m_nDigitWidth = 4;
    GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(2, 3));
    auto unset = CZuDTDArray::CreateDV(0, nullptr, -1);
    auto* arr = static_cast<CZuDVArray*>(unset.get());
    arr->SetSize(2);
    for (int32_t i = 0; i < 2; ++i)
        static_cast<CZuDVInteger*>(arr->GetElement(i))->SetVal(15);
    AddNamedValDV(std::move(unset), CZuIdentified(CString("Unset"), CString(), CString(), CZuDocReference()));
}

void CGSMMNC::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD /*opts*/) const
{
    auto* arr = AsArrayVal(const_cast<CZuDV*>(val));
    if (arr->GetSize() > 3) arr->SetSize(3);
    while (arr->GetSize() < 2) {
        const int32_t n = arr->GetSize();
        arr->SetSize(n + 1);
        static_cast<CZuDVInteger*>(arr->GetElement(n))->SetVal(0);
    }
    const int order = m_nOrder == 1 ? 1 : 0;
    if (arr->GetSize() == 3)
        arr->GetElement(2)->EncodeSpecific(bits, 0);
    else
        bits.AppendBits(0xF, 4, order);
    arr->GetElement(0)->EncodeSpecific(bits, 0);
    arr->GetElement(1)->EncodeSpecific(bits, 0);
}

void CGSMMNC::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    auto* arr = AsArrayVal(val);
    const uint64_t first = bits.GetBits(static_cast<UINT>(pos), 4, m_nOrder == 1 ? 1 : 0);
    if (first == 15) {
        arr->SetSize(2);
        pos += 4;
    } else {
        arr->SetSize(3);
        arr->GetElement(2)->DecodeSpecific(bits, pos, opts);
    }
    arr->GetElement(0)->DecodeSpecific(bits, pos, opts);
    arr->GetElement(1)->DecodeSpecific(bits, pos, opts);
}

CGSMMNC* CGSMMNC::GetShared()
{
    static CGSMMNC s_shared(1);
    return &s_shared;
}

// The PLMN identity.

CGSM_MCC_MNC::CGSM_MCC_MNC() : CZuDTDStruct(TRUE)
{
    AddMbr(CZuIdentified("MCC"), CGSMMCC::GetShared(), FALSE, nullptr);
    AddMbr(CZuIdentified("MNC"), CGSMMNC::GetShared(), FALSE, nullptr);
}

CGSM_MCC_MNC* CGSM_MCC_MNC::GetShared()
{
    static CGSM_MCC_MNC s_shared;
    return &s_shared;
}

namespace {
// Built at start-up, the codes before the identity.
[[maybe_unused]] const CGSMMNC* const s_sharedMNC = CGSMMNC::GetShared();
[[maybe_unused]] const CGSM_MCC_MNC* const s_sharedPLMN = CGSM_MCC_MNC::GetShared();
} // namespace
