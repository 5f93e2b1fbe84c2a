// Text forms, text readers, equality and field validation of the bit, octet and character
// string kinds.
#include "datatypes/model/ValueCasts.h"
#include "datatypes/text/KindText.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/text/CharStrEscape.h"
#include "datatypes/text/ValueFromText.h"
#include "datatypes/text/ValueText.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/script/VariantConv.h"
#include "foundation/text/StringHelpers.h"

#include <cstring>
#include <vector>

namespace {

void FormatCharStr(const CZuDVCharStr* v, CString& text, DWORD flags, int32_t* prefixLen)
{
    const CZuDTDCharStr* dtd = v->GetDTD()->AsCharStr();
    const CZuCharString& chars = v->GetChars();
    CString body;
    for (int32_t i = 0; i < chars.GetLength(); ++i)
        body += dtd->CharToText(static_cast<DWORD>(chars.GetAt(i)), flags);
    if (flags & ZU_DISP_EDITABLE) {
        const DWORD style = flags & ZU_DISP_QUOTE_MASK;
        const char q = style == 3 ? '\'' : '"';
        const char qs[2] = {q, 0};
        if (style == 1) {
            body.Replace(qs, CString(qs) + qs);
        } else {
            body.Replace("\\", "\\\\");
            body.Replace(qs, CString("\\") + qs);
        }
        text = CString(qs) + body + qs;
        return;
    }
    text.Empty();
    if (!(flags & ZU_DISP_NO_COUNT)) {
        text.Format(ZuIsLowercaseTextStyle() ? "%d chars" : "%d Chars", chars.GetLength());
        if (chars.GetLength() > 0) text += ": ";
    }
    const bool quote = !(flags & ZU_DISP_NO_QUOTES) && (!body.IsEmpty() || (flags & ZU_DISP_NO_COUNT));
    if (quote) text += "\"";
    if (prefixLen) *prefixLen = text.GetLength();
    text += body;
    if (quote) text += "\"";
}

void FormatOctetStr(const CZuDVOctetStr* v, CString& text, DWORD flags, int32_t* prefixLen)
{
    const bool withCount = !(flags & (ZU_DISP_EDITABLE | ZU_DISP_NO_COUNT));
    UINT maxOctets = 0xFFFFFFFFu;
    if (flags & ZU_DISP_SHORT_OCTETS) {
        const CZuDV::EncPos pos = v->GetEncPos();
        if (!v->HasEncPos() || pos.valuePos.first < 0 || pos.valuePos.first % 8 == 0) maxOctets = 5;
    }
    int prefix = 0;
    text = v->FormatOctets(withCount, maxOctets, (flags & ZU_DISP_EDITABLE) ? nullptr : &prefix);
    if (prefixLen) *prefixLen = prefix;
    if (flags & ZU_DISP_EDITABLE) {
        text = ZuQuoteValText(text, flags);
        return;
    }
    if (!v->HasFields()) return;
    if (flags & ZU_DISP_FIELDS_MARKER)
        text = (flags & ZU_DISP_NO_COMPOSED) ? CString() : CString("{...}");
    else if (!(flags & ZU_DISP_NO_COMPOSED))
        text += " = {...}";
}

void FormatBitStr(const CZuDVBitStr* v, CString& text, DWORD flags, int32_t* prefixLen)
{
    const bool withCount = !(flags & (ZU_DISP_EDITABLE | ZU_DISP_NO_COUNT));
    int prefix = 0;
    text = v->Format(withCount, false, 0xFFFFFFFFu, (flags & ZU_DISP_EDITABLE) ? nullptr : &prefix);
    if (prefixLen) *prefixLen = prefix;
    if (flags & ZU_DISP_EDITABLE) {
        text = ZuQuoteValText(text, flags);
        return;
    }
    const bool ownLines = (flags & ZU_DISP_BITS_ON_LINES) != 0;
    CString list;
    if (!(flags & ZU_DISP_NO_NAMES)) {
        const CZuDTDBitStr* dtd = v->GetDTD()->AsBitStr();
        const UINT length = v->GetLengthInBits();
        for (const CZuDTDBitStr::CNamedBit& nb : dtd->m_namedBits) {
            if (nb.nBit < 0 || static_cast<UINT>(nb.nBit) >= length) continue;
            if (!list.IsEmpty()) list += ownLines ? "\r\n" : ", ";
            list.AppendFormat("%s (bit #%d): %d", static_cast<const char*>(nb.ident.GetId()), nb.nBit,
                              static_cast<int>(v->GetBits(static_cast<UINT>(nb.nBit), 1, 0)));
        }
    }
    if (!list.IsEmpty() && !ownLines) text += " (" + list + ")";
    if (!(flags & ZU_DISP_NO_COMPOSED) && v->HasFields()) text += " = {...}";
    if (!list.IsEmpty() && ownLines) text += "\r\n" + list;
}

bool ReadBitDigits(const char* text, CZuBitString& bits)
{
    for (const char* p = text; *p; ++p)
        if (*p != '0' && *p != '1') return false;
    bits.Empty();
    for (UINT i = 0; text[i]; ++i)
        bits.SetBits(i, text[i] == '1' ? 1 : 0, 1, 0);
    return true;
}

bool ReadHexOctets(const char* text, std::vector<BYTE>& bytes)
{
    const int room = (static_cast<int>(strlen(text)) + 1) / 3;
    const int n = ZuParseHexBytes(text, nullptr, TRUE);
    if (n < 0 || n > room) return false;
    bytes.assign(static_cast<size_t>(n), 0);
    if (n > 0) ZuParseHexBytes(text, bytes.data(), TRUE);
    return true;
}

void AssignBits(CZuDV* val, CZuBitString& target, const CZuBitString& bits)
{
    target = bits;
    val->MarkChanged(1);
}

void ThrowMismatch()
{
    ZuThrowDispError(DISP_E_TYPEMISMATCH);
}

} // namespace

