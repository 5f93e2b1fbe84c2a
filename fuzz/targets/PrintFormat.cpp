// Print formats typed into operations of flowchart files: the split into literals, labels and
// conversions, and every conversion printing a number, a real and a text. The lists must keep
// one literal and one label more than conversions, and no printed value may exceed the clamped
// width by more than a number's own digits.
#include "operations/print/PrintFormat.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CString format(reinterpret_cast<const char*>(data), static_cast<int>(size));
    CArrayEx<CString> literals, labels;
    CArrayEx<CZuPrintVarFormat> formats;
    ZuParsePrintFormat(format, literals, labels, formats);
    if (!format.IsEmpty()) std::abort();
    if (literals.GetSize() != formats.GetSize() + 1 || labels.GetSize() != literals.GetSize()) std::abort();
    for (int32_t i = 0; i < formats.GetSize(); ++i) {
        const CZuPrintVarFormat& f = formats[i];
        const int limit = 2 * ZU_PRINT_MAX_WIDTH + 400;
        if (ZuFormatPrintInteger(f, -1234567890123LL).GetLength() > limit) std::abort();
        if (ZuFormatPrintReal(f, -1.5e300).GetLength() > limit) std::abort();
        if (ZuFormatPrintText(f, "text").GetLength() > limit) std::abort();
    }
    return 0;
}
