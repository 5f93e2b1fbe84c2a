#include "foundation/trace/DbgStats.h"

#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using TR = CDbgStats::CTimeRecord;

class DbgStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_tail.IsAvailable()) GTEST_SKIP() << "tracing is disabled";
        m_tail.Reset();
    }
    std::vector<std::string> Lines(const char* name) { return m_tail.MessagesWith(name); }
    static std::string ThreadTitle(const char* name)
    {
        return ZuFormat("%s [final 4 thr %.16" PRIx64 "]", name, static_cast<uint64_t>(gettid())).str();
    }
    CZuTraceTail m_tail;
};

TEST_F(DbgStatsTest, OneThreadWritesOneFinalLine)
{
    auto stats = std::make_unique<CDbgStats>("zuBlockA", CDbgStats::kindTime);
    stats->Hit(0, TR{1000, 0, 0}, TR{1500, 0, 0});
    stats->Hit(0, TR{2000, 0, 0}, TR{2100, 0, 0});
    EXPECT_EQ(2, stats->GetThreadStats().hits);
    stats.reset();
    const auto lines = Lines("zuBlockA");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(ThreadTitle("zuBlockA") + ": hits=2, T(total)=600=54.545% of program, T(avg)=300.000 [100..500]",
              lines[0]);
}

TEST_F(DbgStatsTest, TimeWrapIsNotCountedAndPrintsNoNaN)
{
    auto stats = std::make_unique<CDbgStats>("zuWrap", CDbgStats::kindTime);
    stats->Hit(0, TR{5000, 0, 0}, TR{4995, 0, 0});
    EXPECT_EQ(0, stats->GetThreadStats().hits);
    EXPECT_EQ(4995, stats->GetThreadStats().last.wall);
    stats.reset();
    const auto warnings = m_tail.MessagesWith("time wrap");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("WARNING: time wrap, t.T=-5", warnings[0]);
    const auto lines = Lines("zuWrap");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(std::string::npos, lines[0].find("nan"));
    EXPECT_NE(std::string::npos, lines[0].find("hits=0, T(total)=0=0.000% of program, T(avg)=0.000 [0..0]"));
}

TEST_F(DbgStatsTest, ProcessorTimesReport)
{
    auto stats = std::make_unique<CDbgStats>("zuCpu", CDbgStats::kindTimeAndCpu);
    stats->Hit(0, TR{0, 10, 20}, TR{100, 40, 80});
    EXPECT_EQ(ThreadTitle("zuCpu") +
                  ": hits=1, T(total)=100=100.000% of program, T(avg)=100.000 [100..100], T(cpu)(total)=90=90.000% "
                  "of program=90% of T(total)=66%(user)+33%(kernel), T(cpu)(avg)=90.000 [90.000..90.000]",
              stats->FormatReport(stats->GetThreadStats(), ThreadTitle("zuCpu").c_str(), false).str());
    {
        CDbgStats::CBlockTimer timer(stats.get());
    }
    EXPECT_EQ(2, stats->GetThreadStats().hits);
}

TEST_F(DbgStatsTest, CountsWithRunningAveragesAndPeriodicReports)
{
    auto stats = std::make_unique<CDbgStats>("zuCount", CDbgStats::kindCount, true, 2);
    stats->HitCount(3);
    stats->HitCount(5);
    stats->HitCount(1);
    const auto periodic = Lines("zuCount");
    ASSERT_EQ(1u, periodic.size());
    EXPECT_EQ("zuCount: hits=2, N(avg)=4.000 [3..5], N(run.avg)=0.770", periodic[0]);
    m_tail.Reset();
    stats.reset();
    const auto final = Lines("zuCount");
    ASSERT_EQ(1u, final.size());
    EXPECT_EQ(ThreadTitle("zuCount") + ": hits=3, N(avg)=3.000 [1..5]", final[0]); // no running average
}

TEST_F(DbgStatsTest, VolumeZeroLengthBlockOnlyDecays)
{
    CDbgStats stats("zuVolume", CDbgStats::kindVolume, true, 0, false);
    stats.Hit(10, TR{0, 0, 0}, TR{100, 0, 0});
    EXPECT_DOUBLE_EQ(0.1, stats.GetThreadStats().countRunningAverage);
    stats.Hit(10, TR{200, 0, 0}, TR{200, 0, 0});
    EXPECT_DOUBLE_EQ(0.09, stats.GetThreadStats().countRunningAverage);
    EXPECT_EQ("v: hits=2, dN(total)=20, dN(avg)=10.000 [10..10], T(total)=100=50.000% of program, V(avg)=0.100000, "
              "V(avg inside block)=0.200000, V(run.avg)=0.009000",
              stats.FormatReport(stats.GetThreadStats(), "v", true).str());
}

TEST_F(DbgStatsTest, SeveralThreadsAreCombined)
{
    auto stats = std::make_unique<CDbgStats>("zuThreads", CDbgStats::kindTime);
    stats->Hit(0, TR{100, 0, 0}, TR{150, 0, 0});
    std::thread other([&] {
        stats->Hit(0, TR{120, 0, 0}, TR{130, 0, 0});
        stats->Hit(0, TR{200, 0, 0}, TR{300, 0, 0});
    });
    other.join();
    EXPECT_EQ(2, stats->GetThreadCount());
    stats.reset();
    const auto lines = Lines("zuThreads");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0u, lines[0].find(ThreadTitle("zuThreads")));
    EXPECT_EQ("zuThreads [final 4 all thr]: hits=3, T(total)=160=80.000% of program, T(avg)=53.333 [10..100]",
              lines[2]);
}

TEST_F(DbgStatsTest, NeverHitWarns)
{
    {
        CDbgStats stats("zuIdle", CDbgStats::kindCount);
    }
    const auto lines = Lines("zuIdle");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("WARNING: strange, CDbgStats() 'zuIdle' constructed but never hit - possibly interrupted after "
              "construction but before first Hit()",
              lines[0]);
}

TEST(DbgStatsTime, TimeRecords)
{
    const TR none = CDbgStats::MakeTimeRecord(false, false);
    EXPECT_EQ(0, none.wall);
    const TR a = CDbgStats::MakeTimeRecord(true, true);
    volatile double x = 0;
    for (int i = 0; i < 200000; ++i)
        x = x + i * 0.5;
    const TR b = CDbgStats::MakeTimeRecord(true, true);
    EXPECT_GT(a.wall, 0);
    EXPECT_GE(b.wall, a.wall);
    EXPECT_GE(b.user + b.kernel, a.user + a.kernel);
}

} // namespace
