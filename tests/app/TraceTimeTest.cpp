// Trace time texts against Debian's python3 datetime and date -u over a table of seconds,
// fractions, offsets and precisions; the initial display options; the range lists, string
// lookups and port variant maps.
#include "app/core/TraceTime.h"

#include "platform/Exceptions.h"
#include "platform/HResult.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CTimeCase
{
    uint32_t seconds;
    uint32_t nanoseconds;
    int64_t offset;
    int precision;
    bool date, time, fraction;
};

const CTimeCase kTimes[] = {
    {0, 0, 0, 2, true, true, true},
    {1734567890, 123456789, 0, 1, true, true, true},
    {1734567890, 123456789, 0, 2, true, true, true},
    {1734567890, 123456789, 0, 3, true, true, true},
    {1734567890, 123456789, 0, 0, true, true, true},
    {1734567890, 999999500, 0, 2, true, true, true}, // rounds up into the next second
    {1734567890, 999500000, 0, 1, true, true, true}, // the same in milliseconds
    {1734567890, 999499999, 0, 1, false, true, true},
    {1735689599, 999999999, 0, 2, true, true, true}, // the year's last microsecond rounds to the new year
    {1734567890, 500, 3600, 2, true, true, true},
    {1734567890, 499, -7200, 2, true, true, true},
    {86400, 0, -43200, 3, true, true, true},
    {0, 0, -43200, 2, true, true, false},
    {4294967295u, 1, 0, 3, true, true, true},
    {951782400, 0, 0, 2, true, false, true}, // date alone: no fraction
    {951782400, 250000000, 19800, 1, false, true, true},
};

