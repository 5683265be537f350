// Exact per-cell step: 64-bit sums, 128-bit quotients, results saturated to 32 bits.
#include "engine/ripple_step_exact.h"

#include <algorithm>
#include <limits>

namespace {

// Each new value is half the sum of a cell's four neighbours in cur less its old value in prev,
// then damped and stored over that old value. The result scales the cell's offset from the centre
// to pick a background pixel. Damp and SamplePos both divide through RoundedQuotient.
__extension__ typedef __int128 Wide;

constexpr Wide kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr Wide kMax32 = std::numeric_limits<std::int32_t>::max();

// Exact quotient num / den rounded as asked; den != 0.
Wide RoundedQuotient(Wide num, Wide den, StepRounding rounding) {
    Wide q = num / den;  // truncated toward zero
    if (rounding == StepRounding::Truncate) return q;
    const Wide r = num % den;
    const Wide absR = r < 0 ? -r : r;
    const Wide absDen = den < 0 ? -den : den;
    const bool negative = (num < 0) != (den < 0);
    // Ties go to the even quotient: 5/2 stays 2, 7/2 becomes 4. The sign comes from the operands
    // because q may be 0, as in -2/3, which gives -1.
    if (2 * absR > absDen || (2 * absR == absDen && (q % 2) != 0)) q += negative ? -1 : 1;
    return q;
}

std::int32_t Damp(std::int64_t e, std::int32_t decay, StepRounding rounding) {
    const Wide k = Wide{100} - decay;
    if (k == 0) return 0;  // no finite divisor: the cell calms at once, as at Decay 99
    const Wide v = RoundedQuotient(Wide{e} * (k - 1), k, rounding);
    return static_cast<std::int32_t>(std::clamp(v, kMin32, kMax32));
}

std::int64_t SamplePos(std::int64_t half, std::int64_t a, std::int64_t d, std::int32_t refract,
                       StepRounding rounding) {
    if (refract == 0) return 0;  // no finite quotient: the coordinate counts as 0
    // One quotient covers the whole coordinate, so truncation acts on the sum: half 10, a -1, d 1,
    // refract 2 gives 19/2 = 9, not 10 + 0.
    const Wide q = RoundedQuotient(Wide{half} * refract + Wide{a} * d, refract, rounding);
    return static_cast<std::int64_t>(std::clamp<Wide>(q, -1, half * 2 + 2));
}

}  // namespace

void ExactCells(const StepFrame& f, std::int64_t y, std::int64_t first, std::int64_t end) {
    const std::int64_t w = f.w;
    const std::int64_t neutral = 2 * std::int64_t{f.params.Disturb};
    for (std::int64_t x = first; x < end; ++x) {
        const std::int64_t i = y * w + x;
        const std::int32_t* c = f.cur + i;
        std::int64_t s;
        if (f.variant.sum32) {
            // Unsigned addition wraps without undefined behaviour: a sum of 2^31 becomes -2^31.
            s = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(c[w]) + static_cast<std::uint32_t>(c[-w]) +
                static_cast<std::uint32_t>(c[-1]) + static_cast<std::uint32_t>(c[1]));
        } else {
            // Neighbours are read unchecked, so all four must lie inside the buffer.
            s = std::int64_t{c[w]} + c[-w] + c[-1] + c[1];
        }
        const std::int64_t e = s / 2 - f.prev[i];
        const std::int32_t v = Damp(e, f.params.Decay, f.variant.damping);
        f.prev[i] = v;
        // When a equals Refract, the cell samples its own position.
        const std::int64_t a = neutral - v;
        std::int64_t px = SamplePos(f.halfW, a, x - f.halfW, f.params.Refract, f.variant.sample);
        std::int64_t py = SamplePos(f.halfH, a, y - f.halfH, f.params.Refract, f.variant.sample);
        px = std::clamp<std::int64_t>(px, 0, w - 1);
        py = std::clamp<std::int64_t>(py, 0, f.h - 1);
        f.out[i] = f.bg[py * w + px];
        if (f.mirror != nullptr) f.mirror[y * f.mirrorStride + x] = f.out[i] | f.mirrorSpare;
    }
}
