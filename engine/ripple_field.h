// The height field: two generations in one flat array with zero guard rows, splashes, and the
// frame step that advances the water and renders the refracted picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/field_span.h"
#include "engine/pixel_snapshot.h"
#include "engine/ripple_params.h"

enum class StepRounding : std::uint8_t { Truncate, NearestEven };

// How one program's frame step rounds; everything else about the step is shared.
struct StepVariant {
    StepRounding damping = StepRounding::Truncate;  // v = e * (99 - Decay) / (100 - Decay)
    StepRounding sample = StepRounding::Truncate;   // px = W\2 + a * (x - W\2) / Refract
    bool sum32 = false;  // neighbour sum wraps in 32 bits, as the demo computes it
};

inline constexpr StepVariant kViewerStep{StepRounding::Truncate, StepRounding::Truncate, false};
inline constexpr StepVariant kLiteStep{StepRounding::NearestEven, StepRounding::NearestEven, false};
inline constexpr StepVariant kDemoStep{StepRounding::NearestEven, StepRounding::NearestEven, true};

struct RippleField {
    std::int32_t DisplayW = 0;
    std::int32_t DisplayH = 0;
    // (DisplayH + 2) * 2 * DisplayW cells: guard row, buffer 1, guard row, guard row, buffer 2,
    // guard row. Guard rows are never written.
    std::vector<std::int32_t> Heights;
    std::ptrdiff_t CurOff = 0;                // buffer that splashes add into
    std::ptrdiff_t PrevOff = 0;               // newest generation between frames
    const std::uint32_t* BgPixels = nullptr;  // view over the background snapshot
    std::uint32_t* OutPixels = nullptr;       // view over the snapshot each frame renders into
    // A second image of the field's size that the next step writes every pixel it changes into
    // as well, with MirrorSpare set in the spare byte, MirrorStride pixels a row apart: a window's
    // own image, so that the frame reaches the screen without being copied. Its other pixels
    // must hold OutPixels' already. None when null.
    std::uint32_t* MirrorPixels = nullptr;
    std::ptrdiff_t MirrorStride = 0;
    std::uint32_t MirrorSpare = 0;

    // What lets the step skip calm water. A cell whose height is zero in both generations, with
    // its four neighbours, stays zero and keeps its pixel while nothing else changes.
    // Per row of each buffer (DisplayH rows of the buffer at offset DisplayW, then those of the
    // other), the columns that may hold a non-zero height: every cell outside holds zero.
    std::vector<FieldSpan> LiveSpans;
    FieldSpan LiveRows[2];  // per buffer, the rows whose span may be non-empty
    // Per row of each buffer (laid out as LiveSpans), a bound on its heights' magnitudes: the OR
    // of |h| over the row's cells, or more. Rows of small heights let the step's lanes skip
    // checking that their inputs lie in the exact range.
    std::vector<std::uint32_t> RowBounds;
    // Per row, the columns the last step computed; no other pixel of OutPixels changed.
    std::vector<FieldSpan> DueSpans;
    CellRect Changed;  // the bounds of the last step's due spans
    // Per row, one bit a tile column (kChangedTile cells wide, TileWords words a row): set where
    // the last step changed a cell's height, and with it maybe its pixel. Sized at reset, so a
    // step allocates nothing.
    std::vector<std::uint64_t> RowTiles;
    std::int32_t TileWords = 0;
    // The tiles of kChangedTile x kChangedTile cells holding every pixel the last step may have
    // changed, as runs of whole tiles along each band of tile rows, cut at the field's edges:
    // the first ChangedPartCount entries.
    std::vector<CellRect> ChangedParts;
    std::int32_t ChangedPartCount = 0;
    // Every cell is computed at the next step (the pixels of OutPixels are not the last step's).
    bool AllDue = true;
    // What a calm cell's pixel depends on besides the background, as the last step drew it.
    std::int32_t DrawnDisturb = 0;
    std::int32_t DrawnRefract = 0;
    StepRounding DrawnSample = StepRounding::Truncate;
};

