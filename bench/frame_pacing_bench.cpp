// The real main dialog as a user runs it: Interval= 16, rain, a 1920 x 1080 display, for 5 s on
// the message loop. Reports the frames a second and the 99th percentile of the time between
// ticks, which a slow tick or a late timer shows as a stutter; again while Ctrl+Shift+R records
// the display, with the frames the encoder had no room for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <cstdlib>
#include <regex>
#include "platform/picture_files.h"
#include "tests/support/temp_folder.h"

#include "platform/controls.h"
#include "viewer/display_geometry.h"
#include "viewer/display_recording.h"
#include "viewer/main_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr auto kRun = std::chrono::seconds(5);

// A smooth pattern with fine detail, so the refraction moves visible detail.
void WritePicture(const std::string& path) {
    BitmapHandle bitmap = NewBitmap(kWidth, kHeight);
    AttachSurface(bitmap);
    PixelSnapshot pixels = PixelSnapshot::Make(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            pixels.Pixels()[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint32_t>(
                ((x * 255 / kWidth) << 16) | ((y * 255 / kHeight) << 8) | ((x ^ y) & 0xFF));
    }
    SetBits(pixels);
    SavePictureFile(bitmap, path);
    DeleteBitmap(bitmap);
}

struct Pacing {
    std::vector<Clock::time_point> ticks;
    bool measuring = false;
};

Pacing& ThePacing() {
    static Pacing pacing;
    return pacing;
}

WindowProc& DialogProc() {
    static WindowProc proc = nullptr;
    return proc;
}

// Sees every message of the main dialog before its own handler does.
std::intptr_t PacingProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_TIMER && ThePacing().measuring) ThePacing().ticks.push_back(Clock::now());
    return CallWindowProc(DialogProc(), window, message, wParam, lParam);
}

// Frames the recording's note says were skipped.
int SkippedFrames(const std::string& note) {
    std::smatch match;
    return std::regex_search(note, match, std::regex("\\(([0-9]+) of [0-9]+ frames skipped"))
               ? std::stoi(match[1])
               : 0;
}

// Argument 1: recording the display all the while, as the default .webm; 2: as .mp4.
void BM_MainDialogPacing(benchmark::State& bench) {
    const TempFolder folder;
    static bool recording = false;
    static std::string note;
    recording = bench.range(0) != 0;
    note.clear();
    setenv("XDG_VIDEOS_DIR", folder.File("videos").c_str(), 1);
    const std::string picture = folder.File("wide.bmp");
    WritePicture(picture);
    const std::string ini = folder.File("plashwell.ini");
    // The benchmark's screen draws no frame: the outer size is the client size, which holds the
    // display, the bands above it (55 without the trackbars) and the status bar.
    WriteWholeFile(
        ini, "[All]\nInterval= 16\nRain= 1\nLeft= 0\nTop= 0\nWidth= " + std::to_string(kWidth) +
                 "\nHeight= " + std::to_string(55 + kHeight + kStatusAllowance) + "\nFileName=" +
                 picture + "\nRecordFormat=" + (bench.range(0) == 2 ? "mp4" : "webm") + "\n");

    double fps = 0, p99 = 0, median = 0;
    int displayW = 0, displayH = 0;
    for (auto _ : bench) {
        Pacing& pacing = ThePacing();
        pacing.ticks.clear();
        pacing.ticks.reserve(2048);
        Viewer() = ViewerState{};
        Viewer().IniPath = ini;
        RunLater(0, [] {
            ViewerState& state = Viewer();
            DialogProc() = SetWindowProc(state.MainDialog, PacingProc);
            // A second's settling (the first resize, the pool's threads) before measuring.
            RunLater(1000, [] {
                ThePacing().measuring = true;
                if (recording) ToggleRecording(Viewer());
                RunLater(static_cast<int>(std::chrono::milliseconds(kRun).count()), [] {
                    ThePacing().measuring = false;
                    if (recording) {
                        StopRecording(Viewer());
                        note = GetStatusText(Viewer().StatusBar, 3);
                    }
                    DestroyWindow(Viewer().MainDialog);
                });
            });
        });
        MainEntry(kMainBuild);
        displayW = Viewer().DisplayW;
        displayH = Viewer().DisplayH;
        std::vector<double> gaps;
        for (std::size_t i = 1; i < pacing.ticks.size(); ++i)
            gaps.push_back(
                std::chrono::duration<double, std::milli>(pacing.ticks[i] - pacing.ticks[i - 1])
                    .count());
        std::sort(gaps.begin(), gaps.end());
        if (!gaps.empty()) {
            fps = static_cast<double>(gaps.size()) /
                  std::chrono::duration<double>(pacing.ticks.back() - pacing.ticks.front()).count();
            p99 = gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
            median = gaps[gaps.size() / 2];
        }
    }
    bench.counters["fps"] = fps;
    bench.counters["p99_gap_ms"] = p99;
    bench.counters["median_gap_ms"] = median;
    bench.counters["display_w"] = displayW;
    bench.counters["display_h"] = displayH;
    if (recording) bench.counters["skipped"] = SkippedFrames(note);
    unsetenv("XDG_VIDEOS_DIR");
}

}  // namespace

BENCHMARK(BM_MainDialogPacing)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);
