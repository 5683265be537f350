// The step's worker pool: every row of every job is done exactly once and before the job
// returns, whether the workers were watching for it or asleep, and however many threads there
// are for how many rows.
#include "engine/step_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/ripple_field.h"

namespace {

struct PoolCase {
    std::string name;
    int threads;
    std::int64_t rows;
    AfterBands after;
    int pauseMs;  // between jobs: longer than the workers watch, so they sleep
};

class StepPoolTest : public ::testing::TestWithParam<PoolCase> {
  protected:
    void TearDown() override {
        SetStepThreads(0);
        SetStepSplitCells(0);
    }
};

TEST_P(StepPoolTest, EveryRowOnceBeforeTheJobReturns) {
    const PoolCase& c = GetParam();
    SetStepThreads(c.threads);
    SetStepSplitCells(1);
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(c.rows));
    for (int job = 1; job <= 40; ++job) {
        ForRowBands(
            c.rows, 1,
            [&](std::int64_t first, std::int64_t end) {
                for (std::int64_t y = first; y < end; ++y)
                    done[static_cast<std::size_t>(y)].fetch_add(1, std::memory_order_relaxed);
            },
            c.after);
        for (std::int64_t y = 0; y < c.rows; ++y)
            ASSERT_EQ(done[static_cast<std::size_t>(y)].load(), job) << "row " << y;
        if (c.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, StepPoolTest,
    ::testing::Values(PoolCase{"watching", 8, 1000, AfterBands::Watch, 0},
                      PoolCase{"asleep_between_jobs", 8, 1000, AfterBands::Sleep, 0},
                      PoolCase{"after_pauses", 6, 97, AfterBands::Watch, 2},
                      PoolCase{"fewer_rows_than_threads", 12, 5, AfterBands::Sleep, 1},
                      PoolCase{"one_row", 4, 1, AfterBands::Watch, 0},
                      PoolCase{"more_threads_than_cores", 40, 300, AfterBands::Sleep, 0}),
    [](const ::testing::TestParamInfo<PoolCase>& pool) { return pool.param.name; });

}  // namespace