// The side of the tiles that ChangedParts is made of.
inline constexpr std::int32_t kChangedTile = 64;

// Sizes the field to DisplayW x DisplayH (already set by the caller), all heights zero, and lays
// the pixel views over the two snapshots. A snapshot with fewer pixels than the field gives an
// empty field, so no view can reach past its snapshot.
void ResetField(RippleField& field, const PixelSnapshot& bg, PixelSnapshot& out);

// 0 for the buffer at offset DisplayW, 1 for the other.
inline int BufferAt(const RippleField& field, std::ptrdiff_t offset) {
    return offset == field.DisplayW ? 0 : 1;
}

// A height's magnitude as RowBounds keeps it; the lowest height's is 2^31.
inline std::uint32_t Magnitude(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return v < 0 ? 0u - u : u;
}

// The row bounds of a buffer's rows.
inline std::uint32_t* RowBoundsOf(RippleField& field, int buffer) {
    return field.RowBounds.data() + std::ptrdiff_t{buffer} * field.DisplayH;
}

// The live spans of a buffer's rows.
inline FieldSpan* LiveSpansOf(RippleField& field, int buffer) {
    return field.LiveSpans.data() + std::ptrdiff_t{buffer} * field.DisplayH;
}

// Whether every height is zero, with no splash since the last step: the next step changes pixels
// only if it draws every cell afresh.
inline bool FieldStill(const RippleField& field) {
    return field.LiveRows[0].Empty() && field.LiveRows[1].Empty();
}

// Whether the next step with these parameters changes no height and no pixel: the water is still
// and nothing asks for a fresh drawing. Ticks of such water can stop until something changes.
bool StepChangesNothing(const RippleField& field, const RippleParams& params, StepVariant variant);

// After heights, background or out pixels were written other than by Splash and the step: the
// next step computes every cell again.
void MarkFieldDue(RippleField& field);

// Adds amount to every cell of the square of half-size radius around (x, y) that lies inside
// the field, in the buffer at CurOff. Sums saturate at the 32-bit limits.
void Splash(RippleField& field, std::int32_t x, std::int32_t y, std::int32_t radius,
            std::int32_t amount);

// One simulation step with the refraction render into OutPixels: exchanges the buffers, then
// computes every cell's new height from its four neighbours and its previous value. Cells that
// cannot change are skipped, with the same heights and pixels as computing them; Changed bounds
// the pixels that may differ from the last step's. Calm water costs no pass over the field.
void StepField(RippleField& field, const RippleParams& params, StepVariant variant);

// Worker threads the step may use, the calling thread counted. Above 0 the count is fixed; 0,
// the default, sizes the pool afresh by the ticks that ReportTickTime describes: one thread
// while a tick takes at most 1/256 of its interval, one more while it takes longer and the
// thread added last made each cell at least a tenth faster at no more than 1.25 times the
// processor time a cell takes on one thread, so the pool stops where the memory's bandwidth is
// filled, at most one a core. PLASH_THREADS in the environment, a count, fixes the size that 0
// gives. The step always returns with the whole frame done.
void SetStepThreads(int count);
// The size in use now.
int StepThreads();
// The last tick's time and its timer's interval, from the thread that runs the ticks.
void ReportTickTime(double tickSeconds, double intervalSeconds);

// Fewest cells a thread is given before the step splits a frame; smaller frames stay on the
// calling thread. 0 restores the default. Tests lower it to split even tiny fields.
void SetStepSplitCells(std::int64_t cells);

// Off, every step computes every cell, as the step did before it skipped calm water: the
// baseline the benchmarks compare with. On by default.
void SetStepSkipsCalm(bool on);

// Off, ChangedParts is the one rectangle Changed, as before tiles were kept: the baseline the
// benchmarks compare with. On by default.
void SetChangedByTiles(bool on);

// Keeps the step on its portable lanes even where the processor has vector units, so tests can
// check both.
void SetStepPortable(bool on);
