#include "fieldtypes/telecom/AccessPointName.h"

#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/model/DVCharStr.h"
#include "foundation/script/VariantConv.h"

#include <string>

namespace {

constexpr DWORD kPreserve = 0x2000;

CZuDVArray* AsArrayVal(CZuDV* val)
{
    if (!val || !val->IsArrayKind()) AfxThrowInvalidArgException();
    return static_cast<CZuDVArray*>(val);
}

CZuDVCharStr* LabelOf(CZuDV* elem)
{
    auto* st = dynamic_cast<CZuDVStructured*>(elem);
    CZuDV* label = st ? st->CreateSubValByName("Label", 0) : nullptr;
    return label && label->IsCharStrKind() ? static_cast<CZuDVCharStr*>(label) : nullptr;
}

CString LabelText(const CZuDV* elem)
{
    const auto* st = dynamic_cast<const CZuDVStructured*>(elem);
    const CZuDV* label = st ? st->GetSubValByName("Label") : nullptr;
    if (!label || !label->IsCharStrKind()) return CString();
    const CZuCharString& chars = static_cast<const CZuDVCharStr*>(label)->GetChars();
    if (!chars.IsWide()) return chars.GetStr();
    CString text;
    for (int32_t i = 0; i < chars.GetLength(); ++i)
        text += static_cast<char>(chars.GetAt(i));
    return text;
}

// Keeps "Length" equal to the label's size.
void SetLength(CZuDV* elem, int64_t size)
{
    auto* st = dynamic_cast<CZuDVStructured*>(elem);
    if (auto* len = st ? dynamic_cast<CZuDVInteger*>(st->CreateSubValByName("Length", 0)) : nullptr) len->SetVal(size);
}

void AppendLabel(CZuDVArray* val, const std::string& piece)
{
    CZuDV* elem = fieldtypes::AppendElem(val);
    if (CZuDVCharStr* label = LabelOf(elem)) label->SetChars(CZuCharString(piece.c_str()));
    SetLength(elem, static_cast<int64_t>(piece.size()));
}

// Whether the octets from pos to the end read as length-prefixed labels that end exactly at the
// end of the data.
bool IsLabelSequence(const CZuBitString& bits, int32_t pos)
{
    const UINT end = bits.GetLengthInBits();
    if (pos < 0 || (end - static_cast<UINT>(pos)) % 8 != 0) return false;
    UINT p = static_cast<UINT>(pos);
    while (p < end) {
        const UINT len = static_cast<UINT>(bits.GetBits(p, 8, 0));
        p += 8;
        if (len * 8 > end - p) return false;
        p += len * 8;
    }
    return true;
}

DWORD APNDisplayFlags(DWORD dispFlags)
{
    return (dispFlags & 0x1000) ? (dispFlags | 0x2000) : dispFlags;
}

} // namespace

C3GPPAPN::C3GPPAPN(int32_t dottedForm) : CSpreadArray(nullptr), m_nDottedForm(dottedForm)
{
    auto* elem = Adopt(std::make_unique<CZuDTDStruct>(TRUE));
    auto* length = Adopt(std::make_unique<CZuDTDInteger>(FALSE, 8, TRUE, 0));
    auto* label = Adopt(std::make_unique<CZuDTDCharStr>(8, FALSE, 0, FALSE));
    CZuDCAlphabetAlt alt;
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '0', '9'});
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'A', 'Z'});
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'z'});
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '-', '-'});
    ZuAddAlphabet(label->GetLastEntry()->GetPart2(), alt);
    elem->AddMbr(CZuIdentified("Length"), length, FALSE, nullptr);
    elem->AddSizedMbr(CZuIdentified("Label"), label, "Length", nullptr);
    m_pElementDTD = elem;
    GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(ZU_RANGE_MIN, 1, 0));
}

C3GPPAPN::C3GPPAPN(const C3GPPAPN& src) : CZuDTD(src), CSpreadArray(src), m_nDottedForm(src.m_nDottedForm) {}

std::unique_ptr<CZuDV> C3GPPAPN::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<C3GPPAPNVal>(const_cast<C3GPPAPN*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> C3GPPAPN::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                            CZuDV* parent, int32_t idx) const
{
    return std::make_unique<C3GPPAPNFieldVal>(const_cast<C3GPPAPN*>(this), creationFlags, parent, idx, storage,
                                              bitOffset);
}

CString C3GPPAPN::GetKindDescr() const
{
    return CZuDTDArray::GetKindDescr() +
           ".\nThis particalar array type also has an editable overall value: a character string representing APN.\n";
}

CString C3GPPAPN::GetAPNText(const CZuDVArray* val)
{
    CString text;
    for (int32_t i = 0; i < val->GetSize(); ++i) {
        if (i > 0) text += ".";
        text += LabelText(val->GetElement(i));
    }
    return text;
}

