// Busy ticks at a screen's own pixels: the step with the device render of what it changed, at a
// logical display of half the side at ratio 2 (as many device pixels as full HD at ratio 1) and
// at the same logical display at ratio 1; the plain reference render beside the fast one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/pool_threads.h"
#include "engine/device_render.h"
#include "engine/ripple_field.h"
#include "tests/support/device_render_reference.h"

namespace {

// A viewer's display in steady rain of one drop per 64K cells a frame, as the step's benchmark
// calls busy, drawn at ratio (1: the step's own render alone).
struct DevicePond {
    PixelSnapshot bg, out, deviceBg, deviceOut;
    RippleField field;
    DeviceGrid grid;
    std::vector<CellRect> reach;
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    double ratio;

    std::int32_t Below(std::int32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(state >> 33) %
                                         static_cast<std::uint32_t>(n));
    }
    DevicePond(int w, int h, double r) : ratio(r) {
        bg = PixelSnapshot::Make(w, h);
        out = PixelSnapshot::Make(w, h);
        for (std::size_t i = 0; i < bg.PixelCount(); ++i)
            bg.Pixels()[i] = static_cast<std::uint32_t>(Below(1 << 24));
        field.DisplayW = w;
        field.DisplayH = h;
        ResetField(field, bg, out);
        if (ratio != 1) {
            ResetDeviceGrid(grid, w, h, DeviceLength(w, ratio), DeviceLength(h, ratio));
            deviceBg = PixelSnapshot::Make(grid.DeviceW, grid.DeviceH);
            deviceOut = PixelSnapshot::Make(grid.DeviceW, grid.DeviceH);
            for (std::size_t i = 0; i < deviceBg.PixelCount(); ++i)
                deviceBg.Pixels()[i] = static_cast<std::uint32_t>(Below(1 << 24));
        }
        for (int frame = 0; frame < 60; ++frame) Tick();
    }
    void Tick() {
        for (std::int64_t n = std::int64_t{field.DisplayW} * field.DisplayH / 65536 + 1; n > 0; --n)
            Splash(field, Below(field.DisplayW), Below(field.DisplayH), 1 + Below(3),
                   50 + Below(451));
        StepField(field, kDefaultRippleParams, kViewerStep);
        if (ratio == 1) return;
        DeviceChangedParts(field, grid, reach);
        RenderDevice(field, kDefaultRippleParams, kViewerStep, grid, deviceBg.Pixels(),
                     deviceOut.Pixels(), reach, 0xFF000000u);
    }
};

// Arguments: logical width, height, ratio in percent, threads.
void BM_BusyTick(benchmark::State& state) {
    const int threads = UsePoolThreads(state.range(3));
    DevicePond pond(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<double>(state.range(2)) / 100);
    for (auto _ : state) {
        pond.Tick();
        benchmark::DoNotOptimize(pond.deviceOut.Pixels());
    }
    state.counters["threads"] = threads;
    SetStepThreads(0);
}

void TickArgs(benchmark::internal::Benchmark* b) {
    for (const int threads : PoolThreadArgs()) {
        b->Args({1920, 1080, 100, threads});
        b->Args({960, 540, 200, threads});
        b->Args({960, 540, 100, threads});
        b->Args({1280, 720, 150, threads});
    }
    b->ArgNames({"w", "h", "ratio", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The device render of a whole busy frame alone, fast and reference, one thread.
void BM_DeviceRender(benchmark::State& state) {
    UsePoolThreads(1);
    DevicePond pond(960, 540, 2.0);
    const CellRect whole{0, 0, 960, 540};
    for (auto _ : state) {
        RenderDevice(pond.field, kDefaultRippleParams, kViewerStep, pond.grid,
                     pond.deviceBg.Pixels(), pond.deviceOut.Pixels(), {&whole, 1}, 0xFF000000u);
        benchmark::DoNotOptimize(pond.deviceOut.Pixels());
    }
    SetStepThreads(0);
}

// The floor: the render's own loads and stores with no arithmetic, each device pixel read from
// the picture at its own place and written.
void BM_DeviceFloor(benchmark::State& state) {
    DevicePond pond(960, 540, 2.0);
    const std::size_t n = pond.deviceBg.PixelCount();
    for (auto _ : state) {
        const std::uint32_t* from = pond.deviceBg.Pixels();
        std::uint32_t* to = pond.deviceOut.Pixels();
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i] | 0xFF000000u;
        benchmark::DoNotOptimize(pond.deviceOut.Pixels());
    }
}

void BM_DeviceRenderReference(benchmark::State& state) {
    DevicePond pond(960, 540, 2.0);
    for (auto _ : state) {
        ReferenceRenderDevice(pond.field, kDefaultRippleParams, kViewerStep, pond.grid.DeviceW,
                              pond.grid.DeviceH, pond.deviceBg.Pixels(), pond.deviceOut.Pixels(),
                              {0, 0, pond.grid.DeviceW, pond.grid.DeviceH}, 0xFF000000u);
        benchmark::DoNotOptimize(pond.deviceOut.Pixels());
    }
}

}  // namespace

BENCHMARK(BM_BusyTick)->Apply(TickArgs);
BENCHMARK(BM_DeviceRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceRenderReference)->Unit(benchmark::kMillisecond);
