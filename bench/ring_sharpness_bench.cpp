// How sharp a single drop's ring is at ratio 2, in dB against the ideal ring (see
// tests/support/ring_sharpness.h): the device render and the pixel-doubled logical frame, for
// an ideal ring of heights carried bilinearly and along a Catmull-Rom curve, at a few ages.
// Not a timing: the counters are the figures.
#include <benchmark/benchmark.h>

#include "tests/support/ring_sharpness.h"

namespace {

// Arguments: logical width, height, steps, 0 for bilinear heights or 1 for Catmull-Rom.
void BM_RingSharpness(benchmark::State& state) {
    RingSharpness s;
    for (auto _ : state)
        s = MeasureRingSharpness(
            static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
            static_cast<int>(state.range(2)),
            state.range(3) == 0 ? RingHeights::Bilinear : RingHeights::CatmullRom);
    state.counters["device_dB"] = s.deviceDb;
    state.counters["doubled_dB"] = s.doubledDb;
}

void RingArgs(benchmark::internal::Benchmark* b) {
    for (const int steps : {10, 20, 40})
        for (const int kind : {0, 1}) b->Args({320, 240, steps, kind});
    b->ArgNames({"w", "h", "steps", "catmull_rom"})->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_RingSharpness)->Apply(RingArgs);