void C3GPPAPN::SetAPNText(CZuDVArray* val, const char* text)
{
    val->SetSize(0);
    if (!text) return;
    const std::string s(text);
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t dot = s.find('.', pos);
        const size_t end = dot == std::string::npos ? s.size() : dot;
        AppendLabel(val, s.substr(pos, end - pos));
        pos = end + 1;
    }
}

bool C3GPPAPN::IsDotted(const CZuDV* val)
{
    return (val->GetSenderFlags() & (dottedFormFlag >> 4)) != 0;
}

void C3GPPAPN::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    if (m_nDottedForm) {
        const bool dotted = (opts & kPreserve) ? IsDotted(val) : (opts & dottedFormFlag) != 0;
        if (dotted) {
            const CString text = GetAPNText(static_cast<const CZuDVArray*>(AsArrayVal(const_cast<CZuDV*>(val))));
            for (int32_t i = 0; i < text.GetLength(); ++i)
                bits.AppendBits(static_cast<unsigned char>(text[i]), 8, 0);
            bits.AppendBits(0, 8, 0);
            return;
        }
    }
    CSpreadArray::EncodeValSpecific(val, bits, opts);
}

void C3GPPAPN::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CZuDVArray* arr = AsArrayVal(val);
    const UINT end = bits.GetLengthInBits();
    bool dotted = false;
    if (m_nDottedForm && pos >= 0) {
        // The dotted form has a '.' in it and does not read as well-formed labels (a label of
        // 46 octets starts with the octet 0x2E).
        for (UINT p = static_cast<UINT>(pos); p + 8 <= end && !dotted; p += 8)
            dotted = bits.GetBits(p, 8, 0) == '.';
        if (dotted && IsLabelSequence(bits, pos)) dotted = false;
    }
    const DWORD flags = val->GetSenderFlags() << 4;
    val->SetOptFlags(dotted ? (flags | dottedFormFlag) : (flags & ~dottedFormFlag));
    if (!dotted) {
        CSpreadArray::DecodeValSpecific(val, bits, pos, opts);
        return;
    }
    arr->SetSize(0);
    std::string label;
    for (;;) {
        if (static_cast<UINT>(pos) + 8 > end) {
            AppendLabel(arr, label);
            return;
        }
        const char c = static_cast<char>(bits.GetBits(static_cast<UINT>(pos), 8, 0));
        pos += 8;
        if (c != 0 && c != '.') {
            label += c;
            continue;
        }
        AppendLabel(arr, label);
        if (c == 0) return;
        label.clear();
    }
}

void C3GPPAPN::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    CSpreadArray::FormatValDecorations(val, text, dispFlags);
    if (dispFlags & 0x10) return;
    const CString name = GetAPNText(AsArrayVal(const_cast<CZuDV*>(val)));
    if (dispFlags & 0x1000) {
        text = name;
        return;
    }
    if (name.IsEmpty()) return;
    if (!text.IsEmpty()) text += ": ";
    text += name;
}

C3GPPAPN* C3GPPAPN::GetShared()
{
    static C3GPPAPN s_shared(0);
    return &s_shared;
}

namespace {
[[maybe_unused]] const C3GPPAPN* const s_sharedAPN = C3GPPAPN::GetShared();
} // namespace

// Values.

C3GPPAPNVal::C3GPPAPNVal(C3GPPAPN* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVArray(dtd, creationFlags, parent, idx)
{
}

void C3GPPAPNVal::FormatVal(CString& text, DWORD dispFlags) const
{
    CZuDVArray::FormatVal(text, APNDisplayFlags(dispFlags));
}

void C3GPPAPNVal::ToVariant(VARIANT& var) const
{
    ZuSetVariantStr(C3GPPAPN::GetAPNText(this), var);
}

BOOL C3GPPAPNVal::FromStr(const char* text, CString*)
{
    C3GPPAPN::SetAPNText(this, text);
    return TRUE;
}

C3GPPAPNFieldVal::C3GPPAPNFieldVal(C3GPPAPN* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx,
                                   CZuBitString* storage, int32_t bitOffset)
    : CZuDVArrayField(dtd, creationFlags, parent, idx, storage, bitOffset)
{
}

void C3GPPAPNFieldVal::FormatVal(CString& text, DWORD dispFlags) const
{
    CZuDVArrayField::FormatVal(text, APNDisplayFlags(dispFlags));
}

void C3GPPAPNFieldVal::ToVariant(VARIANT& var) const
{
    ZuSetVariantStr(C3GPPAPN::GetAPNText(this), var);
}

BOOL C3GPPAPNFieldVal::FromStr(const char* text, CString*)
{
    C3GPPAPN::SetAPNText(this, text);
    return TRUE;
}