std::string Python(const CTimeCase& c)
{
    // The reference: datetime of the shifted instant in integer nanoseconds, rounded half up.
    const char* script = R"(import datetime, sys
s, ns, off, prec, d, t, f = (int(x) for x in sys.argv[1:])
total = (s + off) * 10**9 + ns
digits = {1: 3, 2: 6, 3: 9}.get(prec, 0) if (t and f) else 0
unit = 10 ** (9 - digits) if digits else 10**9
rounded = (total + unit // 2) // unit * unit if digits and digits < 9 else total
secs, rest = divmod(rounded if digits else total, 10**9)
dt = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=secs)
fmt = "%Y-%m-%d  %H:%M:%S" if d and t else ("%Y-%m-%d" if d else "%H:%M:%S")
text = dt.strftime(fmt)
if digits:
    text += "." + str(rest // (10 ** (9 - digits))).zfill(digits)
print(text)
)";
    const std::string cmd = "/usr/bin/python3 -c '" + std::string(script) + "' " + std::to_string(c.seconds) + " " +
                            std::to_string(c.nanoseconds) + " " + std::to_string(c.offset) + " " +
                            std::to_string(c.precision) + " " + std::to_string(c.date) + " " + std::to_string(c.time) +
                            " " + std::to_string(c.fraction);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "(no python)";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    std::string s = got ? line : "";
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

std::string Date(int64_t seconds)
{
    const std::string cmd = "date -u -d @" + std::to_string(seconds) + " '+%Y-%m-%d  %H:%M:%S'";
    FILE* p = popen(cmd.c_str(), "r");
    char line[128] = {};
    const bool got = p && std::fgets(line, sizeof line, p);
    if (p) pclose(p);
    std::string s = got ? line : "";
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

TEST(TraceTime, AgreesWithPythonDatetimeAndDate)
{
    CZuTimeDisplayOptions options;
    ZuInitTimeDisplayOptions(options);
    for (const CTimeCase& c : kTimes) {
        SCOPED_TRACE(std::to_string(c.seconds) + "." + std::to_string(c.nanoseconds) + " off " +
                     std::to_string(c.offset) + " prec " + std::to_string(c.precision));
        options.precision = static_cast<BYTE>(c.precision);
        const CString text = ZuFormatTraceTime(options, c.seconds, c.nanoseconds, c.offset, c.date, c.time, c.fraction);
        EXPECT_EQ(std::string(text.GetString()), Python(c));
        if (c.date && c.time && c.nanoseconds == 0) {
            EXPECT_EQ(std::string(text.GetString()).substr(0, 20), Date(int64_t(c.seconds) + c.offset));
        }
    }
}

TEST(TraceTime, LimitsAndFormats)
{
    CZuTimeDisplayOptions options;
    ZuInitTimeDisplayOptions(options);
    EXPECT_STREQ(options.dateFormat, "%Y-%m-%d");
    EXPECT_STREQ(options.timeFormat, "%H:%M:%S");
    EXPECT_EQ(options.precision, 2);
    EXPECT_EQ(options.before, (std::array<BYTE, 5>{0, 0, 0, 1, 0}));
    EXPECT_EQ(options.after, (std::array<BYTE, 16>{2, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(options.values, (std::array<int32_t, 3>{1, 1, 0}));
    // Below -43,200 the shifted value is refused.
    EXPECT_NO_THROW(ZuFormatTraceTime(options, 0, 0, -43200, true, true, true));
    try {
        ZuFormatTraceTime(options, 0, 0, -43201, true, true, true);
        ADD_FAILURE() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, E_INVALIDARG);
    }
    // A format that gives more than 127 characters gives the empty text (the fraction stays).
    options.timeFormat = CString(std::string(200, 'x').c_str());
    EXPECT_STREQ(ZuFormatTraceTime(options, 0, 0, 0, false, true, true), ".000000");
    options.timeFormat = CString(std::string(127, 'y').c_str());
    EXPECT_EQ(ZuFormatTraceTime(options, 0, 0, 0, false, true, false).GetLength(), 127);
    // The sub-second texts.
    EXPECT_STREQ(ZuFormatSubSeconds(5, 3), ".000000005");
    EXPECT_STREQ(ZuFormatSubSeconds(1499, 2), ".000001");
    EXPECT_STREQ(ZuFormatSubSeconds(1500, 2), ".000002");
    EXPECT_STREQ(ZuFormatSubSeconds(499999, 1), ".000");
    EXPECT_STREQ(ZuFormatSubSeconds(500000, 1), ".001");
    EXPECT_STREQ(ZuFormatSubSeconds(123, 7), "");
}

TEST(TraceTime, RangeListsLookupsAndVariantMaps)
{
    const ZuRange16 empty[] = {{0xFFFF, 0}};
    const ZuRange16 five9[] = {{5, 9}, {0xFFFF, 0}};
    const ZuRange16 two[] = {{20, 30}, {1, 2}, {0xFFFF, 0}};
    const struct
    {
        const ZuRange16* list;
        uint16_t value;
        bool in;
    } ranges[] = {{empty, 0, true},   {empty, 0xFFFF, true},  {five9, 5, true}, {five9, 9, true}, {five9, 4, false},
                  {five9, 10, false}, {five9, 0xFFFF, false}, {two, 2, true},   {two, 25, true},  {two, 3, false}};
    for (const auto& r : ranges)
        EXPECT_EQ(ZuInRangeList(r.list, r.value), r.in) << r.value;

    CArrayEx<CString> strings;
    for (const char* s : {"a", "B", "a", "b"})
        strings.Add(s);
    EXPECT_EQ(ZuFindString(strings, "a", 0), 0);
    EXPECT_EQ(ZuFindString(strings, "a", 1), 2);
    EXPECT_EQ(ZuFindString(strings, "b", 0), 3);
    EXPECT_EQ(ZuFindString(strings, "c", 0), -1);
    EXPECT_EQ(ZuFindString(strings, "a", 9), -1);
    EXPECT_THROW(ZuFindString(strings, nullptr, 0), COleException);
    EXPECT_EQ(ZuCompareStrings("a", "b"), -1);
    EXPECT_EQ(ZuCompareStrings("b", "B"), 1);
    EXPECT_EQ(ZuCompareStrings("x", "x"), 0);
    EXPECT_THROW(ZuCompareStrings("x", nullptr), COleException);

    const int32_t v1[][2] = {{4, 0}, {7, 1}, {9, 2}, {10, 3}, {17, 4}, {0, 5}, {8, 5}};
    for (const auto& v : v1)
        EXPECT_EQ(ZuPortVariantIndex1(v[0]), v[1]) << v[0];
    const int32_t v2[][2] = {{8, 0},  {15, 1}, {30, 2}, {41, 3}, {34, 4}, {16, 5},
                             {29, 6}, {18, 7}, {25, 8}, {9, 9},  {-1, 9}};
    for (const auto& v : v2)
        EXPECT_EQ(ZuPortVariantIndex2(v[0]), v[1]) << v[0];

    // The lock holds the section for its scope: another thread cannot take it meanwhile.
    CZuCriticalSection cs(TRUE);
    auto takenElsewhere = [&] {
        bool taken = false;
        std::thread([&] {
            taken = cs.GetSystemLock()->try_lock();
            if (taken) cs.GetSystemLock()->unlock();
        }).join();
        return taken;
    };
    {
        CZuCriticalSectionLock lock(&cs);
        CZuCriticalSectionLock none(nullptr);
        EXPECT_FALSE(takenElsewhere());
    }
    EXPECT_TRUE(takenElsewhere());
}

} // namespace
