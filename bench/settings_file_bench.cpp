// Start and close of the viewer's settings with a 16 MB INI of each hostile shape: the time of
// "get" and "save", and the peak memory of both, measured in a child process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "system/profile_file.h"
#include "tests/support/peak_memory.h"
#include "viewer/settings_file.h"

namespace {

struct Shape {
    const char* name;
    const char* unit;  // repeated until the file holds 16 MB less room for the keys
};

const Shape kShapes[] = {
    {"blank_lines", "\n"},  {"blank_crlf", "\r\n"},      {"short_keys", "a=\n"},
    {"sections", "[s]\n"},  {"all_sections", "[All]\n"}, {"comments", ";\n"},
    {"one_long_line", "x"},
};

std::string MakeIni(const Shape& shape) {
    const std::string path = "/tmp/plash_bench_" + std::to_string(getpid()) + ".ini";
    std::string text = "[All]\nDecay= 80\n";
    const std::string unit = shape.unit;
    // Room for the keys the first save adds, so the file stays within the bound.
    while (text.size() + unit.size() <= ProfileDocument::kMaxFileBytes - 1024) text += unit;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void BM_SettingsStartAndClose(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    state.SetLabel(shape.name);
    const std::string path = MakeIni(shape);
    const auto startAndClose = [&path] {
        ViewerState viewer;
        Settings(viewer, "get", path);
        Settings(viewer, "save", path);
        return viewer.Params.Decay;
    };
    for (auto _ : state) {
        if (startAndClose() != 80) state.SkipWithError("the settings were not read");
    }
    const ChildRun run = RunInChild([&] { return startAndClose(); });
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const double mb = 1024.0 * 1024.0;
    state.counters["file_MB"] = static_cast<double>(file.tellg()) / mb;
    state.counters["peak_MB"] = static_cast<double>(run.peakGrowth) / mb;
    std::remove(path.c_str());
}
BENCHMARK(BM_SettingsStartAndClose)
    ->DenseRange(0, std::size(kShapes) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
