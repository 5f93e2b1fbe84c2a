// Small helpers of the shell that other subsystems share: the text of a trace time stamp, the
// initial time display options, the range-list test, string lookups, the two port variant maps
// and a scoped lock over a critical section that may be absent.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/sync/CriticalSection.h"
#include "platform/String.h"

#include <array>

// The capture trace's time display options as these helpers read and initialise them: the date
// and time formats (strftime), the sub-second precision code (0 none, 1 ms, 2 µs, 3 ns) and the
// option bytes around it, then three 32-bit values.
struct CZuTimeDisplayOptions
{
    CString dateFormat;
    CString timeFormat;
    // The option bytes before the precision, the precision code, the option bytes after it.
    std::array<BYTE, 5> before{};
    BYTE precision = 0;
    std::array<BYTE, 16> after{};
    std::array<int32_t, 3> values{};
};

void ZuInitTimeDisplayOptions(CZuTimeDisplayOptions& options);

// "." and the nanoseconds by the precision code: 3 nine digits, 2 six digits of the rounded
// microseconds, 1 three digits of the rounded milliseconds; any other code: empty. A rounding
// that reaches the next second gives carry 1 and the zero fraction (never a seventh digit).
CString ZuFormatSubSeconds(uint32_t nanoseconds, int32_t precision, int32_t* carry = nullptr);

// The text of a trace time stamp: the date format, two blanks and the time format (date and
// time), the date format alone, or the time format, of seconds + offset as UTC; with time and
// fraction shown, the sub-seconds follow. Raises E_INVALIDARG when the shifted value is below
// -43,200; the text is empty when the format gives nothing or more than 127 characters. A
// fraction rounded up to the next second shows that second.
CString ZuFormatTraceTime(const CZuTimeDisplayOptions& options, uint32_t seconds, uint32_t nanoseconds,
                          int64_t offsetSeconds, bool showDate, bool showTime, bool showFraction);

// A list of (low, high) pairs ended by a low of 0xFFFF; an empty list stands for every value.
struct ZuRange16
{
    uint16_t low;
    uint16_t high;
};
bool ZuInRangeList(const ZuRange16* list, uint16_t value);

// The first index from start upwards whose string equals text (byte comparison), or -1; a null
// text raises E_FAIL.
int32_t ZuFindString(const CArrayEx<CString>& strings, const char* text, int32_t start);
// 1, -1 or 0 by byte comparison; a null second string raises E_FAIL.
int32_t ZuCompareStrings(const char* a, const char* b);

// The decoding variant of a per-port protocol setting (the decoding settings' link code classes).
int32_t ZuPortVariantIndex1(int32_t code);
int32_t ZuPortVariantIndex2(int32_t code);

// Enters the section for its scope when one is given (and enabled).
class CZuCriticalSectionLock
{
public:
    explicit CZuCriticalSectionLock(CZuCriticalSection* section) : m_pSection(section)
    {
        if (m_pSection) m_pSection->Enter();
    }
    ~CZuCriticalSectionLock()
    {
        if (m_pSection) m_pSection->Leave();
    }
    CZuCriticalSectionLock(const CZuCriticalSectionLock&) = delete;
    CZuCriticalSectionLock& operator=(const CZuCriticalSectionLock&) = delete;

private:
    CZuCriticalSection* m_pSection;
};
