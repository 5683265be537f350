// Next lists and orders the whole folder on every step: its cost for large folders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "system/folder_listing.h"
#include "tests/support/temp_folder.h"
#include "viewer/image_choosing.h"

namespace {

// Camera-style names in mixed case, the kind of folder Next walks.
std::string PictureName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, i % 2 == 0 ? "IMG_%d.JPG" : "img_%d.jpg", i);
    return name;
}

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
    const TempFolder folder;
    for (int i = 0; i < bench.range(0); ++i) WriteWholeFile(folder.File(PictureName(i)), "");
    ViewerState state;
    state.FileName = folder.File(PictureName(0));
    for (auto _ : bench) ViewNext(state);
    benchmark::DoNotOptimize(state.FileName.data());
}

BENCHMARK(BM_NaturalSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewNext)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
