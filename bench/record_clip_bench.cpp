// Recording clips from the command line: a 10-second 1080p rain clip to .mp4 and a 10-second
// 640 x 480 one to .gif, each beside the same frames rendered without encoding, so the cost of
// encoding beside rendering reads as a ratio; and the peak memory of the program recording
// clips of every kind at 4K, and long ones.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "apps/record_clip.h"
#include "system/files.h"
#include "tests/support/temp_folder.h"
#include "viewer/water_tick.h"
#include "viewer/windowless_water.h"

extern char** environ;

namespace {

constexpr double kClipSeconds = 10;
constexpr int kFps = 25;

struct ClipCase {
    const char* file;
    int width;
    int height;
    double seconds;
};

constexpr ClipCase kMp4{"clip.mp4", 1920, 1080, kClipSeconds};
constexpr ClipCase kGif{"clip.gif", 640, 480, kClipSeconds};
// The clips whose peak memory is followed: every kind at 4K, and long ones where an encoder
// could keep what it has seen.
struct PeakCase {
    const char* name;
    ClipCase clip;
};
constexpr PeakCase kPeakCases[] = {
    {"Mp4At4k", {"clip.mp4", 3840, 2160, 4}},
    {"WebmAt4k", {"clip.webm", 3840, 2160, 4}},
    {"GifAt4k", {"clip.gif", 3840, 2160, 4}},
    {"WebpAt4k", {"clip.webp", 3840, 2160, 4}},
    {"PngAt4k", {"f-%04d.png", 3840, 2160, 1}},
    {"Mp4Minute1080p", {"clip.mp4", 1920, 1080, 60}},
    {"WebmMinute1080p", {"clip.webm", 1920, 1080, 60}},
    {"Webp30s1080p", {"clip.webp", 1920, 1080, 30}},
};

// VmHWM of the process, in kB; 0 once it is gone.
std::int64_t HighWaterKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6));
    }
    return 0;
}

std::string Photo() {
    return ProgramFolder() + "/images/foot.jpg";
}

RecordRequest RequestFor(const ClipCase& c, const TempFolder& folder) {
    RecordRequest request;
    request.out = folder.File(c.file);
    request.width = c.width;
    request.height = c.height;
    request.seconds = c.seconds;
    request.fps = kFps;
    request.rain = true;
    request.seed = 1;
    request.force = true;
    request.picture = Photo();
    return request;
}

void Record(benchmark::State& state, const ClipCase& c) {
    TempFolder folder;
    const RecordRequest request = RequestFor(c, folder);
    for (auto _ : state) {
        if (RecordClip(request, kMainBuild, folder.File("none.ini"), "plash_bench") != 0)
            state.SkipWithError("the recording failed");
    }
    state.counters["clip_s"] = c.seconds;
}

// The same frames, the same tick, no encoder.
void RenderOnly(benchmark::State& state, const ClipCase& c) {
    TempFolder folder;
    WaterSetup setup;
    setup.iniPath = folder.File("none.ini");
    setup.picture = Photo();
    setup.frameW = c.width;
    setup.frameH = c.height;
    setup.rain = true;
    const int frames = static_cast<int>(c.seconds * kFps);
    for (auto _ : state) {
        ViewerState water;
        WaterFrame frame;
        std::string problem;
        if (!PrepareWindowlessWater(water, setup, frame, problem)) state.SkipWithError("no water");
        ReleaseWindowlessWater(water);
        SeedRain(1);
        for (int i = 0; i < frames; ++i) {
            AdvanceWater(water);
            benchmark::DoNotOptimize(FramePixels(water, frame));
        }
    }
    state.counters["clip_s"] = c.seconds;
}

void BM_RecordMp4Rain1080p(benchmark::State& state) {
    Record(state, kMp4);
}
void BM_RenderOnly1080p(benchmark::State& state) {
    RenderOnly(state, kMp4);
}
void BM_RecordGif640x480(benchmark::State& state) {
    Record(state, kGif);
}
void BM_RenderOnly640x480(benchmark::State& state) {
    RenderOnly(state, kGif);
}

BENCHMARK(BM_RecordMp4Rain1080p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RenderOnly1080p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RecordGif640x480)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RenderOnly640x480)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Peak memory of the program recording a clip, as the system counts it for the process: the
// queue's few frames, the encoder's own, the picture. A program of its own, since a forked
// child of this one would inherit the step pool's state without its threads.
void RecordPeakMemory(benchmark::State& state, const ClipCase& c) {
    TempFolder folder;
    const std::string program = ProgramFolder() + "/plashwell";
    const std::string out = folder.File(c.file);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::string seconds = std::to_string(c.seconds);
    const std::string fps = std::to_string(kFps);
    const std::string picture = Photo();
    for (auto _ : state) {
        const char* argv[] = {program.c_str(), "--record", out.c_str(),  "--force",
                              "--rain",        "--size",   size.c_str(), "--seconds",
                              seconds.c_str(), "--fps",    fps.c_str(),  picture.c_str(),
                              nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0) {
            state.SkipWithError("cannot start plashwell");
            break;
        }
        // The high-water mark of the program's own memory, followed until it ends (the rusage
        // figure would count this program's memory, shared until the exec).
        std::int64_t peakKb = 0;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            peakKb = std::max(peakKb, HighWaterKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("it failed");
        state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    }
    state.counters["clip_s"] = c.seconds;
}
const bool kPeakCasesRegistered = [] {
    for (const PeakCase& c : kPeakCases) {
        benchmark::RegisterBenchmark(
            (std::string("RecordPeakMemory/") + c.name).c_str(),
            [&c](benchmark::State& state) { RecordPeakMemory(state, c.clip); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
