// A plain reference of the device render, pixel by pixel straight from its rules; the oracle of
// the tests and the baseline of the benchmark.
#pragma once

#include <cstdint>

#include "engine/device_render.h"

// Draws device pixels [left, right) x [top, bottom) of a deviceW x deviceH canvas from the
// field's newest heights, as RenderDevice does.
void ReferenceRenderDevice(const RippleField& field, const RippleParams& params,
                           StepVariant variant, std::int32_t deviceW, std::int32_t deviceH,
                           const std::uint32_t* bg, std::uint32_t* out, const CellRect& pixels,
                           std::uint32_t spare);
