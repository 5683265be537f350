// The pool's automatic size, driven by ticks of a modelled machine: a cell costs a thread more
// the more threads share the memory, and the tick's time falls with each thread until the
// memory's bandwidth is full, and stays there after.
#include "engine/pool_sizing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Machine {
    int cores;
    int bandwidthKnee;  // threads that fill the bandwidth; more give no speed
    double contention;  // a cell's processor time grows by this share with each thread added
};

struct Work {
    double oneThreadMs;  // the tick on one thread
    double cells;        // handed to the pool per tick
};

// A tick at this size: every thread busy for the whole tick.
double TickMs(const Machine& m, const Work& w, int threads) {
    return w.oneThreadMs * (1 + m.contention * (threads - 1)) / std::min(threads, m.bandwidthKnee);
}

// Runs ticks through the sizing as the pool does, and tells whether it ever asked for their
// processor time and the most threads it took.
struct SizingRun {
    PoolSizing sizing;
    bool askedCost = false;
    int most = 1;

    explicit SizingRun(int cores) : sizing(cores) {}
    void Ticks(const Machine& m, const Work& w, double intervalMs, int count) {
        for (int tick = 0; tick < count; ++tick) {
            const int threads = sizing.Threads();
            most = std::max(most, threads);
            const double ms = TickMs(m, w, threads);
            const bool cost = sizing.NeedsCost(ms / 1000, intervalMs / 1000);
            askedCost = askedCost || cost;
            sizing.Report(ms / 1000, intervalMs / 1000, cost ? threads * ms / 1000 : -1, w.cells);
        }
    }
};

struct SizingCase {
    const char* name;
    Machine machine;
    Work work;
    double intervalMs;
    int expected;  // the size after many ticks
    bool asksCost;
};

class PoolSizingTest : public ::testing::TestWithParam<SizingCase> {};

TEST_P(PoolSizingTest, SettlesWhereTheTickIsComfortableOrAThreadMoreDoesNotPay) {
    const SizingCase& c = GetParam();
    SizingRun run(c.machine.cores);
    run.Ticks(c.machine, c.work, c.intervalMs, 2000);
    EXPECT_EQ(run.sizing.Threads(), c.expected);
    EXPECT_EQ(run.askedCost, c.asksCost);
    // One size beyond the settled one is tried at most.
    EXPECT_LE(run.most, std::min(c.machine.cores, c.expected + 1));
}

constexpr Machine kScales{15, 4, 0.0};     // each thread as fast as one alone, up to 4
constexpr Machine kContends{15, 8, 0.15};  // a thread added slows every cell by 15 %

INSTANTIATE_TEST_SUITE_P(
    Machines, PoolSizingTest,
    ::testing::Values(
        // A full HD window's rain and calm water: no worker ever runs, no clock is read.
        SizingCase{"short_ticks_stay_on_one_thread", kScales, {0.1, 2e5}, 40, 1, false},
        SizingCase{"calm_water", kScales, {0.01, 0}, 40, 1, false},
        // A 4K field's own rain: a second thread halves a tick longer than 1/256 of 40 ms.
        SizingCase{
            "a_short_but_not_comfortable_tick_takes_a_thread", kScales, {0.3, 1e6}, 40, 2, true},
        // Never comfortable: the size stops where one thread more gave no speed.
        SizingCase{"stops_at_the_bandwidth_knee", kScales, {60, 8e6}, 40, 4, true},
        SizingCase{"a_zero_interval_stops_at_the_knee", Machine{15, 3, 0}, {10, 8e6}, 0, 3, true},
        // Threads that slow each other: the third would cost 1.3 times one thread's processor
        // time, though it still makes the tick faster.
        SizingCase{"stops_where_threads_cost_too_much", kContends, {27, 8e6}, 40, 2, true},
        // Ticks with nothing handed to the pool cannot be shortened by threads.
        SizingCase{"no_work_of_the_pools_stays_on_one_thread", kScales, {5, 0}, 40, 1, true},
        SizingCase{"never_more_than_the_cores", Machine{2, 8, 0}, {60, 8e6}, 40, 2, true},
        SizingCase{"one_core", Machine{1, 8, 0}, {60, 8e6}, 40, 1, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PoolSizing, GoesBackToOneThreadWhenTheWaterCalms) {
    SizingRun run(15);
    run.Ticks(kScales, {30, 8e6}, 40, 200);
    ASSERT_GT(run.sizing.Threads(), 1);
    run.Ticks(kScales, {0.01, 1e3}, 40, 400);
    EXPECT_EQ(run.sizing.Threads(), 1);
}

TEST(PoolSizing, LooksForTheKneeAgainWhenTheWorkGrows) {
    // A light load settles below the knee: threads past two gave too little.
    const Machine stalls{15, 2, 0};
    SizingRun run(15);
    run.Ticks(stalls, {1, 1e6}, 40, 400);
    ASSERT_EQ(run.sizing.Threads(), 2);
    // Another machine's worth of bandwidth is no part of the model; the same machine given ten
    // times the work looks again, tries a third thread, and comes back to two.
    run.most = 1;
    run.Ticks(stalls, {10, 1e7}, 40, 200);
    EXPECT_EQ(run.sizing.Threads(), 2);
    EXPECT_EQ(run.most, 3);
}

}  // namespace
