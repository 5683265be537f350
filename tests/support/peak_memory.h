// Peak memory of a piece of work, measured in a child process so that nothing the test program
// holds, or frees later, blurs the figure.
#pragma once

#include <cstdint>
#include <functional>

struct ChildRun {
    bool finished = false;        // the child ran the work and exited normally
    std::int64_t result = 0;      // what the work returned
    std::int64_t peakGrowth = 0;  // bytes by which the child's resident memory grew at its peak
};

// Forks; the child runs `work`, and its peak resident size less the size it started with is
// reported back through a pipe (getrusage).
ChildRun RunInChild(const std::function<std::int64_t()>& work);

// False in sanitizer builds, whose shadow memory and quarantine of freed blocks make memory
// figures say nothing about the program.
bool MemoryFiguresAreReal();
