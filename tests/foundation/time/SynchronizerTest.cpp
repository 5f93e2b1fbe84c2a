#include "foundation/time/Synchronizer.h"
#include "foundation/time/HighResClock.h"
#include "foundation/time/TimeSource.h"
#include "tests/foundation/time/FakeTimeSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace {

int64_t ToUnits(const hres_time& t)
{
    return kZuFileTimeOf1970 + static_cast<int64_t>(t.seconds) * 10000000 + t.nanoseconds / 100;
}

class SynchronizerTest : public ::testing::Test
{
protected:
    FakeTimeSource source;
    hrt::synchronizer sync{source};

    void Calibrate()
    {
        ASSERT_TRUE(sync.determine_synch_accuracy());
        sync.apply_calibration(static_cast<double>(FakeTimeSource::kFrequency), sync.take_sample_at_priority());
    }
    double Rate() const { return sync.current().rate; }
};

} // namespace

TEST_F(SynchronizerTest, SampleFindsTheSystemTimeStep)
{
    source.advance(0.003);
    hrt::sample s = sync.take_sample(10.0);
    // The step is at a tick boundary; the sample's counter is where the counter was then.
    EXPECT_EQ((s.time - FakeTimeSource::kBase) % 156250, 0);
    EXPECT_EQ(s.increment, 156250);
    int64_t expected = source.counterAt((s.time - FakeTimeSource::kBase) * 100);
    EXPECT_LE(std::llabs(s.counter - expected), s.half_window + 1);
    EXPECT_LE(s.half_window, 3);
}

TEST_F(SynchronizerTest, SamplingRaisesPriorityUntilTheWindowIsNarrow)
{
    source.slowReadCostNs = 2000; // windows of 40+ ticks until the priority reaches 1
    source.priority = -1;
    hrt::sample s = sync.take_sample(5.0);
    EXPECT_LE(s.half_window, 3);
    EXPECT_EQ(source.priority, -1); // restored
    EXPECT_TRUE(source.debugLines.empty());
}

TEST_F(SynchronizerTest, FailedPriorityRaiseIsReportedToTheDebugger)
{
    source.slowReadCostNs = 2000;
    source.allowRaise = false;
    source.priority = 0;
    sync.take_sample(5.0);
    ASSERT_EQ(source.debugLines.size(), 1u);
    EXPECT_EQ(source.debugLines[0], "Warning: failed to set thread priority");
    EXPECT_EQ(source.priority, 0);
}

TEST_F(SynchronizerTest, AccuracyIsTheMeanHalfWindowAndAtLeastOne)
{
    ASSERT_TRUE(sync.determine_synch_accuracy());
    EXPECT_GE(sync.synch_accuracy(), 1.0);
    EXPECT_LE(sync.synch_accuracy(), 3.0);
}

TEST_F(SynchronizerTest, BeforeCalibrationNowIsTheSystemTime)
{
    source.advance(0.020);
    EXPECT_FALSE(sync.calibrated());
    int64_t t = ToUnits(sync.now());
    EXPECT_EQ((t - FakeTimeSource::kBase) % 156250, 0);
}

TEST_F(SynchronizerTest, AfterCalibrationNowAdvancesBetweenSystemTimeSteps)
{
    Calibrate();
    EXPECT_TRUE(sync.calibrated());
    for (int i = 0; i < 5; ++i) {
        source.advance(0.0031);
        int64_t now = ToUnits(sync.now());
        EXPECT_LE(std::llabs(now - source.trueTime()), 5) << i; // within 0.5 us of the true time
    }
}

TEST_F(SynchronizerTest, SmallOffsetNeverRecalibratesAndTunesWithinBounds)
{
    source.drift = 1e-6;
    Calibrate();
    int64_t calibratedAt = sync.last_sample().counter;
    for (int i = 0; i < 20; ++i) {
        source.advance(10.0);
        double next = sync.on_tune();
        EXPECT_GE(next, 0.01);
        EXPECT_LE(next, 10.0);
    }
    EXPECT_EQ(sync.last_sample().counter, calibratedAt); // 200 s x 1e-6 = 0.2 ms: below the limit
}

TEST_F(SynchronizerTest, NoDriftTunesAtTheLongestInterval)
{
    Calibrate();
    source.advance(1.0);
    EXPECT_DOUBLE_EQ(sync.on_tune(), 10.0);
}

TEST_F(SynchronizerTest, LargeDriftIsCorrectedByAtMostTheClamp)
{
    source.drift = 3e-5;
    Calibrate();
    double before = Rate();
    int64_t calibratedAt = sync.last_sample().counter;
    int tunings = 0;
    while (sync.last_sample().counter == calibratedAt && tunings < 50) {
        source.advance(10.0);
        sync.on_tune();
        ++tunings;
    }
    ASSERT_LT(tunings, 50);
    EXPECT_NEAR(Rate() / before, 1.0 + 1e-5, 1e-12);
    EXPECT_DOUBLE_EQ(sync.filter_value(), 0.0);
}

