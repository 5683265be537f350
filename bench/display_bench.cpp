// The platform side of a frame: writing a snapshot into a shown display control, and
// repainting the control from its canvas.
#include <benchmark/benchmark.h>

#include "bench/frame_sizes.h"
#include "bench/pool_threads.h"
#include "engine/ripple_field.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

constexpr int kDisplayId = 500;

// A shown dialog whose buffered display control is current and width x height large.
WindowHandle ShownDisplay(int width, int height) {
    WindowHandle dialog =
        CreateDialogWindow("bench", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr);
    AddControl(dialog, ControlKind::Display, kDisplayId, "", 0, 0, 0, width, height);
    ShowWindow(dialog, ShowCommand::Normal);
    ProcessPendingMessages();
    // SetBits and Redraw name no window, so the display control has to be made current here before
    // either benchmark calls them.
    AttachSurface(dialog, kDisplayId, true);
    SetClientSize(width, height);
    return dialog;
}

void BM_DisplaySetBits(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    // The count reported is the one the pool really has, so an argument of 0 shows up as the
    // automatic size.
    const int threads = UsePoolThreads(bench.range(2));
    WindowHandle dialog = ShownDisplay(width, height);
    PixelSnapshot frame = PixelSnapshot::Make(width, height);
    // Scatters the colours so neighbouring pixels differ; the mask clears the top byte. Pixel 1
    // gives 0x9E3779B1, stored as 0x3779B1.
    for (std::size_t i = 0; i < frame.PixelCount(); ++i)
        frame.Pixels()[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFF;
    for (auto _ : bench) SetBits(frame);
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(frame.PixelCount() * 4));
    bench.counters["threads"] = threads;
    DestroyWindow(dialog);
    // Handles what the destroyed dialog left queued, so that it doesn't run inside the next
    // benchmark's timing.
    ProcessPendingMessages();
    // The pool outlives this benchmark, so its automatic size is put back for the next.
    SetStepThreads(0);
}

void BM_DisplayRedraw(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0));
    const int height = static_cast<int>(bench.range(1));
    const int threads = UsePoolThreads(bench.range(2));
    WindowHandle dialog = ShownDisplay(width, height);
    for (auto _ : bench) Redraw();
    // Four bytes a pixel: a 1920 x 1080 repaint counts as 8,294,400 bytes.
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(width) * height * 4);
    bench.counters["threads"] = threads;
    DestroyWindow(dialog);
    ProcessPendingMessages();
    SetStepThreads(0);
}

}  // namespace

// Supplies width, height and threads in the order range(0) to range(2) read them.
BENCHMARK(BM_DisplaySetBits)->Apply(FrameSizesByPoolThreads);
BENCHMARK(BM_DisplayRedraw)->Apply(FrameSizesByPoolThreads);
