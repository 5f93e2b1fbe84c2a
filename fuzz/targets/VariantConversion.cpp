// Script arguments: a VARIANT built from the input (octet 0 its type, octet 1 the conversion
// flags, then 8 octets of payload or the text of a string) is converted to every scalar type, read
// by the foundation's VARIANT helpers, and set into values of the data-type system.
#include "fuzz/FuzzTypes.h"

#include "foundation/script/VariantConv.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

#include <cstring>
#include <string>

namespace {

constexpr VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I2,  VT_I4,  VT_R4,  VT_R8, VT_CY,  VT_DATE, VT_BSTR, VT_ERROR,
                              VT_BOOL,  VT_I1,   VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT,  VT_UINT};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const VARTYPE vt = kTypes[data[0] % kTypeCount];
    const bool byRef = (data[0] & 0x80) != 0;
    const uint16_t flags = static_cast<uint16_t>(data[1]);
    VARIANT src;
    VariantInit(&src);
    src.vt = vt;
    if (vt == VT_BSTR) {
        src.bstrVal = ZuSysAllocString(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    } else {
        uint64_t payload = 0;
        std::memcpy(&payload, data + 2, size - 2 < sizeof payload ? size - 2 : sizeof payload);
        src.ullVal = payload;
        if (vt == VT_BOOL) src.boolVal = (payload & 1) ? VARIANT_TRUE : VARIANT_FALSE;
    }
    VARIANT outer;
    VariantInit(&outer);
    const VARIANT* arg = &src;
    if (byRef) {
        outer.vt = VT_BYREF | VT_VARIANT;
        outer.pvarVal = &src;
        arg = &outer;
    }
    for (VARTYPE to : kTypes) {
        VARIANT dst;
        VariantInit(&dst);
        (void)VariantChangeType(&dst, arg, flags, to);
        VariantClear(&dst);
    }
    CString text;
    (void)ZuVariantTryStr(*arg, text);
    (void)ZuVariantToDisplayStr(*arg);
    int32_t i = 0;
    int64_t l = 0;
    double d = 0;
    uint32_t u = 0;
    (void)ZuVariantTryInt(*arg, i);
    (void)ZuVariantTryInt64(*arg, l);
    (void)ZuVariantTryDouble(*arg, d);
    (void)ZuVariantTryUInt(*arg, u);
    VARIANT copy;
    VariantInit(&copy);
    if (VariantCopyInd(&copy, arg) == S_OK) {
        (void)ZuCoerceVariant(copy, kTypes[data[1] % kTypeCount]);
        VariantClear(&copy);
    }
    // Values of the data-type system take script arguments of any type.
    using namespace fuzzing;
    auto v = NewValue(CFuzzTypes::Get().Pick(static_cast<uint8_t>(data[1] >> 4)));
    try {
        v->SetFromVariant(*arg);
        (void)v->GetDisplayText(TRUE);
    } catch (const CExceptionEx&) {
    } catch (const COleException&) {
    }
    VariantClear(&src);
    return 0;
}
