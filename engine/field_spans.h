// The spans of cells that can change: which rows and columns the next step must compute, worked
// out from the spans of possibly non-zero heights that Splash and the step keep.
#pragma once

#include <cstddef>

#include "engine/ripple_field.h"

// 0 for the buffer at offset DisplayW, 1 for the other.
inline int BufferAt(const RippleField& field, std::ptrdiff_t offset) {
    return offset == field.DisplayW ? 0 : 1;
}

inline FieldSpan* LiveSpansOf(RippleField& field, int buffer) {
    return field.LiveSpans.data() + std::ptrdiff_t{buffer} * field.DisplayH;
}

// The smallest span holding both.
inline FieldSpan Union(FieldSpan a, FieldSpan b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {a.first < b.first ? a.first : b.first, a.end > b.end ? a.end : b.end};
}

// For a step whose buffers are already exchanged: fills DueSpans for the rows it returns (all
// other rows have nothing due), sets Changed, and records what calm cells are drawn with.
FieldSpan PlanDueSpans(RippleField& field, const RippleParams& params, StepVariant variant);

// After the step wrote the live spans of the due rows into the buffer at PrevOff: the rows of
// that buffer whose spans are not empty.
void RecordLiveRows(RippleField& field, FieldSpan dueRows);
