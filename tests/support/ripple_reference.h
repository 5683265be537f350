// A plain reference of the ripple field's splash and frame step, written straight from the rules
// with exact arithmetic; the oracle of the tests and the baseline of the benchmark.
#pragma once

#include <cstdint>

#include "engine/ripple_field.h"
#include "engine/ripple_params.h"

// Adds amount to the clipped square around (x, y) in the buffer at CurOff, saturating at the
// 32-bit limits.
void ReferenceSplash(RippleField& field, std::int32_t x, std::int32_t y, std::int32_t radius,
                     std::int32_t amount);

// One frame step with render, cell by cell in row-major order, every quotient exact.
void ReferenceStep(RippleField& field, const RippleParams& params, StepVariant variant);
