// The exact per-cell step in wide integers: the path for cells and frames whose values leave
// the range of the fast step's 32-bit arithmetic.
#pragma once

#include <cstdint>

#include "engine/ripple_field.h"

// What one frame's cells share: buffers, sizes, centre and the parameters of the frame.
struct StepFrame {
    const std::int32_t* cur = nullptr;  // cell 0 of the buffer at CurOff
    std::int32_t* prev = nullptr;       // cell 0 of the buffer at PrevOff
    const std::uint32_t* bg = nullptr;
    std::uint32_t* out = nullptr;
    std::uint32_t* mirror = nullptr;  // the field's MirrorPixels
    std::ptrdiff_t mirrorStride = 0;
    std::uint32_t mirrorSpare = 0;
    bool mirrorEvery = false;  // every cell computed is written there, changed or not
    std::int64_t w = 0, h = 0, halfW = 0, halfH = 0;
    RippleParams params;
    StepVariant variant;
};

// Steps cells [first, end) of row y exactly, writing each one's pixel to the mirror too.
void ExactCells(const StepFrame& frame, std::int64_t y, std::int64_t first, std::int64_t end);
