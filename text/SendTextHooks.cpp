#include "text/SendTextHooks.h"

#include "foundation/trace/Trace.h"
#include "stack/decode/Decode.h"
#include "stack/send/SendText.h"
#include "text/TextType.h"

namespace {

const CZuTextType* TextTypeOf(const CZuDV* val)
{
    return val ? ZuAsTextType(const_cast<CZuDTD*>(val->GetDTD())) : nullptr;
}

bool IsTextValue(const CZuDV* val)
{
    return TextTypeOf(val) != nullptr;
}

bool EncodeText(const CZuDV* val, CString& text)
{
    const CZuTextType* type = TextTypeOf(val);
    if (!type) return false;
    CZuCharString out;
    CZuTextType::ErrorTrace trace;
    if (!type->EncodeText(val, out, trace, ZU_TXT_METHOD_TEXT)) {
        trace.Commit();
        const CZuTextType::ErrorDescrItem* item = trace.items.empty() ? nullptr : &trace.items.front();
        ZuTrace("WARNING: text PDU not encoded as text: error %d at %d%s%s", item ? item->nCode : 0,
                item ? static_cast<int32_t>(item->nPos) : -1, item && !item->strText.IsEmpty() ? ": " : "",
                item ? item->strText.GetString() : "");
        return false;
    }
    text = out.GetStr();
    return true;
}

CString CharsFromBits(const CZuDV* val, const CZuBitString& bits)
{
    const CZuTextType* type = TextTypeOf(val);
    CZuCharString chars;
    ZuBitsToTextChars(bits, 0, type ? type->GetCharWidth() : 8, chars);
    return chars.GetStr();
}

const CZuDTD* ReprTypeOf(const CZuDTD* dtd)
{
    const CZuTextType* type = ZuAsTextType(const_cast<CZuDTD*>(dtd));
    return type ? type->GetTextMethodTarget() : nullptr;
}

const CZuSendTextHooks kHooks{&IsTextValue, &EncodeText, &CharsFromBits, &ReprTypeOf};

} // namespace

bool ZuInstallTextSendHooks()
{
    ZuSetSendTextHooks(&kHooks);
    return true;
}
