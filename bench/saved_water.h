// A rained-on field saved as a step leaves it for the next one, so that every kernel a round
// times starts from the same water, and the median of a round's figures.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/rain_pond.h"
#include "engine/ripple_field.h"

// What a step leaves behind that the next one reads, the row bounds included (a stale bound
// would let the lanes skip their range test on water that has since grown).
struct SavedWater {
    std::vector<std::int32_t> heights;
    std::vector<FieldSpan> live;
    std::vector<std::uint32_t> bounds;
    FieldSpan liveRows[2];
    std::ptrdiff_t curOff = 0, prevOff = 0;
    std::vector<std::uint32_t> out;

    explicit SavedWater(const Pond& pond)
        : heights(pond.field.Heights),
          live(pond.field.LiveSpans),
          bounds(pond.field.RowBounds),
          liveRows{pond.field.LiveRows[0], pond.field.LiveRows[1]},
          curOff(pond.field.CurOff),
          prevOff(pond.field.PrevOff),
          out(pond.out.words) {}
    void Restore(Pond& pond) const {
        RippleField& f = pond.field;
        std::copy(heights.begin(), heights.end(), f.Heights.begin());
        std::copy(live.begin(), live.end(), f.LiveSpans.begin());
        std::copy(bounds.begin(), bounds.end(), f.RowBounds.begin());
        std::fill(f.RowTiles.begin(), f.RowTiles.end(), 0);
        f.LiveRows[0] = liveRows[0];
        f.LiveRows[1] = liveRows[1];
        f.CurOff = curOff;
        f.PrevOff = prevOff;
        std::copy(out.begin(), out.end(), pond.out.words.begin());
    }
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
