// The frames the display and tick benchmarks draw, full HD and 4K, at the pool's sizes.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/pool_threads.h"

struct FrameSize {
    int w;
    int h;
};

inline constexpr std::array<FrameSize, 2> kFrameSizes{{{1920, 1080}, {3840, 2160}}};

// Each frame size at each thread count (threads:0 is the pool's automatic size), in
// milliseconds.
inline void FrameSizesAt(benchmark::internal::Benchmark* b, const std::vector<int>& threads) {
    for (const int count : threads) {
        for (const FrameSize& size : kFrameSizes) b->Args({size.w, size.h, count});
    }
    b->ArgNames({"w", "h", "threads"})->Unit(benchmark::kMillisecond);
}

// Each frame size at each pool size of PoolThreadArgs, in real time; the CPU column is the
// whole process's, every thread of the pool included.
inline void FrameSizesByPoolThreads(benchmark::internal::Benchmark* b) {
    FrameSizesAt(b, PoolThreadArgs());
    b->UseRealTime()->MeasureProcessCPUTime();
}
