// A small persistent pool that runs the rows of one frame on several cores; the caller waits
// until every row is done, so the rest of the program stays single-threaded.
#pragma once

#include <cstdint>

// Runs task(context, firstRow, endRow) over [0, rows) cut into contiguous bands, one band per
// thread, the calling thread taking the first. Frames with fewer than the split threshold of
// cells per band run on the calling thread alone. Returns when every band is done.
using RowTask = void (*)(void* context, std::int64_t firstRow, std::int64_t endRow);
void RunRowBands(std::int64_t rows, std::int64_t cellsPerRow, RowTask task, void* context);

// Templated convenience: fn(firstRow, endRow).
template <typename Fn>
void ForRowBands(std::int64_t rows, std::int64_t cellsPerRow, Fn&& fn) {
    RunRowBands(
        rows, cellsPerRow,
        [](void* context, std::int64_t first, std::int64_t end) {
            (*static_cast<Fn*>(context))(first, end);
        },
        &fn);
}
