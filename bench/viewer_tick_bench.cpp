// One whole animation tick of the main viewer (rain, the step, writing and redrawing the
// display) in a real dialog, beside the step alone at the same size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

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

// The third argument is the step's thread count, 0 for one per core.
int TickThreads(const benchmark::State& bench) {
    const auto arg = static_cast<int>(bench.range(2));
    return arg == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : arg;
}

// A shown viewer of the benchmark's size, its step on the benchmark's threads, after 200 ticks
// of rain have made the field busy; gone again at the end of the benchmark.
class BusyViewer {
  public:
    explicit BusyViewer(benchmark::State& bench) : bench_(bench), threads_(TickThreads(bench)) {
        SetStepThreads(threads_);
        state_ = &ViewerAtSize(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
        for (int i = 0; i < 200; ++i) AnimationTick(*state_);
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
    for (auto _ : bench) AnimationTick(viewer.State());
}

void BM_ViewerStepOnly(benchmark::State& bench) {
    BusyViewer viewer(bench);
    ViewerState& state = viewer.State();
    for (auto _ : bench) {
        RainDrop(state);
        StepField(state.Field, state.Params, state.build->step);
    }
}

void TickArgs(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 2, 0}) {
        b->Args({1920, 1080, threads});
        b->Args({3840, 2160, threads});
    }
    b->ArgNames({"w", "h", "threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ViewerTick)->Apply(TickArgs);
BENCHMARK(BM_ViewerStepOnly)->Apply(TickArgs);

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
    ->ArgNames({"w", "h", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
