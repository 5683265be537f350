// The height field: two generations in one flat array with zero guard rows, splashes, and the
// frame step that advances the water and renders the refracted picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
};

// Sizes the field to DisplayW x DisplayH (already set by the caller), all heights zero, and lays
// the pixel views over the two snapshots. A snapshot with fewer pixels than the field gives an
// empty field, so no view can reach past its snapshot.
void ResetField(RippleField& field, const PixelSnapshot& bg, PixelSnapshot& out);

// Adds amount to every cell of the square of half-size radius around (x, y) that lies inside
// the field, in the buffer at CurOff. Sums saturate at the 32-bit limits.
void Splash(RippleField& field, std::int32_t x, std::int32_t y, std::int32_t radius,
            std::int32_t amount);

// One simulation step with the refraction render into OutPixels: exchanges the buffers, then
// computes every cell's new height from its four neighbours and its previous value.
void StepField(RippleField& field, const RippleParams& params, StepVariant variant);

// Worker threads the step may use; 0 picks the default, one per core up to two (a frame's
// passes are bound by memory, and more threads mostly wait on it). The step always returns with
// the whole frame done.
void SetStepThreads(int count);
int StepThreads();

// Fewest cells a thread is given before the step splits a frame; smaller frames stay on the
// calling thread. 0 restores the default. Tests lower it to split even tiny fields.
void SetStepSplitCells(std::int64_t cells);

// Keeps the step on its portable lanes even where the processor has vector units, so tests can
// check both.
void SetStepPortable(bool on);
