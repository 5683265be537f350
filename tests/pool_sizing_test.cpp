// The pool's automatic size, driven by ticks of a modelled machine: a tick's time falls with
// each thread until the memory's bandwidth is full, and stays there after.
#include "engine/pool_sizing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct SizingCase {
    const char* name;
    int cores;
    double oneThreadMs;  // the tick on one thread
    int bandwidthKnee;   // threads that fill the bandwidth; more give no speed
    double intervalMs;
    int expected;  // the size after many ticks
};

class PoolSizingTest : public ::testing::TestWithParam<SizingCase> {};

double TickMs(const SizingCase& c, int threads) {
    return c.oneThreadMs / std::min(threads, c.bandwidthKnee);
}

TEST_P(PoolSizingTest, SettlesWhereTheTickIsComfortableOrTheBandwidthFull) {
    const SizingCase& c = GetParam();
    PoolSizing sizing(c.cores);
    int most = 1;
    for (int tick = 0; tick < 2000; ++tick) {
        const int threads = sizing.Threads();
        most = std::max(most, threads);
        sizing.Report(TickMs(c, threads) / 1000, c.intervalMs / 1000);
    }
    EXPECT_EQ(sizing.Threads(), c.expected);
    EXPECT_LE(most, std::min(c.cores, c.bandwidthKnee + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Machines, PoolSizingTest,
    ::testing::Values(
        // 1080p on one thread fits an eighth of 40 ms: no worker ever runs.
        SizingCase{"short_ticks_stay_on_one_thread", 15, 4, 4, 40, 1},
        SizingCase{"calm_water", 15, 0.01, 4, 40, 1},
        // 4K: threads are added until a tick fits an eighth of its interval.
        SizingCase{"long_ticks_take_threads_until_comfortable", 15, 14, 8, 40, 3},
        // Never comfortable: the size stops where one thread more gave no speed.
        SizingCase{"stops_at_the_bandwidth_knee", 15, 60, 4, 40, 4},
        SizingCase{"a_zero_interval_stops_at_the_knee", 15, 10, 3, 0, 3},
        SizingCase{"never_more_than_the_cores", 2, 60, 8, 40, 2},
        SizingCase{"one_core", 1, 60, 8, 40, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PoolSizing, GoesBackToOneThreadWhenTheWaterCalms) {
    PoolSizing sizing(15);
    for (int tick = 0; tick < 200; ++tick) sizing.Report(0.030 / sizing.Threads(), 0.040);
    ASSERT_GT(sizing.Threads(), 1);
    for (int tick = 0; tick < 400; ++tick) sizing.Report(0.00001, 0.040);
    EXPECT_EQ(sizing.Threads(), 1);
}

}  // namespace
