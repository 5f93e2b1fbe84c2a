// The descriptor of a script VARIANT.
#include "datatypes/checking/AnyTypes.h"

#include "datatypes/text/CharStrEscape.h"
#include "platform/Bstr.h"

CZuDTD* ZuDTDForVariant(const VARIANT& var)
{
    const VARIANT* v = &var;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    switch (v->vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4: return CZuDTDInteger::Default();
    case VT_BSTR: {
        CZuCharString chars;
        const CString text = ZuBstrToNarrow(v->bstrVal);
        return ZuCharStrFromText(CZuDTDCharStr::Default(), text, chars) == 1 ? CZuDTDCharStr::Default() : nullptr;
    }
    case VT_BOOL: return CZuDTDBoolean::Default();
    default: return CZuDTDFreeVariant::Default();
    }
}

CZuDTD* CZuDTDAny::DTDForVariant(const VARIANT& var) const
{
    return ZuDTDForVariant(var);
}
