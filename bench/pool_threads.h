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

// The pool's size when it is told 0.
inline int DefaultPoolThreads() {
    SetStepThreads(0);
    return StepThreads();
}

// One thread, two, the pool's default size (argument 0) and one thread a core, each size once:
// a count equal to the default runs only as argument 0.
inline std::vector<int> PoolThreadArgs() {
    const int standard = DefaultPoolThreads();
    std::vector<int> args;
    for (const int count : {1, 2, 0, AllCores()}) {
        const bool again = std::find(args.begin(), args.end(), count) != args.end();
        if (count == 0 || (count != standard && !again)) args.push_back(count);
    }
    return args;
}

// Sizes the pool for a benchmark argument from PoolThreadArgs and returns the threads it has.
inline int UsePoolThreads(std::int64_t arg) {
    SetStepThreads(static_cast<int>(arg));
    return StepThreads();
}
