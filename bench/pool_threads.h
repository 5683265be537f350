// The thread counts the benchmarks run the step pool at.
#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/ripple_field.h"

inline int AllCores() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// One thread, two, the pool's automatic size (argument 0, which the ticks of the benchmark size)
// and one thread a core, each fixed size once.
inline std::vector<int> PoolThreadArgs() {
    std::vector<int> args;
    for (const int count : {1, 2, 0, AllCores()})
        if (std::find(args.begin(), args.end(), count) == args.end()) args.push_back(count);
    return args;
}

// Sizes the pool for a benchmark argument from PoolThreadArgs and returns the threads it has.
inline int UsePoolThreads(std::int64_t arg) {
    SetStepThreads(static_cast<int>(arg));
    return StepThreads();
}
