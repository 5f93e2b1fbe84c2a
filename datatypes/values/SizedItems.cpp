// Items of sized values for scripts.
#include "datatypes/values/SizedItems.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/text/ObjIdText.h"
#include "datatypes/values/SizedValues.h"
#include "foundation/script/VariantConv.h"

namespace {

[[noreturn]] void BadIndex()
{
    AfxThrowOleException(DISP_E_BADINDEX);
}

void CheckIndex(int32_t index, int64_t size)
{
    if (index < 0 || index >= size) BadIndex();
}

// The octet of a script item (VT_UI1 directly, a text only of digits and '+', else converted).
BYTE ZuItemToOctet(const VARIANT& item)
{
    return ZuVariantToByte(item);
}

void SetCharItemAt(CZuDVCharStr* val, int32_t index, DWORD code)
{
    if (index < 0) BadIndex();
    const CZuCharString& cur = val->GetChars();
    CZuCharString text;
    if (code > 255 || cur.IsWide()) text.Widen();
    const int32_t length = std::max(cur.GetLength(), index + 1);
    if (length > cur.GetLength()) ZuCheckHugeDV(val, length, 0x100000, nullptr);
    for (int32_t i = 0; i < length; ++i)
        text.AppendChar(i == index ? static_cast<int32_t>(code) : (i < cur.GetLength() ? cur.GetAt(i) : 0));
    val->SetChars(text);
}

} // namespace

void ZuSizedGetItem(CZuDV* val, VARIANT& result, int32_t index)
{
    if (auto* arr = ZuAsArrayDV(val)) {
        CheckIndex(index, arr->GetSize());
        CZuDV* element = arr->GetElement(index);
        while (element->HoldsRawData())
            element = element->GetRawData();
        element->ToVariant(result, true);
        return;
    }
    if (auto* octets = ZuAsOctetStrDV(val)) {
        CheckIndex(index, octets->GetLengthInBytes());
        ZuSetVariantByte(octets->GetOctetAt(static_cast<UINT>(index)), result);
        return;
    }
    if (auto* bits = ZuAsBitStrDV(val)) {
        CheckIndex(index, bits->GetLengthInBits());
        ZuSetVariantByte(static_cast<BYTE>(bits->GetBits(static_cast<UINT>(index), 1, 0)), result);
        return;
    }
    if (auto* chars = ZuAsCharStrDV(val)) {
        CheckIndex(index, chars->GetChars().GetLength());
        const CZuDTDCharStr* dtd = chars->GetDTD()->AsCharStr();
        ZuSetVariantStr(dtd->CharToText(static_cast<DWORD>(chars->GetChars().GetAt(index)), 0), result);
        return;
    }
    if (auto* oid = ZuAsObjIdDV(val)) {
        CheckIndex(index, static_cast<int64_t>(oid->Components().size()));
        VariantClear(&result);
        result.vt = VT_UI4;
        result.ulVal = static_cast<uint32_t>(oid->Components()[static_cast<size_t>(index)].nArc);
        return;
    }
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

void ZuSizedSetItem(CZuDV* val, const VARIANT& item, int32_t index)
{
    if (index < 0) BadIndex();
    if (auto* arr = ZuAsArrayDV(val)) {
        if (index >= arr->GetSize()) arr->SetSize(index + 1);
        arr->GetElement(index)->SetFromVariant(item);
        return;
    }
    if (auto* octets = ZuAsOctetStrDV(val)) {
        const BYTE octet = ZuItemToOctet(item);
        if (static_cast<UINT>(index) >= octets->GetLengthInBytes()) octets->SetSize(index + 1);
        octets->SetBits(static_cast<UINT>(index) * 8, octet, 8, 0);
        octets->MarkChanged(1);
        return;
    }
    if (auto* bits = ZuAsBitStrDV(val)) {
        const BYTE bit = ZuItemToOctet(item);
        if (bit >= 2) AfxThrowOleException(DISP_E_OVERFLOW);
        if (static_cast<UINT>(index) >= bits->GetLengthInBits()) bits->SetSize(index + 1);
        bits->SetBits(static_cast<UINT>(index), bit, 1, 0);
        bits->MarkChanged(1);
        return;
    }
    if (auto* chars = ZuAsCharStrDV(val)) {
        const CString text = ZuVariantToStr(item);
        int32_t pos = 0;
        DWORD code = 0;
        const CZuDTDCharStr* dtd = chars->GetDTD()->AsCharStr();
        if (!dtd->NextCharFromText(text, pos, code) || pos != text.GetLength())
            AfxThrowOleException(DISP_E_TYPEMISMATCH);
        SetCharItemAt(chars, index, code);
        return;
    }
    if (auto* oid = ZuAsObjIdDV(val)) {
        CZuDVObjId::CComponent arc;
        uint32_t number = 0;
        if (ZuVariantTryUInt(item, number)) {
            arc.nArc = number;
        } else {
            std::vector<CZuDVObjId::CComponent> parsed;
            if (!ZuParseObjIdText(ZuVariantToStr(item), parsed) || parsed.size() != 1)
                AfxThrowOleException(DISP_E_TYPEMISMATCH);
            arc = parsed[0];
        }
        std::vector<CZuDVObjId::CComponent>& arcs = oid->Components();
        if (static_cast<size_t>(index) >= arcs.size()) arcs.resize(static_cast<size_t>(index) + 1);
        arcs[static_cast<size_t>(index)] = arc;
        oid->MarkChanged(1);
        return;
    }
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

void ZuSizedRemoveAt(CZuDV* val, int32_t start, int32_t count)
{
    if (auto* arr = ZuAsArrayDV(val)) {
        if (count < 0) AfxThrowOleException(DISP_E_OVERFLOW);
        if (start < 0 || static_cast<int64_t>(start) + count > arr->GetSize()) BadIndex();
        CArrayEx<std::unique_ptr<CZuDV>>& elements = arr->Elements();
        elements.RemoveAt(start, count);
        for (int32_t i = start; i < static_cast<int32_t>(elements.GetSize()); ++i)
            elements[i]->SetParent(arr, i);
        arr->MarkChanged(1);
        return;
    }
    if (auto* bits = ZuAsBitStrDV(val)) {
        const int64_t length = bits->GetLengthInBits();
        if (count < 0 || start < 0 || static_cast<int64_t>(start) + count > length) BadIndex();
        if (count == 0) return;
        const UINT after = static_cast<UINT>(start + count);
        CZuBitString saved;
        bits->ExtractBits(after, saved, static_cast<UINT>(length) - after);
        bits->SetBitLength(static_cast<UINT>(start));
        bits->Append(saved, 0);
        bits->MarkChanged(1);
        return;
    }
    ZuSizedRemoveItems(val, start, count);
}

void ZuCharStrSetMid(CZuDVCharStr* val, const CZuDVCharStr* source, int32_t start, int32_t count)
{
    CZuCharString text;
    text.AssignMid(source->GetChars(), start, count);
    val->SetChars(text);
    val->MarkChanged(1);
}

// The sized-collection operations of value kinds.

void CZuDVSized::SetItem(const VARIANT& value, int32_t index)
{
    ZuSizedSetItem(SizedDV(), value, index);
}

void CZuDVSized::RemoveAt(int32_t index, int32_t count)
{
    ZuSizedRemoveAt(SizedDV(), index, count);
}

void CZuDVCharStr::SetMid(const CZuDVCharStr* source, int32_t start, int32_t count)
{
    ZuCharStrSetMid(this, source, start, count);
}

void CZuDVSized::GetItem(VARIANT& result, int32_t index)
{
    ZuSizedGetItem(SizedDV(), result, index);
}
