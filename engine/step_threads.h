// A small persistent pool that runs the rows of one frame on several cores; the caller waits
// until every row is done, so the rest of the program stays single-threaded.
#pragma once

#include <cstdint>

// What the workers do once a job is done: watch briefly for the next job of the same tick, or
// sleep at once because the tick's work is over.
enum class AfterBands : std::uint8_t { Watch, Sleep };

// Runs task(context, firstRow, endRow) over [0, rows) cut into contiguous runs of rows, spread
// over as many threads as bands fit (the calling thread works too), at most maxBands when it is
// above 0. Frames with fewer than the split threshold of cells per band run on the calling
// thread alone. Returns when every row is done.
using RowTask = void (*)(void* context, std::int64_t firstRow, std::int64_t endRow);
void RunRowBands(std::int64_t rows, std::int64_t cellsPerRow, RowTask task, void* context,
                 AfterBands after = AfterBands::Watch, int maxBands = 0);

// Templated convenience: fn(firstRow, endRow).
template <typename Fn>
void ForRowBands(std::int64_t rows, std::int64_t cellsPerRow, Fn&& fn,
                 AfterBands after = AfterBands::Watch) {
    RunRowBands(
        rows, cellsPerRow,
        [](void* context, std::int64_t first, std::int64_t end) {
            (*static_cast<Fn*>(context))(first, end);
        },
        &fn, after);
}
