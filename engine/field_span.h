// Runs of columns or rows of the field, and blocks of its cells.
#pragma once

#include <cstdint>

// Columns (or rows) [first, end) of the field; empty when end <= first.
struct FieldSpan {
    std::int32_t first = 0;
    std::int32_t end = 0;
    bool Empty() const { return end <= first; }
};

// Cells [left, right) x [top, bottom); empty when either side is.
struct CellRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

// The smallest span holding both.
inline FieldSpan Union(FieldSpan a, FieldSpan b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {a.first < b.first ? a.first : b.first, a.end > b.end ? a.end : b.end};
}
