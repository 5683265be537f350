// Handing a frame with no work to the step's pool and back, beside OpenMP's empty parallel region
// on the same threads (its idle threads asleep, as the pool's are, unless the run says
// otherwise): back to back, and after a pause of 10 ms as between timer ticks.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/pool_threads.h"
#include "engine/ripple_field.h"
#include "engine/step_threads.h"

namespace {

using Clock = std::chrono::steady_clock;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A frame of one chunk a thread in which no chunk returns before every one has begun, so every
// thread of the pool takes part, as every thread of an OpenMP region does.
struct Rendezvous {
    std::atomic<std::int64_t> begun{0};
    std::int64_t chunks = 0;
    static void Task(void* context, std::int64_t first, std::int64_t end) {
        auto& meet = *static_cast<Rendezvous*>(context);
        const std::int64_t target =
            (meet.begun.fetch_add(end - first) / meet.chunks + 1) * meet.chunks;
        // Yielding soon lets a thread the scheduler put on the same core begin too.
        for (int spins = 0; meet.begun.load(std::memory_order_acquire) < target; ++spins) {
            if (spins < 64)
                Pause();
            else
                std::this_thread::yield();
        }
    }
};

// Big enough rows that the pool splits a frame of one row a thread into every band.
constexpr std::int64_t kWideRow = std::int64_t{1} << 30;

void HandOffFrames(benchmark::State& bench, int pauseMs) {
    const int threads = UsePoolThreads(bench.range(0));
    Rendezvous meet;
    meet.chunks = threads;
    for (auto _ : bench) {
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const auto start = Clock::now();
        RunRowBands(threads, kWideRow, Rendezvous::Task, &meet);
        bench.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    bench.counters["threads"] = threads;
    SetStepThreads(0);
}

void BM_PoolEmptyFrame(benchmark::State& bench) {
    HandOffFrames(bench, 0);
}
void BM_PoolEmptyFrameAfterPause(benchmark::State& bench) {
    HandOffFrames(bench, 10);
}

#ifdef _OPENMP
void OmpRegions(benchmark::State& bench, int pauseMs) {
    const int threads = UsePoolThreads(bench.range(0));
    SetStepThreads(0);
    std::atomic<int> seen{0};
    for (auto _ : bench) {
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const auto start = Clock::now();
#pragma omp parallel num_threads(threads)
        seen.fetch_add(1, std::memory_order_relaxed);
        bench.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    bench.counters["threads"] = threads;
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    bench.SetLabel(std::string("OMP_WAIT_POLICY=") + (policy != nullptr ? policy : "default"));
}

void BM_OmpEmptyRegion(benchmark::State& bench) {
    OmpRegions(bench, 0);
}
void BM_OmpEmptyRegionAfterPause(benchmark::State& bench) {
    OmpRegions(bench, 10);
}
#endif

// Medians and the fastest run of the repetitions: on a shared machine others' work only adds.
// threads:0 is the pool's default size, which OpenMP is given too.
void HandOffArgs(benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (AllCores() > 2) b->Arg(AllCores());
    b->ArgName("threads")->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_PoolEmptyFrame)->Apply(HandOffArgs);
BENCHMARK(BM_PoolEmptyFrameAfterPause)->Apply(HandOffArgs)->Iterations(200);
#ifdef _OPENMP
BENCHMARK(BM_OmpEmptyRegion)->Apply(HandOffArgs);
BENCHMARK(BM_OmpEmptyRegionAfterPause)->Apply(HandOffArgs)->Iterations(200);
#endif
