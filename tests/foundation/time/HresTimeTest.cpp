#include "foundation/time/HresTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {
hres_time T(int64_t seconds, uint32_t nanos)
{
    return hres_time{static_cast<uint32_t>(seconds), nanos};
}

// Runs a body under a time zone and restores the previous one.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};
} // namespace

TEST(HresTime, FromFileTime)
{
    hres_time t = hres_time::from_filetime(kZuFileTimeOf1970 + 15LL * 10000000 + 1234567);
    EXPECT_EQ(t.seconds, 15u);
    EXPECT_EQ(t.nanoseconds, 123456700u);
}

TEST(HresTime, SubtractBorrowsAndRefusesNegativeResults)
{
    EXPECT_EQ(hres_time::subtract(T(10, 100), T(3, 200)), T(6, 999999900));
    EXPECT_EQ(hres_time::subtract(T(10, 300), T(3, 200)), T(7, 100));
    EXPECT_TRUE(hres_time::subtract(T(3, 0), T(3, 1)).is_invalid());
    EXPECT_TRUE(hres_time::subtract(T(2, 5), T(3, 0)).is_invalid());
}

TEST(HresTime, SignedSubtraction)
{
    hres_time d = subtract_with_possible_negative_result(T(2, 500000000), T(3, 0));
    EXPECT_EQ(static_cast<int32_t>(d.seconds), -1);
    EXPECT_EQ(d.nanoseconds, 500000000u);
    EXPECT_TRUE(subtract_with_possible_negative_result(T(0x90000000u, 0), T(0, 0)).is_invalid());
    EXPECT_TRUE(subtract_with_possible_negative_result(T(0, 0), T(0x80000001u, 0)).is_invalid());
    EXPECT_FALSE(subtract_with_possible_negative_result(T(0x7FFFFFFF, 0), T(0, 0)).is_invalid());
    // Seconds 2^31 apart are refused in both directions, also when the borrow brings them there.
    EXPECT_TRUE(subtract_with_possible_negative_result(T(0x80000000u, 0), T(0, 0)).is_invalid());
    EXPECT_TRUE(subtract_with_possible_negative_result(T(0, 0), T(0x80000000u, 0)).is_invalid());
    EXPECT_TRUE(subtract_with_possible_negative_result(T(0, 0), T(0x7FFFFFFF, 1)).is_invalid());
    hres_time low = subtract_with_possible_negative_result(T(0, 0), T(0x7FFFFFFF, 0));
    EXPECT_EQ(static_cast<int32_t>(low.seconds), -0x7FFFFFFF);
    EXPECT_EQ(low.nanoseconds, 0u);
}

TEST(HresTime, DurationTexts)
{
    struct Case
    {
        int64_t seconds;
        uint32_t nanos;
        int precision;
        const char* text;
    } cases[] = {
        {-1, 500000000, 1, "-0.500"}, {12, 999600000, 1, "13.000"},
        {12, 999600000, 0, "13"},     {12, 499999999, 0, "12"},
        {5, 1234567, 2, "5.001235"},  {5, 1234567, 3, "5.001234567"},
        {5, 1234567, 7, "5"},         {-3, 0, 1, "-3.000"},
        {0, 0, 1, "0.000"},           {-2, 999999999, 3, "-1.000000001"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(hres_time::to_duration_text(T(c.seconds, c.nanos), c.precision), c.text)
            << c.seconds << " " << c.nanos << " " << c.precision;
    EXPECT_STREQ(hres_time::to_duration_text(hres_time::invalid(), 1), "");
}

TEST(HresTime, FractionCarriesIntoSeconds)
{
    hres_time t = T(41, 999999600);
    EXPECT_STREQ(hres_time::fraction_text(t, 2), ".000000");
    EXPECT_EQ(t.seconds, 42u);
}

TEST(HresTime, ClockTextInLocalTime)
{
    ScopedTimeZone tz("Europe/Berlin");
    // 2024-01-15 12:00:00 UTC is 13:00 in Berlin (winter); 2024-07-15 is 14:00 (summer).
    EXPECT_STREQ(hres_time::to_clock_text(T(1705320000, 123456789), true, 1), "2024-01-15 13:00:00.123");
    EXPECT_STREQ(hres_time::to_clock_text(T(1721044800, 0), false, 0), "14:00:00");
    EXPECT_STREQ(hres_time::to_clock_text(T(1705320059, 999999999), true, 0), "2024-01-15 13:01:00");
    EXPECT_STREQ(hres_time::to_clock_text(T(1705320059, 999999999), false, 1), "13:01:00.000");
}
