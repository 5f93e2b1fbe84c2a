#include "app/core/TraceTime.h"

#include "decoding_settings/record/DecodingSettings.h"
#include "platform/Exceptions.h"
#include "platform/HResult.h"

#include <cstring>
#include <ctime>

void ZuInitTimeDisplayOptions(CZuTimeDisplayOptions& options)
{
    options.dateFormat = "%Y-%m-%d";
    options.timeFormat = "%H:%M:%S";
    options.before = {0, 0, 0, 1, 0};
    options.precision = 2;
    options.after = {2, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1};
    options.values = {1, 1, 0};
}

CString ZuFormatSubSeconds(uint32_t nanoseconds, int32_t precision, int32_t* carry)
{
    if (carry) *carry = 0;
    uint32_t digits = 0, value = 0, whole = 0;
    switch (precision) {
    case 3: return ZuFormat(".%09u", nanoseconds);
    case 2:
        digits = 6;
        whole = 1000000;
        value = static_cast<uint32_t>((static_cast<uint64_t>(nanoseconds) + 500) / 1000);
        break;
    case 1:
        digits = 3;
        whole = 1000;
        value = static_cast<uint32_t>((static_cast<uint64_t>(nanoseconds) + 500000) / 1000000);
        break;
    default: return CString();
    }
    if (value >= whole) {
        // Rounded up to the next second.
        if (carry) *carry = 1;
        value = 0;
    }
    return ZuFormat(".%0*u", static_cast<int>(digits), value);
}

CString ZuFormatTraceTime(const CZuTimeDisplayOptions& options, uint32_t seconds, uint32_t nanoseconds,
                          int64_t offsetSeconds, bool showDate, bool showTime, bool showFraction)
{
    CString format;
    if (showDate && showTime)
        format = options.dateFormat + "  " + options.timeFormat;
    else if (showDate)
        format = options.dateFormat;
    else
        format = options.timeFormat;
    CString fraction;
    int32_t carry = 0;
    if (showTime && showFraction) fraction = ZuFormatSubSeconds(nanoseconds, options.precision, &carry);
    const int64_t shifted = static_cast<int64_t>(seconds) + offsetSeconds + carry;
    if (shifted < -43200) AfxThrowOleException(E_INVALIDARG);
    const time_t t = static_cast<time_t>(shifted);
    struct tm broken
    {
    };
    if (!gmtime_r(&t, &broken)) AfxThrowOleException(E_INVALIDARG);
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, format.GetString(), &broken);
    CString text = n ? CString(buffer) : CString();
    return text + fraction;
}

bool ZuInRangeList(const ZuRange16* list, uint16_t value)
{
    if (!list || list[0].low == 0xFFFF) return true;
    if (value == 0xFFFF) return false;
    for (const ZuRange16* r = list; r->low != 0xFFFF; ++r)
        if (r->low <= value && value <= r->high) return true;
    return false;
}

int32_t ZuFindString(const CArrayEx<CString>& strings, const char* text, int32_t start)
{
    if (!text) AfxThrowOleException(E_FAIL);
    for (int64_t i = start < 0 ? 0 : start; i < strings.GetSize(); ++i)
        if (std::strcmp(strings[i].GetString(), text) == 0) return static_cast<int32_t>(i);
    return -1;
}

int32_t ZuCompareStrings(const char* a, const char* b)
{
    if (!b) AfxThrowOleException(E_FAIL);
    const int c = std::strcmp(a ? a : "", b);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

int32_t ZuPortVariantIndex1(int32_t code)
{
    return ZuLinkCodeClassA(code);
}

int32_t ZuPortVariantIndex2(int32_t code)
{
    return ZuLinkCodeClassB(code);
}
