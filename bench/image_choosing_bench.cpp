// Next lists and orders the whole folder on every step: its cost for large folders.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "viewer/image_choosing.h"

namespace {

namespace fs = std::filesystem;

// Camera-style names in mixed case, the kind of folder Next walks.
std::string PictureName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, i % 2 == 0 ? "IMG_%d.JPG" : "img_%d.jpg", i);
    return name;
}

// A folder of that many empty files, removed when the benchmark is done.
class PictureFolder {
  public:
    explicit PictureFolder(int files) {
        std::string pattern = (fs::temp_directory_path() / "plash-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        for (int i = 0; i < files; ++i) std::ofstream(path_ + "/" + PictureName(i));
    }
    ~PictureFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

void BM_NaturalSort(benchmark::State& bench) {
    std::vector<std::string> names;
    for (int i = 0; i < bench.range(0); ++i) names.push_back(PictureName(i * 7919 % 100003));
    for (auto _ : bench) {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), NaturalLess);
        benchmark::DoNotOptimize(sorted.data());
    }
}

void BM_ViewNext(benchmark::State& bench) {
    const PictureFolder folder(static_cast<int>(bench.range(0)));
    ViewerState state;
    state.FileName = folder.Path() + "/" + PictureName(0);
    for (auto _ : bench) ViewNext(state);
    benchmark::DoNotOptimize(state.FileName.data());
}

BENCHMARK(BM_NaturalSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewNext)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
