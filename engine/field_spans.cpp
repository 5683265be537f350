// Due spans: a cell can change only where its own height in either generation, or one of its
// four neighbours' in the newer one, may be non-zero, or where its pixel is stale.
#include "engine/field_spans.h"

#include <algorithm>
#include <atomic>

namespace {

// Before a step this works out which cells must be computed, and afterwards which parts changed.
// PlanDueSpans goes first; once the step has written its live spans and tile bits, RecordLiveRows
// and RecordChangedParts take the row span it returned. The live rows recorded for a buffer narrow
// later plans, and the two switches choose full redraws or a single changed rectangle instead.
std::atomic<bool> skipsCalm{true};
std::atomic<bool> changedByTiles{true};

FieldSpan Widened(FieldSpan s, std::int32_t w) {
    // Widening an empty {0, 0} would give {0, 1} and make a calm cell due.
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

void SetChangedByTiles(bool on) {
    changedByTiles.store(on, std::memory_order_relaxed);
}

namespace {

// Whether the next step draws every cell afresh.
bool RedrawsAll(const RippleField& field, const RippleParams& params, StepVariant variant) {
    return field.AllDue || !skipsCalm.load(std::memory_order_relaxed) ||
           params.Disturb != field.DrawnDisturb || params.Refract != field.DrawnRefract ||
           variant.sample != field.DrawnSample;
}

}  // namespace

bool StepChangesNothing(const RippleField& field, const RippleParams& params, StepVariant variant) {
    // A field of no cells has nothing to change, whatever it was asked to draw.
    if (field.DisplayW <= 0 || field.DisplayH <= 0) return true;
    return FieldStill(field) && !RedrawsAll(field, params, variant);
}

FieldSpan PlanDueSpans(RippleField& field, const RippleParams& params, StepVariant variant) {
    const std::int32_t w = field.DisplayW;
    const std::int32_t h = field.DisplayH;
    const bool redraw = RedrawsAll(field, params, variant);
    field.AllDue = false;
    field.DrawnDisturb = params.Disturb;
    field.DrawnRefract = params.Refract;
    field.DrawnSample = variant.sample;
    FieldSpan* due = field.DueSpans.data();
    if (redraw) {
        std::fill_n(due, h, FieldSpan{0, w});
        field.Changed = {0, 0, w, h};
        field.ChangedParts[0] = field.Changed;
        field.ChangedPartCount = 1;
        return {0, h};
    }
    field.ChangedPartCount = 0;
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
    if (!rows.Empty())
        std::fill(field.RowTiles.begin() + std::ptrdiff_t{rows.first} * field.TileWords,
                  field.RowTiles.begin() + std::ptrdiff_t{rows.end} * field.TileWords, 0);
    return rows;
}

void RecordLiveRows(RippleField& field, FieldSpan dueRows) {
    const int newest = BufferAt(field, field.PrevOff);
    const FieldSpan* live = LiveSpansOf(field, newest);
    FieldSpan rows;
    // Looking at the due rows is enough after a partial plan, since they include every row
    // recorded live for the buffer being overwritten. Live rows 5 and 9 give [5, 10), calm rows
    // between included.
    for (std::int32_t y = dueRows.first; y < dueRows.end; ++y) {
        if (live[y].Empty()) continue;
        if (rows.Empty()) rows.first = y;
        rows.end = y + 1;
    }
    field.LiveRows[newest] = rows;
}

void RecordChangedParts(RippleField& field, FieldSpan dueRows) {
    // A step that redrew every cell has already named the whole field.
    if (field.ChangedPartCount != 0 || field.Changed.Empty()) return;
    if (!changedByTiles.load(std::memory_order_relaxed)) {
        field.ChangedParts[0] = field.Changed;
        field.ChangedPartCount = 1;
        return;
    }
    const std::int32_t w = field.DisplayW;
    const std::int32_t h = field.DisplayH;
    const std::int32_t words = field.TileWords;
    const std::uint64_t* tiles = field.RowTiles.data();
    std::int32_t count = 0;
    // Bands start on a tile boundary: if tiles were 16 cells, a first due row of 37 would start at
    // 32.
    for (std::int32_t top = dueRows.first / kChangedTile * kChangedTile; top < dueRows.end;
         top += kChangedTile) {
        const std::int32_t bottom = std::min(top + kChangedTile, h);
        // Bits are read from due rows only, though the part reported spans the full height of the
        // band.
        const std::int32_t first = std::max(top, dueRows.first);
        const std::int32_t end = std::min(bottom, dueRows.end);
        // A run of tiles may go on from one word of the band into the next.
        std::int32_t runStart = -1;
        for (std::int32_t word = 0; word < words; ++word) {
            std::uint64_t band = 0;
            for (std::int32_t y = first; y < end; ++y)
                band |= tiles[std::ptrdiff_t{y} * words + word];
            for (std::int32_t bit = 0; bit < 64; ++bit) {
                const std::int32_t column = word * 64 + bit;
                const bool set = ((band >> bit) & 1) != 0;
                if (set && runStart < 0) runStart = column;
                // The clear bit's column is the run's exclusive end: bits 2 to 4 give tiles [2,
                // 5), cut at w where the last tile overhangs the field.
                if (!set && runStart >= 0) {
                    field.ChangedParts[static_cast<std::size_t>(count++)] = {
                        runStart * kChangedTile, top, std::min(column * kChangedTile, w), bottom};
                    runStart = -1;
                }
            }
        }
        // A run still open after the last word met no clear bit to close it, so it ends at the
        // field's right edge.
        if (runStart >= 0)
            field.ChangedParts[static_cast<std::size_t>(count++)] = {runStart * kChangedTile, top,
                                                                     w, bottom};
    }
    field.ChangedPartCount = count;
}
