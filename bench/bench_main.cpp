// Entry of the benchmark program: the windowing layer starts (offscreen unless a display is
// set, on a screen large enough for the 4K dialogs), then Google Benchmark runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/application.h"

namespace {

// The offscreen platform's screen is 800 x 600 unless a configuration file says otherwise.
std::string LargeScreenConfig() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("plash-bench-screen-" + std::to_string(getpid()) + ".json");
    std::ofstream(path) << R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
  "screens": [{"name": "bench", "x": 0, "y": 0, "width": 4096, "height": 2560,
               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    // OpenMP, the yardstick of the step pool's hand-off, reads its wait policy as it loads. Its
    // threads are to sleep between regions as the pool's do, unless the caller chose a policy
    // (OMP_WAIT_POLICY=active gives the spinning figure).
    if (std::getenv("OMP_WAIT_POLICY") == nullptr) {
        setenv("OMP_WAIT_POLICY", "passive", 1);
        execv("/proc/self/exe", argv);  // on failure, runs on with the library's default
    }
    const std::string config = LargeScreenConfig();
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 0);
    InitPlatform(argc, argv);
    std::filesystem::remove(config);  // read once, at the start of the platform
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
