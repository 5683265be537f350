// One whole animation tick of the main viewer (rain, the step, writing and redrawing the
// display) in a real dialog, beside the step alone at the same size; and ticks paced as the
// viewer's timer paces them, with the CPU time they take and the allocations they make.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "bench/counting_allocator.h"
#include "bench/frame_sizes.h"
#include "bench/pool_threads.h"
#include "engine/ripple_field.h"
#include "platform/controls.h"
#include "viewer/data_map.h"
#include "viewer/display_geometry.h"
#include "viewer/main_dialog.h"

namespace {

// A shown main dialog whose display is exactly width x height, over a patterned picture.
ViewerState& ViewerAtSize(int width, int height) {
    ViewerState& state = Viewer();
    state = ViewerState{};
    state.build = &kMainBuild;
    state.Params = kDefaultRippleParams;
    state.TBH = 55;
    state.RainOn = 1;
    state.MainDialog = CreateDialogWindow("bench", WS_OVERLAPPEDWINDOW, 0, 0, width,
                                          height + state.TBH + kStatusAllowance, nullptr);
    state.DisplayControl = AddControl(state.MainDialog, ControlKind::Display, kDisplayId, "",
                                      SS_NOTIFY, 0, state.TBH, width, height);
    state.StatusBar =
        AddControl(state.MainDialog, ControlKind::StatusBar, kStatusBarId, "", 0, 0, 0, 0, 0);
    const int edges[] = {124, 249, 339, 100338};
    SetStatusParts(state.StatusBar, edges);
    state.ImageBitmap = NewBitmap(width, height);
    AttachSurface(state.ImageBitmap);
    SetColors(0x00203040, 0x00E0C0A0);
    ClearSurface(kColorDefault, 5);
    state.ImageW = width;
    state.ImageH = height;
    ShowWindow(state.MainDialog, ShowCommand::Normal);
    ProcessPendingMessages();
    ResizeWindow(state);
    return state;
}

enum class Weather : std::uint8_t { Rain, Calm };

// A shown viewer of the benchmark's size, its step on the benchmark's threads, after 200 ticks
// of rain have made the field busy (or, calm, of still water without rain); gone again at the
// end of the benchmark.
class BusyViewer {
  public:
    explicit BusyViewer(benchmark::State& bench, Weather weather = Weather::Rain)
        : bench_(bench), threads_(UsePoolThreads(bench.range(2))) {
        state_ = &ViewerAtSize(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
        state_->RainOn = weather == Weather::Rain ? 1 : 0;
        for (int i = 0; i < 200; ++i) AnimationTick(*state_);
        bench_.counters["cells"] = static_cast<double>(state_->DisplayW) * state_->DisplayH;
    }
    ~BusyViewer() {
        bench_.counters["threads"] = threads_;
        DestroyWindow(state_->MainDialog);
        ProcessPendingMessages();
        SetStepThreads(0);
    }
    BusyViewer(const BusyViewer&) = delete;
    BusyViewer& operator=(const BusyViewer&) = delete;
    ViewerState& State() { return *state_; }

  private:
    benchmark::State& bench_;
    int threads_;
    ViewerState* state_ = nullptr;
};

void BM_ViewerTick(benchmark::State& bench) {
    BusyViewer viewer(bench);
    const std::int64_t calls = AllocationCalls();
    for (auto _ : bench) AnimationTick(viewer.State());
    bench.counters["allocs_per_tick"] = benchmark::Counter(
        static_cast<double>(AllocationCalls() - calls), benchmark::Counter::kAvgIterations);
}

void BM_ViewerStepOnly(benchmark::State& bench) {
    BusyViewer viewer(bench);
    ViewerState& state = viewer.State();
    for (auto _ : bench) {
        RainDrop(state);
        StepField(state.Field, state.Params, state.build->step);
    }
}

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Ticks 40 ms apart, the default Interval, with the messages between them dispatched as the
// viewer's own loop does. Reports per tick the process's CPU time (ticks and gaps), the CPU time
// of threads other than the UI thread between ticks, and the allocator calls inside the tick.
void PacedTicks(benchmark::State& bench, Weather weather) {
    BusyViewer viewer(bench, weather);
    ViewerState& state = viewer.State();
    constexpr auto kPeriod = std::chrono::milliseconds(40);
    double processCpu = 0;
    double othersBetween = 0;
    std::int64_t allocations = 0;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        const double gapProcess = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double gapThread = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        next += kPeriod;
        while (std::chrono::steady_clock::now() < next) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                next - std::chrono::steady_clock::now());
            ProcessMessagesFor(static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        }
        const double tickProcess = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        othersBetween += (tickProcess - gapProcess) - (CpuMs(CLOCK_THREAD_CPUTIME_ID) - gapThread);
        const std::int64_t calls = AllocationCalls();
        const auto start = std::chrono::steady_clock::now();
        AnimationTick(state);
        const auto end = std::chrono::steady_clock::now();
        allocations += AllocationCalls() - calls;
        processCpu += CpuMs(CLOCK_PROCESS_CPUTIME_ID) - gapProcess;
        bench.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const auto perTick = [&](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    bench.counters["cpu_ms_per_tick"] = perTick(processCpu);
    bench.counters["others_cpu_ms_between"] = perTick(othersBetween);
    bench.counters["allocs_per_tick"] = perTick(static_cast<double>(allocations));
}

void BM_ViewerTickPaced(benchmark::State& bench, Weather weather) {
    PacedTicks(bench, weather);
}

void PacedArgs(benchmark::internal::Benchmark* b) {
    FrameSizesAt(b, {1, 0, AllCores()});
    b->UseManualTime()->Iterations(50);
}

}  // namespace

BENCHMARK(BM_ViewerTick)->Apply(FrameSizesByPoolThreads);
BENCHMARK(BM_ViewerStepOnly)->Apply(FrameSizesByPoolThreads);
BENCHMARK_CAPTURE(BM_ViewerTickPaced, rain, Weather::Rain)->Apply(PacedArgs);
BENCHMARK_CAPTURE(BM_ViewerTickPaced, calm, Weather::Calm)->Apply(PacedArgs);

namespace {

// The tick with the data map open at its largest grid, 100 x 100 cells of 10 pixels with the
// numbers on: the frame, the region's outline and the map's redraw.
void BM_ViewerTickWithMap(benchmark::State& bench) {
    BusyViewer viewer(bench);
    ViewerState& state = viewer.State();
    state.MapCell = 10;
    state.MapW = 100;
    state.MapH = 100;
    state.MapText = 1;
    state.MapDialogW = 1000;
    state.MapDialogH = 1000;
    state.MapShown = 1;
    DisplayMap(state);
    ProcessPendingMessages();
    for (auto _ : bench) AnimationTick(state);
    DestroyWindow(state.MapWindow);
}

}  // namespace

BENCHMARK(BM_ViewerTickWithMap)
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, AllCores()})
    ->ArgNames({"w", "h", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
