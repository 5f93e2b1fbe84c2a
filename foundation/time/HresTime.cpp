#include "foundation/time/HresTime.h"

#include "foundation/trace/Trace.h"

#include <ctime>

namespace {
constexpr uint32_t kNanosPerSecond = 1000000000u;

bool IsLater(const hres_time& a, const hres_time& b)
{
    return a.seconds > b.seconds || (a.seconds == b.seconds && a.nanoseconds > b.nanoseconds);
}
} // namespace

hres_time hres_time::from_filetime(int64_t count)
{
    int64_t since1970 = count - kZuFileTimeOf1970;
    int64_t secs = since1970 / 10000000;
    int64_t rest = since1970 % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --secs;
    }
    hres_time t;
    t.seconds = static_cast<uint32_t>(static_cast<uint64_t>(secs));
    t.nanoseconds = static_cast<uint32_t>(rest * 100);
    return t;
}

hres_time hres_time::subtract(const hres_time& a, const hres_time& b)
{
    if (IsLater(b, a)) {
        ZuTrace("WARNING: subtracting greater hres_time from the less one: %d:%d - %d:%d",
                static_cast<int32_t>(a.seconds), static_cast<int32_t>(a.nanoseconds), static_cast<int32_t>(b.seconds),
                static_cast<int32_t>(b.nanoseconds));
        return invalid();
    }
    hres_time r;
    uint32_t borrow = 0;
    if (a.nanoseconds < b.nanoseconds) {
        r.nanoseconds = a.nanoseconds + kNanosPerSecond - b.nanoseconds;
        borrow = 1;
    } else {
        r.nanoseconds = a.nanoseconds - b.nanoseconds;
    }
    r.seconds = a.seconds - borrow - b.seconds;
    return r;
}

hres_time subtract_with_possible_negative_result(const hres_time& a, const hres_time& b)
{
    int64_t aSeconds = a.seconds;
    hres_time r;
    if (a.nanoseconds < b.nanoseconds) {
        r.nanoseconds = a.nanoseconds + kNanosPerSecond - b.nanoseconds;
        --aSeconds;
    } else {
        r.nanoseconds = a.nanoseconds - b.nanoseconds;
    }
    int64_t diff = aSeconds - static_cast<int64_t>(b.seconds);
    if (diff >= (int64_t(1) << 31) || diff <= -(int64_t(1) << 31)) {
        ZuTrace("WARNING: subtract_with_possible_negative_result with too great difference: %d:%d - %d:%d",
                static_cast<int32_t>(a.seconds), static_cast<int32_t>(a.nanoseconds), static_cast<int32_t>(b.seconds),
                static_cast<int32_t>(b.nanoseconds));
        return hres_time::invalid();
    }
    r.seconds = static_cast<uint32_t>(static_cast<int32_t>(diff));
    return r;
}

CString hres_time::fraction_text(hres_time& t, int precision)
{
    uint32_t divisor;
    uint32_t limit;
    const char* format;
    switch (precision) {
    case 1:
        divisor = 1000000;
        limit = 1000;
        format = ".%03u";
        break;
    case 2:
        divisor = 1000;
        limit = 1000000;
        format = ".%06u";
        break;
    case 3:
        divisor = 1;
        limit = kNanosPerSecond;
        format = ".%09u";
        break;
    default: return CString();
    }
    uint32_t value = (t.nanoseconds + divisor / 2) / divisor;
    if (value >= limit) {
        value = 0;
        t.seconds += 1;
    }
    return ZuFormat(format, value);
}

CString hres_time::to_duration_text(const hres_time& t, int precision)
{
    if (t.is_invalid()) return CString();
    CString text;
    hres_time v = t;
    if (static_cast<int32_t>(v.seconds) < 0) {
        text = "-";
        if (v.nanoseconds > 0) {
            v.seconds = static_cast<uint32_t>(-static_cast<int64_t>(static_cast<int32_t>(v.seconds)) - 1);
            v.nanoseconds = kNanosPerSecond - v.nanoseconds;
        } else {
            v.seconds = static_cast<uint32_t>(-static_cast<int64_t>(static_cast<int32_t>(v.seconds)));
        }
    }
    if (precision == 0) {
        if (v.nanoseconds >= kNanosPerSecond / 2) v.seconds += 1;
        text.AppendFormat("%d", static_cast<int32_t>(v.seconds));
        return text;
    }
    CString fraction = fraction_text(v, precision);
    text.AppendFormat("%d", static_cast<int32_t>(v.seconds));
    text += fraction;
    return text;
}

CString hres_time::to_clock_text(const hres_time& t, bool withDate, int precision)
{
    hres_time v = t;
    CString fraction;
    if (precision == 0) {
        if (v.nanoseconds >= kNanosPerSecond / 2) v.seconds += 1;
    } else {
        fraction = fraction_text(v, precision);
    }
    time_t when = static_cast<time_t>(v.seconds);
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) return CString();
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &local);
    if (n == 0) return CString();
    CString text(buffer, static_cast<int>(n));
    text += fraction;
    return text;
}
