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

// One thread, two, the pool's default size (argument 0) and one thread a core, each once.
inline std::vector<int> PoolThreadArgs() {
    std::vector<int> args{1, 2, 0};
    if (AllCores() > 2) args.push_back(AllCores());
    return args;
}

// Sizes the pool for a benchmark argument from PoolThreadArgs and returns the threads it has.
inline int UsePoolThreads(std::int64_t arg) {
    SetStepThreads(static_cast<int>(arg));
    return StepThreads();
}
