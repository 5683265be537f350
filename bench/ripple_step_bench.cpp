// Frame step timings: the real step and the plain reference on a busy (raining) and a calm field
// at three display sizes, with a memory-floor kernel that makes the same loads and stores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <cstdint>
#include <memory>
#include <thread>

#include "bench/pool_threads.h"
#include "bench/rain_pond.h"
#include "engine/ripple_field.h"
#include "engine/step_threads.h"
#include "tests/support/ripple_reference.h"

namespace {

void Report(benchmark::State& state, const Pond& pond, int threads) {
    state.counters["threads"] = threads;
    state.counters["per_cell"] = benchmark::Counter(
        static_cast<double>(pond.Cells()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Step(benchmark::State& state, std::int64_t perDrop) {
    const int threads = UsePoolThreads(state.range(1));
    Pond pond(kSizes[state.range(0)], perDrop);
    for (auto _ : state) {
        pond.Rain();
        StepField(pond.field, kDefaultRippleParams, kViewerStep);
        benchmark::DoNotOptimize(pond.out.Pixels());
    }
    Report(state, pond, threads);
    SetStepThreads(0);
}

void BM_Reference(benchmark::State& state, std::int64_t perDrop) {
    Pond pond(kSizes[state.range(0)], perDrop);
    for (auto _ : state) {
        pond.Rain();
        ReferenceStep(pond.field, kDefaultRippleParams, kViewerStep);
        benchmark::DoNotOptimize(pond.out.Pixels());
    }
    Report(state, pond, 1);
}

// The step as the rules read, with a double-precision division per quotient; exact for the
// parameters the trackbars offer and heights of everyday size, and the usual way to write it.
void PlainDoubleStep(RippleField& field, const RippleParams& params) {
    std::swap(field.CurOff, field.PrevOff);
    const std::int32_t w = field.DisplayW;
    const std::int32_t h = field.DisplayH;
    const std::int32_t* cur = field.Heights.data() + field.CurOff;
    std::int32_t* prev = field.Heights.data() + field.PrevOff;
    const double k = 100.0 - params.Decay;
    const double refract = params.Refract;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t i = y * w + x;
            const std::int64_t s = std::int64_t{cur[i + w]} + cur[i - w] + cur[i - 1] + cur[i + 1];
            const std::int32_t e = static_cast<std::int32_t>(s / 2) - prev[i];
            const std::int32_t v = static_cast<std::int32_t>(e - e / k);
            prev[i] = v;
            const std::int32_t a = 2 * params.Disturb - v;
            std::int32_t px = static_cast<std::int32_t>(w / 2 + a * (x - w / 2) / refract);
            std::int32_t py = static_cast<std::int32_t>(h / 2 + a * (y - h / 2) / refract);
            if (px >= w) px = w - 1;
            if (px < 0) px = 0;
            if (py >= h) py = h - 1;
            if (py < 0) py = 0;
            field.OutPixels[i] = field.BgPixels[py * w + px];
        }
    }
}

void BM_PlainDouble(benchmark::State& state, std::int64_t perDrop) {
    Pond pond(kSizes[state.range(0)], perDrop);
    for (auto _ : state) {
        pond.Rain();
        PlainDoubleStep(pond.field, kDefaultRippleParams);
        benchmark::DoNotOptimize(pond.out.Pixels());
    }
    Report(state, pond, 1);
}

// The step's memory traffic with trivial arithmetic: four neighbour loads and the old value from
// one buffer, the new value stored into the other, one background load and one output store.
void FloorRows(RippleField& field, std::int64_t first, std::int64_t end) {
    const std::int64_t w = field.DisplayW;
    const std::int32_t* cur = field.Heights.data() + field.CurOff;
    std::int32_t* prev = field.Heights.data() + field.PrevOff;
    const std::uint32_t* bg = field.BgPixels;
    std::uint32_t* out = field.OutPixels;
    for (std::int64_t i = first * w, stop = end * w; i < stop; ++i) {
        const std::int32_t s = cur[i - w] + cur[i + w] + cur[i - 1] + cur[i + 1];
        prev[i] = (s >> 1) - prev[i];
        out[i] = bg[i];
    }
}

void BM_Floor(benchmark::State& state) {
    const int threads = UsePoolThreads(state.range(1));
    Pond pond(kSizes[state.range(0)], 0);
    RippleField& field = pond.field;
    for (auto _ : state) {
        std::swap(field.CurOff, field.PrevOff);
        ForRowBands(field.DisplayH, field.DisplayW,
                    [&](std::int64_t first, std::int64_t end) { FloorRows(field, first, end); });
        benchmark::DoNotOptimize(pond.out.Pixels());
    }
    Report(state, pond, threads);
    SetStepThreads(0);
}

// On a shared machine other work only ever adds time: with repetitions, the fastest run is the
// steadiest figure of what the code costs, so it is reported beside mean and median.
double Fastest(const std::vector<double>& runs) {
    return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end());
}

void Common(benchmark::internal::Benchmark* b) {
    b->ArgNames({"size", "threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
    b->ComputeStatistics("min", Fastest);
}

// Sizes 0..2 by threads 1, 2, the pool's default (0) and one a core.
void ThreadedArgs(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < 3; ++size)
        for (int threads : PoolThreadArgs()) b->Args({size, threads});
    Common(b);
}

void SingleArgs(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < 3; ++size) b->Args({size, 1});
    Common(b);
}

BENCHMARK_CAPTURE(BM_Step, busy, kBusy)->Apply(ThreadedArgs);
BENCHMARK_CAPTURE(BM_Step, storm, kStormCells)->Apply(ThreadedArgs);
BENCHMARK_CAPTURE(BM_Step, calm, kCalm)->Apply(ThreadedArgs);
BENCHMARK(BM_Floor)->Apply(ThreadedArgs);
BENCHMARK_CAPTURE(BM_Reference, busy, kBusy)->Apply(SingleArgs);
BENCHMARK_CAPTURE(BM_Reference, calm, kCalm)->Apply(SingleArgs);
BENCHMARK_CAPTURE(BM_PlainDouble, busy, kBusy)->Apply(SingleArgs);
BENCHMARK_CAPTURE(BM_PlainDouble, storm, kStormCells)->Apply(SingleArgs);
BENCHMARK_CAPTURE(BM_PlainDouble, calm, kCalm)->Apply(SingleArgs);

}  // namespace
