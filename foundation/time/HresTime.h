// The high-resolution time value: seconds since 1970 and nanoseconds, with its arithmetic and
// its text forms.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

struct hres_time
{
    uint32_t seconds = 0;     // since 1970-01-01 00:00 UTC, modulo 2^32
    uint32_t nanoseconds = 0; // 0..999999999

    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;

    static hres_time invalid() { return hres_time{kInvalid, kInvalid}; }
    bool is_invalid() const { return seconds == kInvalid && nanoseconds == kInvalid; }

    // From a count of 100-ns units since 1601-01-01 UTC.
    static hres_time from_filetime(int64_t count);

    // a - b; a b later than a gives the invalid time and a warning line in the trace.
    static hres_time subtract(const hres_time& a, const hres_time& b);

    // "-1.500"-style text of a duration; precision 0 whole seconds (rounded), 1 milliseconds,
    // 2 microseconds, 3 nanoseconds. The invalid time gives an empty text.
    static CString to_duration_text(const hres_time& t, int precision);

    // The fraction of t's nanoseconds at the precision; when rounding reaches the next whole
    // second the fraction shows zeros and t.seconds is increased by one.
    static CString fraction_text(hres_time& t, int precision);

    // Local calendar time of t: "%Y-%m-%d %H:%M:%S" with the date, else "%H:%M:%S", then the
    // fraction. An unconvertible time gives an empty text.
    static CString to_clock_text(const hres_time& t, bool withDate, int precision);

    bool operator==(const hres_time& o) const { return seconds == o.seconds && nanoseconds == o.nanoseconds; }
    bool operator!=(const hres_time& o) const { return !(*this == o); }
};

// The signed duration a - b: seconds read as a signed 32-bit number, nanoseconds 0..999999999.
// Seconds 2^31 or more apart give the invalid time and a warning line.
hres_time subtract_with_possible_negative_result(const hres_time& a, const hres_time& b);

// 100-ns units from 1601-01-01 to 1970-01-01.
constexpr int64_t kZuFileTimeOf1970 = 116444736000000000LL;
