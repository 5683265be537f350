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

// Jobs one after another with more chunks each time than the job before: a worker still
// looking for work in the job that just ended must not take a chunk of the next one while the
// caller is handing it out, nor run a job that has returned.
struct CountedJob {
    std::atomic<bool> open{false};
    std::vector<std::atomic<int>> done;
    std::atomic<int> late{0};  // rows run while the job was not open
};

void CountRows(void* context, std::int64_t first, std::int64_t end) {
    auto& job = *static_cast<CountedJob*>(context);
    if (!job.open.load(std::memory_order_relaxed)) job.late.fetch_add(1);
    for (std::int64_t y = first; y < end; ++y)
        job.done[static_cast<std::size_t>(y)].fetch_add(1, std::memory_order_relaxed);
}

TEST(StepPool, AWorkerLateForOneJobTakesNothingOfTheNext) {
    SetStepThreads(8);
    SetStepSplitCells(1);
    constexpr std::int64_t kMostRows = 64;
    std::vector<CountedJob> jobs(2);
    for (CountedJob& job : jobs) job.done = std::vector<std::atomic<int>>(kMostRows);
    for (int round = 0; round < 20000; ++round) {
        CountedJob& job = jobs[static_cast<std::size_t>(round % 2)];
        // Few chunks, then many: a late worker sees a count larger than the ended job's.
        const std::int64_t rows = round % 2 == 0 ? 3 : kMostRows;
        for (std::atomic<int>& row : job.done) row.store(0, std::memory_order_relaxed);
        job.open.store(true, std::memory_order_relaxed);
        RunRowBands(rows, 1, CountRows, &job, AfterBands::Watch);
        job.open.store(false, std::memory_order_relaxed);
        for (std::int64_t y = 0; y < rows; ++y)
            ASSERT_EQ(job.done[static_cast<std::size_t>(y)].load(), 1)
                << "round " << round << " row " << y;
        ASSERT_EQ(job.late.load(), 0) << "round " << round;
    }
    SetStepThreads(0);
    SetStepSplitCells(0);
}

}  // namespace
