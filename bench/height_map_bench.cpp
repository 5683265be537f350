// The data map's drawing (DrawHeightMap, its Redraw included) in a shown map window over busy
// water, at the menu's cell sizes with the largest map, 100 x 100 cells. The counters say how
// much of the canvas was in view: on the benchmarks' 4096 x 2560 screen the whole 1000 x 1000
// grid of 10-pixel cells shows.
#include <benchmark/benchmark.h>

#include <random>
#include <set>

#include "tests/support/viewer_field.h"
#include "viewer/data_map.h"
#include "viewer/height_map.h"
#include "viewer/main_dialog.h"

namespace {

// A display of 200 x 200 pixels over water stirred for 300 ticks, and a shown map
// window of 1000 x 1000 (as far as the screen allows) on a grid of 100 x 100 cells.
ViewerState& MapOverBusyWater(int cell, bool text, bool image) {
    ViewerState& state = Viewer();
    state = ViewerState{};
    state.Params = kDefaultRippleParams;
    constexpr int kSide = 200;
    SetUpDisplay(state, kSide, kSide, 5);
    std::mt19937 random(5);
    // Rain on every tick and a stroke of the mouse every tenth, as a busy user would.
    std::uniform_int_distribution<int> place(0, kSide - 1);
    for (int tick = 0; tick < 300; ++tick) {
        Splash(state.Field, place(random), place(random), 1 + tick % 3, 50 + tick % 450);
        if (tick % 10 == 0) {
            Splash(state.Field, 50 + place(random) / 2, 50 + place(random) / 2, state.Params.RipRad,
                   state.Params.Disturb);
        }
        StepField(state.Field, state.Params, kViewerStep);
    }
    state.MapCell = cell;
    state.MapW = 100;
    state.MapH = 100;
    state.MapX = 50;
    state.MapY = 50;
    state.MapText = text ? 1 : 0;
    state.MapAsColor = image ? 1 : 0;
    state.MapDialogW = 1000;
    state.MapDialogH = 1000;
    state.MapShown = 1;
    DisplayMap(state);
    ProcessPendingMessages();
    return state;
}

void BM_DrawHeightMap(benchmark::State& bench) {
    ViewerState& state = MapOverBusyWater(static_cast<int>(bench.range(0)), bench.range(1) != 0,
                                          bench.range(2) != 0);
    for (auto _ : bench) DrawHeightMap(state);
    const Rect view = GetCanvasView();
    bench.counters["viewW"] = view.Width();
    bench.counters["viewH"] = view.Height();
    std::set<std::int32_t> heights;
    for (int y = 50; y < 150; ++y) {
        for (int x = 50; x < 150; ++x)
            heights.insert(
                state.Field.Heights[static_cast<std::size_t>(state.Field.PrevOff + y * 200 + x)]);
    }
    bench.counters["numbers"] = static_cast<double>(heights.size());
    DestroyWindow(state.MapWindow);
    ProcessPendingMessages();
}

}  // namespace

BENCHMARK(BM_DrawHeightMap)
    ->ArgNames({"cell", "text", "image"})
    ->Args({10, 1, 0})
    ->Args({50, 1, 0})
    ->Args({5, 1, 0})
    ->Args({10, 0, 0})
    ->Args({50, 0, 1})
    ->Unit(benchmark::kMillisecond);
