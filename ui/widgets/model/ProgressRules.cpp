#include "ui/widgets/model/ProgressRules.h"

#include "foundation/system/TickCount.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

int ZuProgressPosition(uint64_t done, int64_t total, int range, int scale)
{
    if (total < 1) total = range;
    if (total == 0) total = 1;
    const double pos = double(done) / double(total) * double(range) * double(scale & 0xFF) / 100.0;
    if (pos >= 2147483647.0) return 2147483647;
    if (pos <= -2147483648.0) return -2147483647 - 1;
    return int(pos);
}

CString ZuProgressPercentText(int position, int range)
{
    long long percent = range == 0 ? 0 : (long long)position * 100 / range;
    if (percent > 100) percent = 100;
    return ZuFormat("%lld%%", percent);
}

CString ZuFormatTimeSpan(int64_t seconds, const char* format)
{
    if (seconds < 0) seconds = 0;
    std::string out;
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        char buf[32];
        switch (*++p) {
        case 'D': snprintf(buf, sizeof buf, "%lld", (long long)(seconds / 86400)); break;
        case 'H': snprintf(buf, sizeof buf, "%02d", int(seconds / 3600 % 24)); break;
        case 'M': snprintf(buf, sizeof buf, "%02d", int(seconds / 60 % 60)); break;
        case 'S': snprintf(buf, sizeof buf, "%02d", int(seconds % 60)); break;
        case '%': snprintf(buf, sizeof buf, "%%"); break;
        default: snprintf(buf, sizeof buf, "%%%c", *p); break;
        }
        out += buf;
    }
    return CString(out.c_str());
}

CProgressEstimator::CProgressEstimator()
    : m_tickMs([] { return ZuGetTickCount(); }), m_clockUs([] {
          return int64_t(
              std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count());
      })
{
}

void CProgressEstimator::Reset()
{
    m_started = false;
    m_startTick = 0;
    m_lastReportSecond = 0;
    m_lastSampleUs = 0;
    m_lastDone = 0;
    m_samples = 0;
    m_rate = 0;
}

bool CProgressEstimator::Estimate(uint64_t done, int64_t total, uint64_t& elapsedSeconds, int64_t& remainingSeconds,
                                  double* ratePerSecond)
{
    const int64_t now = m_clockUs();
    if (!m_started) {
        m_started = true;
        m_startTick = m_tickMs();
        m_lastSampleUs = now;
        m_lastDone = done;
        return false;
    }
    const uint64_t elapsed = uint32_t(m_tickMs() - m_startTick) / 1000;
    if (elapsed == m_lastReportSecond) return false;
    m_lastReportSecond = elapsed;
    elapsedSeconds = elapsed;
    if (done > m_lastDone && now > m_lastSampleUs) {
        const double sample = double(done - m_lastDone) / double(now - m_lastSampleUs);
        if (m_samples < 15) ++m_samples;
        m_rate += (sample - m_rate) / m_samples;
        m_lastDone = done;
        m_lastSampleUs = now;
    }
    if (done == 0) {
        remainingSeconds = -1;
    } else if (m_rate > 0) {
        const double left = (double(total) - double(done)) / m_rate / 1000000.0;
        remainingSeconds = left < 0 ? 0 : left > 9.0e18 ? INT64_MAX : int64_t(left);
    } else {
        remainingSeconds = -1;
    }
    if (ratePerSecond) *ratePerSecond = m_rate * 1000000.0;
    return true;
}

namespace {
using Arg = std::variant<long long, double, const char*>;

// Formats one conversion (from '%' to its letter) with an argument of the argument's own
// type; the length modifiers it holds are dropped and the right ones used.
std::string FormatOne(const std::string& spec, const Arg& arg)
{
    std::string flags; // flags, width and precision
    size_t i = 1;
    while (i < spec.size() && std::strchr("-+ #0123456789.", spec[i]))
        flags += spec[i++];
    char buf[512];
    if (const long long* v = std::get_if<long long>(&arg)) {
        snprintf(buf, sizeof buf, ("%" + flags + "lld").c_str(), *v);
    } else if (const double* d = std::get_if<double>(&arg)) {
        snprintf(buf, sizeof buf, ("%" + flags + "f").c_str(), *d);
    } else {
        snprintf(buf, sizeof buf, ("%" + flags + "s").c_str(), std::get<const char*>(arg));
    }
    return buf;
}
} // namespace

CString ZuProgressTimeLine(const char* format, uint64_t done, int64_t total, double rate, const char* elapsed,
                           const char* remaining)
{
    if (!format) return CString();
    std::vector<Arg> args;
    if (std::strstr(format, "%d"))
        args = {(long long)done, (long long)total, rate, elapsed ? elapsed : "", remaining ? remaining : ""};
    else
        args = {elapsed ? elapsed : "", remaining ? remaining : ""};
    std::string out;
    size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // A conversion runs to its first conversion letter; width and precision are bounded.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.hlLqjztI", *q) && q - p < 24)
            ++q;
        if (!*q) break;
        std::string spec(p, size_t(q - p + 1));
        // Drop oversized widths (more than three digits) so that one line stays small.
        std::string trimmed = "%";
        int digits = 0;
        for (size_t i = 1; i + 1 < spec.size(); ++i) {
            const char c = spec[i];
            if (c >= '0' && c <= '9') {
                if (++digits > 3) continue;
            } else {
                digits = 0;
            }
            trimmed += c;
        }
        trimmed += spec.back();
        if (next < args.size()) out += FormatOne(trimmed, args[next++]);
        p = q;
    }
    return CString(out.c_str());
}
