// Due spans: a cell can change only where its own height in either generation, or one of its
// four neighbours' in the newer one, may be non-zero, or where its pixel is stale.
#include "engine/field_spans.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> skipsCalm{true};

FieldSpan Widened(FieldSpan s, std::int32_t w) {
    if (s.Empty()) return s;
    return {std::max(s.first - 1, 0), std::min(s.end + 1, w)};
}

FieldSpan RowsOf(const RippleField& field, int buffer) {
    return field.LiveRows[buffer];
}

}  // namespace

void SetStepSkipsCalm(bool on) {
    skipsCalm.store(on, std::memory_order_relaxed);
}

FieldSpan PlanDueSpans(RippleField& field, const RippleParams& params, StepVariant variant) {
    const std::int32_t w = field.DisplayW;
    const std::int32_t h = field.DisplayH;
    const bool redraw = field.AllDue || !skipsCalm.load(std::memory_order_relaxed) ||
                        params.Disturb != field.DrawnDisturb ||
                        params.Refract != field.DrawnRefract || variant.sample != field.DrawnSample;
    field.AllDue = false;
    field.DrawnDisturb = params.Disturb;
    field.DrawnRefract = params.Refract;
    field.DrawnSample = variant.sample;
    FieldSpan* due = field.DueSpans.data();
    if (redraw) {
        std::fill_n(due, h, FieldSpan{0, w});
        field.Changed = {0, 0, w, h};
        return {0, h};
    }
    const int newer = BufferAt(field, field.CurOff);
    const int older = 1 - newer;
    const FieldSpan* cur = LiveSpansOf(field, newer);
    const FieldSpan* prev = LiveSpansOf(field, older);
    // A non-zero row of the newer generation reaches the rows above and below it.
    FieldSpan reach = RowsOf(field, newer);
    if (!reach.Empty()) reach = {std::max(reach.first - 1, 0), std::min(reach.end + 1, h)};
    const FieldSpan rows = Union(reach, RowsOf(field, older));
    CellRect changed{w, h, 0, 0};
    for (std::int32_t y = rows.first; y < rows.end; ++y) {
        FieldSpan span = Union(Widened(cur[y], w), prev[y]);
        if (y > 0) {
            span = Union(span, cur[y - 1]);
            // The flat array wraps: the last cell of the row above is the left neighbour of
            // this row's first.
            if (cur[y - 1].end == w) span = Union(span, {0, 1});
        }
        if (y + 1 < h) {
            span = Union(span, cur[y + 1]);
            if (!cur[y + 1].Empty() && cur[y + 1].first == 0) span = Union(span, {w - 1, w});
        }
        due[y] = span;
        if (span.Empty()) continue;
        changed.left = std::min(changed.left, span.first);
        changed.right = std::max(changed.right, span.end);
        changed.top = std::min(changed.top, y);
        changed.bottom = y + 1;
    }
    field.Changed = changed.Empty() ? CellRect{} : changed;
    return rows;
}

void RecordLiveRows(RippleField& field, FieldSpan dueRows) {
    const int newest = BufferAt(field, field.PrevOff);
    const FieldSpan* live = LiveSpansOf(field, newest);
    FieldSpan rows;
    for (std::int32_t y = dueRows.first; y < dueRows.end; ++y) {
        if (live[y].Empty()) continue;
        if (rows.Empty()) rows.first = y;
        rows.end = y + 1;
    }
    field.LiveRows[newest] = rows;
}
