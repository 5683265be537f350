// One whole animation tick of the main viewer (rain, the step, writing and redrawing the
// display) in a real dialog, beside the step alone at the same size; ticks paced as the
// viewer's timer paces them, with the CPU time they take and the allocations they make; and the
// ticks after one drop on calm water and at rest, beside the same ticks computing every cell.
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
#include "system/clock.h"
#include "viewer/data_map.h"
#include "viewer/display_geometry.h"
#include "viewer/main_dialog.h"
#include "viewer/water_tick.h"

namespace {

// A shown main dialog whose display is exactly width x height, over a patterned picture.
ViewerState& ViewerAtSize(int width, int height) {
    ViewerState& state = Viewer();
    state = ViewerState{};
    state.build = &kMainBuild;
    state.Params = kDefaultRippleParams;
    state.TBH = 55;
    state.RainOn = 1;
    state.TimerFrequency = QueryPerformanceFrequency();  // the ticks size the pool, as the viewer's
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

// Rain after a downpour; calm water without rain; the viewer's own rain alone, settled; rain
// with a downpour on every tick, so every cell keeps moving (as under a drag over all of it).
enum class Weather : std::uint8_t { Rain, Calm, OwnRain, Stirred };

// A shown viewer of the benchmark's size, its step on the benchmark's threads, after 200 ticks
// of rain, the first 100 with a downpour of a drop for every 10,000 cells besides, have made
// every row of the field busy (or, calm, of still water without rain); gone again at the end of
// the benchmark.
class BusyViewer {
  public:
    explicit BusyViewer(benchmark::State& bench, Weather weather = Weather::Rain)
        : bench_(bench), weather_(weather), threads_(UsePoolThreads(bench.range(2))) {
        state_ = &ViewerAtSize(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
        state_->RainOn = weather == Weather::Calm ? 0 : 1;
        // Every row starts its rain alike, so rows of the same size see the same water.
        SeedRain(DefaultRainSeed());
        downpour_ = state_->DisplayW * state_->DisplayH / 10000;
        // The viewer's own rain settles slowly; a stirred field long enough for the pool's own
        // size to look again from one thread in the stirred water.
        const int warmUp = weather == Weather::OwnRain   ? 2000
                           : weather == Weather::Stirred ? 400
                                                         : 200;
        for (int i = 0; i < warmUp; ++i) {
            if (weather != Weather::OwnRain && weather != Weather::Calm && i < 100) Downpour();
            Tick();
        }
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
    // One tick of the viewer, in a stirred field after its downpour.
    void Tick() {
        if (weather_ == Weather::Stirred) Downpour(kStirShare);
        AnimationTick(*state_);
    }

  private:
    // A tenth of the downpour on every tick keeps each part of the field moving without
    // piling the water up beyond what a drag raises.
    static constexpr int kStirShare = 10;
    void Downpour(int share = 1) {
        for (int drop = 0; drop < downpour_ / share; ++drop) RainDrop(*state_);
    }

    benchmark::State& bench_;
    Weather weather_;
    int downpour_ = 0;
    int threads_;
    ViewerState* state_ = nullptr;
};

// A switch of the step set from one of the benchmark's arguments for the benchmark's run,
// reported as a counter, and switched on again at the end.
class ArgSwitch {
  public:
    ArgSwitch(benchmark::State& bench, int arg, const char* name, void (*set)(bool))
        : bench_(bench), arg_(arg), name_(name), set_(set) {
        set_(bench.range(arg) != 0);
    }
    ~ArgSwitch() {
        bench_.counters[name_] = static_cast<double>(bench_.range(arg_));
        set_(true);
    }
    ArgSwitch(const ArgSwitch&) = delete;
    ArgSwitch& operator=(const ArgSwitch&) = delete;

  private:
    benchmark::State& bench_;
    int arg_;
    const char* name_;
    void (*set_)(bool);
};

// The step skipping calm water (skips:1), or computing, copying and showing every pixel of
// every tick as it did before it skipped (skips:0), for the benchmark's fourth argument.
struct SkipsCalm : ArgSwitch {
    explicit SkipsCalm(benchmark::State& bench) : ArgSwitch(bench, 3, "skips", SetStepSkipsCalm) {}
};

// The frame reaching the display as the tiles the step changed (tiles:1), or as the one
// rectangle around them (tiles:0), as before tiles were kept, for the fifth argument.
struct ChangedTiles : ArgSwitch {
    explicit ChangedTiles(benchmark::State& bench)
        : ArgSwitch(bench, 4, "tiles", SetChangedByTiles) {}
};

void BM_ViewerTick(benchmark::State& bench) {
    SkipsCalm skips(bench);
    ChangedTiles tiles(bench);
    BusyViewer viewer(bench);
    const std::int64_t calls = AllocationCalls();
    for (auto _ : bench) AnimationTick(viewer.State());
    bench.counters["allocs_per_tick"] = benchmark::Counter(
        static_cast<double>(AllocationCalls() - calls), benchmark::Counter::kAvgIterations);
}

// The tick's own rain and step, without showing the frame: the same water as BM_ViewerTick's.
void BM_ViewerStepOnly(benchmark::State& bench) {
    SkipsCalm skips(bench);
    ChangedTiles tiles(bench);
    BusyViewer viewer(bench);
    ViewerState& state = viewer.State();
    for (auto _ : bench) AdvanceWater(state);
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
    SkipsCalm skips(bench);
    ChangedTiles tiles(bench);
    BusyViewer viewer(bench, weather);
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
        viewer.Tick();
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

// A frame size and pool size measured once more as before calm water was skipped.
struct Baseline {
    FrameSize size;
    int threads;
};

// Each frame size at each pool size skipping calm water and showing the changed tiles
// (skips:1 tiles:1); each size on one thread and the pool's own size showing the rectangle
// around them (tiles:0); and the baseline rows computing, copying and showing every pixel of
// every tick (skips:0).
void SkippingAt(benchmark::internal::Benchmark* b, const std::vector<int>& threads,
                const std::vector<Baseline>& baseline) {
    for (const int count : threads)
        for (const FrameSize& size : kFrameSizes) b->Args({size.w, size.h, count, 1, 1});
    for (const int count : {1, 0})
        for (const FrameSize& size : kFrameSizes) b->Args({size.w, size.h, count, 1, 0});
    for (const Baseline& row : baseline) b->Args({row.size.w, row.size.h, row.threads, 0, 0});
    b->ArgNames({"w", "h", "threads", "skips", "tiles"})->Unit(benchmark::kMillisecond);
}

// The CPU column is the whole process's, every thread of the pool included. The rain's water
// keeps changing, so every row runs the same ticks: the tick and the step alone see the same
// water.
void TickArgs(benchmark::internal::Benchmark* b) {
    SkippingAt(b, PoolThreadArgs(), {{kFrameSizes[0], 1}, {kFrameSizes[1], 0}});
    b->UseRealTime()->MeasureProcessCPUTime()->Iterations(1000);
}

void PacedArgs(benchmark::internal::Benchmark* b) {
    SkippingAt(b, {1, 0, AllCores()}, {{kFrameSizes[1], 1}, {kFrameSizes[1], 0}});
    b->UseManualTime()->Iterations(50);
}

}  // namespace

BENCHMARK(BM_ViewerTick)->Apply(TickArgs);

namespace {

// The pool's own size against each fixed size at 3840 x 2160, free-running and paced, in the
// viewer's own settled rain (stirred:0) and in a field where every cell moves (stirred:1).
Weather PoolWeather(benchmark::State& bench) {
    return bench.range(5) != 0 ? Weather::Stirred : Weather::OwnRain;
}

void BM_PoolSizeTick(benchmark::State& bench) {
    SkipsCalm skips(bench);
    ChangedTiles tiles(bench);
    BusyViewer viewer(bench, PoolWeather(bench));
    for (auto _ : bench) viewer.Tick();
}

void BM_PoolSizeTickPaced(benchmark::State& bench) {
    PacedTicks(bench, PoolWeather(bench));
}

void PoolSizeArgs(benchmark::internal::Benchmark* b) {
    const FrameSize& size = kFrameSizes[1];
    for (const int stirred : {0, 1})
        for (const int threads : {1, 2, 3, 4, 6, 8, AllCores(), 0})
            b->Args({size.w, size.h, threads, 1, 1, stirred});
    b->ArgNames({"w", "h", "threads", "skips", "tiles", "stirred"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_PoolSizeTick)
    ->Apply(PoolSizeArgs)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(500);
BENCHMARK(BM_PoolSizeTickPaced)->Apply(PoolSizeArgs)->UseManualTime()->Iterations(50);

namespace {

// Ticks 1 to 50 after one mouse splash in the middle of calm water, while its rings stay within
// about 55 pixels of it; timed per tick. The water is calmed again between the drops.
void BM_OneDropTicks(benchmark::State& bench) {
    SkipsCalm skips(bench);
    BusyViewer viewer(bench, Weather::Calm);
    ViewerState& state = viewer.State();
    constexpr int kTicks = 50;
    for (auto _ : bench) {
        Splash(state.Field, state.DisplayW / 2, state.DisplayH / 2, state.Params.RipRad,
               state.Params.Disturb);
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < kTicks; ++tick) AnimationTick(state);
        const auto end = std::chrono::steady_clock::now();
        bench.SetIterationTime(std::chrono::duration<double>(end - start).count() / kTicks);
        ResizeWindow(state);
        AnimationTick(state);
    }
}

// A tick of calm water with no rain: the timer's work when nothing moves.
void BM_RestTick(benchmark::State& bench) {
    SkipsCalm skips(bench);
    BusyViewer viewer(bench, Weather::Calm);
    for (auto _ : bench) AnimationTick(viewer.State());
}

void CalmArgs(benchmark::internal::Benchmark* b) {
    for (int skips : {0, 1}) {
        b->Args({1920, 1080, 1, skips});
        b->Args({3840, 2160, 1, skips});
        b->Args({3840, 2160, 0, skips});
    }
    b->ArgNames({"w", "h", "threads", "skips"});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_OneDropTicks)->Apply(CalmArgs)->UseManualTime()->Iterations(20);
BENCHMARK(BM_RestTick)->Apply(CalmArgs)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ViewerStepOnly)->Apply(TickArgs);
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
