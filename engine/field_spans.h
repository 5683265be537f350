// The spans of cells that can change: which rows and columns the next step must compute, worked
// out from the spans of possibly non-zero heights that Splash and the step keep.
#pragma once

#include "engine/ripple_field.h"

// For a step whose buffers are already exchanged: fills DueSpans for the rows it returns (all
// other rows have nothing due), sets Changed, and records what calm cells are drawn with. A step
// that redraws every cell names the whole field in ChangedParts; otherwise the due rows' tile
// bits are cleared for the step to set.
FieldSpan PlanDueSpans(RippleField& field, const RippleParams& params, StepVariant variant);

// After the step wrote the live spans of the due rows into the buffer at PrevOff: the rows of
// that buffer whose spans are not empty.
void RecordLiveRows(RippleField& field, FieldSpan dueRows);

// After the step set the tile bits of the cells it changed: ChangedParts from them (or, with
// tiles off, the bounds Changed as the one part).
void RecordChangedParts(RippleField& field, FieldSpan dueRows);
