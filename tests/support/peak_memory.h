// Peak memory of a piece of work, measured in a child process so that nothing the test program
// holds, or frees later, blurs the figure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ChildRun {
    bool finished = false;        // the child ran the work and exited normally
    std::int64_t result = 0;      // what the work returned
    std::int64_t peakGrowth = 0;  // bytes by which the child's resident memory grew at its peak
    std::string problem;          // why it did not finish; empty when it did
};

// Forks; the child runs `work`, and its peak resident size less the size it started with is
// reported back through a pipe (getrusage). A child that has not ended in time is killed and
// does not count as finished.
ChildRun RunInChild(const std::function<std::int64_t()>& work, int timeoutMilliseconds = 120000);

// False in sanitizer builds, whose shadow memory and quarantine of freed blocks make memory
// figures say nothing about the program.
bool MemoryFiguresAreReal();
