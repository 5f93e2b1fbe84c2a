// Values typed as text (step editors, scripts, settings) and script VARIANTs read into a value of a
// chosen type, and the object-identifier and character-string text readers. Octet 0 picks the
// type, octet 1 the mode; the rest is the text. A refused text answers false or raises a value
// error; the value is shown afterwards.
#include "fuzz/FuzzTypes.h"

#include "platform/Bstr.h"
#include "platform/Variant.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    using namespace fuzzing;
    CFuzzTypes& types = CFuzzTypes::Get();
    const CZuDTD* dtd = types.Pick(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    auto v = NewValue(dtd);
    try {
        switch (data[1] % 5) {
        case 0: {
            CString error;
            (void)ZuTryFromStr(v.get(), text.c_str(), &error, data[1] & 0x80 ? TRUE : FALSE);
            break;
        }
        case 1: (void)ZuValFromStr(v.get(), text.c_str()); break;
        case 2: {
            struct CCleared
            {
                VARIANT var;
                CCleared() { VariantInit(&var); }
                ~CCleared() { VariantClear(&var); }
            } arg;
            arg.var.vt = VT_BSTR;
            arg.var.bstrVal = ZuSysAllocString(std::string_view(text));
            ZuValFromVariant(v.get(), arg.var);
            break;
        }
        case 3: {
            std::vector<CZuDVObjId::CComponent> arcs;
            (void)ZuParseObjIdText(text.c_str(), arcs);
            break;
        }
        default: {
            CZuCharString chars;
            const CZuDTDCharStr* cs = (data[1] & 0x80) ? &types.wide : CZuDTDCharStr::Default();
            (void)ZuCharStrFromText(cs, CString(text.c_str()), chars);
            break;
        }
        }
        (void)v->GetDisplayText(TRUE);
    } catch (const CExceptionEx&) {
    } catch (const COleException&) {
    }
    return 0;
}
