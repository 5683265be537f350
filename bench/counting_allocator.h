// Counts the program's calls into the C allocator, which every C++ and Qt allocation reaches,
// so a benchmark can report what a piece of code allocates.
#pragma once

#include <cstdint>

// Calls of malloc, calloc, realloc and the aligned forms since the program started, on every
// thread.
std::int64_t AllocationCalls();