bool ZuFormatStringKindVal(const CZuDV* val, CString& text, DWORD flags, int32_t* prefixLen)
{
    if (auto* c = ZuAsCharStrDV(val)) return FormatCharStr(c, text, flags, prefixLen), true;
    if (auto* o = ZuAsOctetStrDV(val)) return FormatOctetStr(o, text, flags, prefixLen), true;
    if (auto* b = ZuAsBitStrDV(val)) return FormatBitStr(b, text, flags, prefixLen), true;
    return false;
}

int32_t ZuStringKindFromStr(CZuDV* val, const char* text)
{
    if (auto* c = ZuAsCharStrDV(val)) {
        CZuCharString chars;
        ZuCharStrFromText(c->GetDTD()->AsCharStr(), text, chars);
        c->SetChars(chars);
        return 1;
    }
    if (auto* o = ZuAsOctetStrDV(val)) {
        std::vector<BYTE> bytes;
        CZuBitString bits;
        if (ReadHexOctets(text, bytes)) {
            o->SetData(bytes.data(), static_cast<UINT>(bytes.size()));
            o->MarkChanged(1);
            return 1;
        }
        if (ReadBitDigits(text, bits) && bits.GetLengthInBits() % 8 == 0) {
            AssignBits(o, *o, bits);
            return 1;
        }
        return 0;
    }
    if (auto* b = ZuAsBitStrDV(val)) {
        CZuBitString bits;
        if (ReadBitDigits(text, bits)) {
            AssignBits(b, *b, bits);
            return 1;
        }
        std::vector<BYTE> bytes;
        if (ReadHexOctets(text, bytes)) {
            CZuBitString octets(bytes.data(), static_cast<int>(bytes.size()));
            AssignBits(b, *b, octets);
            return 1;
        }
        return 0;
    }
    return -1;
}

bool ZuStringKindFromVariant(CZuDV* val, const VARIANT& var)
{
    auto* c = ZuAsCharStrDV(val);
    auto* o = ZuAsOctetStrDV(val);
    auto* b = ZuAsBitStrDV(val);
    if (!c && !o && !b) return false;
    std::vector<VARIANT> elems;
    if (ZuGetVariantVector(var, elems)) {
        struct CClear
        {
            std::vector<VARIANT>& e;
            ~CClear()
            {
                for (VARIANT& v : e)
                    VariantClear(&v);
            }
        } clear{elems};
        if (c) {
            CZuCharString chars;
            for (const VARIANT& e : elems) {
                CString s;
                if (e.vt == VT_BSTR && ZuVariantTryStr(e, s) && s.GetLength() == 1) {
                    chars.AppendChar(static_cast<unsigned char>(s[0]));
                    continue;
                }
                int64_t n = 0;
                if (!ZuVariantTryInt64(e, n) || n < 0 || n > 0x7FFFFFFF) ThrowMismatch();
                chars.AppendChar(static_cast<int32_t>(n));
            }
            c->SetChars(chars);
            return true;
        }
        CZuBitString bits;
        const UINT width = o ? 8 : 1;
        for (size_t i = 0; i < elems.size(); ++i) {
            int64_t n = 0;
            if (!ZuVariantTryInt64(elems[i], n) || n < 0 || n >= (1 << width)) ThrowMismatch();
            bits.SetBits(static_cast<UINT>(i) * width, static_cast<ULONGLONG>(n), width, 0);
        }
        if (o)
            AssignBits(o, *o, bits);
        else
            AssignBits(b, *b, bits);
        return true;
    }
    if (o && (var.vt == VT_I2 || var.vt == VT_I4)) ThrowMismatch();
    if (ZuStringKindFromStr(val, ZuVariantToStr(var)) <= 0) ThrowMismatch();
    return true;
}