TEST_F(SynchronizerTest, DriftInsideTheDeadZoneRecalibratesWithTheSameRate)
{
    source.drift = 5e-8;
    Calibrate();
    double before = Rate();
    int64_t calibratedAt = sync.last_sample().counter;
    int tunings = 0;
    while (sync.last_sample().counter == calibratedAt && tunings < 100) {
        source.advance(2000.0);
        sync.on_tune();
        ++tunings;
    }
    ASSERT_LT(tunings, 100);
    EXPECT_DOUBLE_EQ(Rate(), before);
}

TEST_F(SynchronizerTest, CounterWrapRecalibrates)
{
    Calibrate();
    source.advance(1.0);
    source.counterOffset -= 1000000000;
    EXPECT_DOUBLE_EQ(sync.on_tune(), 0.5);
    source.advance(0.004);
    EXPECT_LE(std::llabs(ToUnits(sync.now()) - source.trueTime()), 5);
}

TEST_F(SynchronizerTest, TimeChangeRecalibratesAndScalesRateByTickChange)
{
    Calibrate();
    double before = Rate();
    source.advance(1.0);
    // The system time is set 1 hour ahead, and its tick shrinks to 10 ms.
    source.trueNs += 3600LL * 1000000000;
    source.tickUnits = 100000;
    source.advance(0.05);
    sync.post_time_changed();
    EXPECT_DOUBLE_EQ(sync.on_tune(), 0.5);
    EXPECT_NEAR(Rate() / before, 156250.0 / 100000.0, 1e-12);
}

TEST_F(SynchronizerTest, FineGrainedTimeChangeKeepsTheRate)
{
    source.tickUnits = 1; // a system time as fine as the platform's
    Calibrate();
    double before = Rate();
    source.advance(1.0);
    sync.post_time_changed();
    EXPECT_DOUBLE_EQ(sync.on_tune(), 0.5);
    EXPECT_DOUBLE_EQ(Rate(), before);
}

// The rate scales by last step / new step whenever the step changes, also for steps below 1 ms.
TEST_F(SynchronizerTest, FineStepChangeScalesTheRate)
{
    source.tickUnits = 5000; // 0.5 ms
    Calibrate();
    const double before = Rate();
    source.advance(1.0);
    source.tickUnits = 2500; // 0.25 ms
    source.advance(0.05);
    sync.post_time_changed();
    EXPECT_DOUBLE_EQ(sync.on_tune(), 0.5);
    EXPECT_NEAR(Rate() / before, 5000.0 / 2500.0, 1e-12);
}

TEST(SynchronizerConstruction, AffinityMaskOutsideTheProcessFails)
{
    FakeTimeSource source;
    try {
        hrt::synchronizer s(source, 1000, -1, 1e-7, 10000, 10, 0x100);
        FAIL() << "constructed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid affinity mask specified for synchronization thread");
    }
    hrt::synchronizer s(source);
    EXPECT_EQ(s.affinity_mask(), 0xEu); // processor 0 left out
    EXPECT_DOUBLE_EQ(s.synch_limit(), 0.00075);
}

TEST(SynchronizerThread, CalibratesOverASimulatedClockAndStops)
{
    FakeTimeSource source;
    hrt::synchronizer s(source);
    s.start();
    // Up to 30 s: on a loaded machine the calibration thread may get little processor time.
    for (int i = 0; i < 3000 && !s.calibrated(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(s.calibrated());
    s.stop();
}

TEST(SynchronizerThread, RealClockStaysWithinAMillisecondOfTheSystemTime)
{
    hrt::system_time_source source;
    hrt::synchronizer s(source);
    s.start();
    // Up to 30 s: on a loaded machine the calibration thread may get little processor time.
    for (int i = 0; i < 3000 && !s.calibrated(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(s.calibrated());
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        int64_t before = source.system_time();
        int64_t clock = ToUnits(s.now());
        int64_t after = source.system_time();
        EXPECT_GE(clock, before - 10000) << i; // within 1 ms
        EXPECT_LE(clock, after + 10000) << i;
    }
    s.stop();
    EXPECT_TRUE(s.calibrated()); // the last calibration stays usable
    int64_t before = source.system_time();
    int64_t clock = ToUnits(s.now());
    int64_t after = source.system_time();
    EXPECT_GE(clock, before - 10000);
    EXPECT_LE(clock, after + 10000);
}

TEST(HighResClock, ProcessClockFollowsTheSystemTime)
{
    hrt::system_time_source source;
    int64_t before = source.system_time();
    int64_t clock = ToUnits(hrt::now());
    int64_t after = source.system_time();
    EXPECT_GE(clock, before - 10000);
    EXPECT_LE(clock, after + 10000);
    EXPECT_EQ(hrt::now().nanoseconds % 100, 0u);
}

TEST(HighResClock, ReadersOnManyThreadsSeeTimeGoForward)
{
    std::vector<std::thread> threads;
    std::atomic<int> backwards{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&backwards] {
            int64_t last = 0;
            for (int i = 0; i < 20000; ++i) {
                int64_t now = ToUnits(hrt::now());
                // A recalibration may move time back by less than the limit; never more.
                if (now < last - 7500) ++backwards;
                last = now;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(backwards.load(), 0);
}
