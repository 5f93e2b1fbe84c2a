#include "foundation/errors/ErrorMessages.h"

#include "foundation/errors/ErrorCodes.h"
#include "platform/StringResources.h"

#include <cstdarg>
#include <iterator>

namespace {

// The string-resource form of the table of formats.
struct CErrorResources
{
    ZuStringResource entries[std::size(kZuErrorFormats)];
    constexpr CErrorResources() : entries()
    {
        for (std::size_t i = 0; i < std::size(kZuErrorFormats); ++i)
            entries[i] = ZuStringResource{static_cast<UINT>(kZuErrorFormats[i].code), kZuErrorFormats[i].text};
    }
};
const CErrorResources s_errorMessages;

} // namespace

void ZuEnsureErrorMessages()
{
    static const bool registered =
        (ZuRegisterStringTable(s_errorMessages.entries, std::size(s_errorMessages.entries)), true);
    (void)registered;
}

CString ZuErrDetail::FormatChecked(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text = ZuFormatV(format, args);
    va_end(args);
    return text;
}

namespace {
const bool s_registeredAtStart = (ZuEnsureErrorMessages(), true);
} // namespace
