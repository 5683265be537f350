// The reference step: every value is an exact rational held in 128-bit integers and rounded
// only where the rules round, so its results are the meaning of the step.
#include "tests/support/ripple_reference.h"

#include <cstddef>
#include <limits>

namespace {

__extension__ typedef __int128 Exact;

constexpr Exact kLow = std::numeric_limits<std::int32_t>::min();
constexpr Exact kHigh = std::numeric_limits<std::int32_t>::max();

Exact ToInt32Range(Exact v) {
    return v < kLow ? kLow : (v > kHigh ? kHigh : v);
}

// Largest integer not above num / den; den > 0.
Exact FloorDiv(Exact num, Exact den) {
    Exact q = num / den;
    if (q * den > num) q -= 1;
    return q;
}

// The rational num / den turned into an integer: toward zero, or to the nearest with halves
// going to the even neighbour.
Exact Round(Exact num, Exact den, StepRounding rounding) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Exact low = FloorDiv(num, den);  // low <= num/den < low + 1
    const Exact rest = num - low * den;    // 0 <= rest < den
    if (rounding == StepRounding::Truncate) return (rest != 0 && num < 0) ? low + 1 : low;
    if (2 * rest < den) return low;
    if (2 * rest > den) return low + 1;
    return (low % 2 == 0) ? low : low + 1;
}

Exact Cell(const RippleField& field, std::ptrdiff_t index) {
    return field.Heights[index];
}

}  // namespace

void ReferenceSplash(RippleField& field, std::int32_t x, std::int32_t y, std::int32_t radius,
                     std::int32_t amount) {
    const std::int64_t w = field.DisplayW;
    const std::int64_t h = field.DisplayH;
    if (radius < 0 || w <= 0 || h <= 0) return;
    for (std::int64_t cy = 0; cy < h; ++cy) {
        if (cy < std::int64_t{y} - radius || cy > std::int64_t{y} + radius) continue;
        for (std::int64_t cx = 0; cx < w; ++cx) {
            if (cx < std::int64_t{x} - radius || cx > std::int64_t{x} + radius) continue;
            std::int32_t& cell = field.Heights[field.CurOff + cy * w + cx];
            cell = static_cast<std::int32_t>(ToInt32Range(Exact{cell} + amount));
        }
    }
}

void ReferenceStep(RippleField& field, const RippleParams& params, StepVariant variant) {
    const std::ptrdiff_t swap = field.CurOff;
    field.CurOff = field.PrevOff;
    field.PrevOff = swap;

    const std::int64_t w = field.DisplayW;
    const std::int64_t h = field.DisplayH;
    const Exact centreX = w / 2;
    const Exact centreY = h / 2;
    const Exact divisor = Exact{100} - params.Decay;
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::ptrdiff_t i = y * w + x;
            const std::ptrdiff_t c = field.CurOff + i;
            const std::ptrdiff_t p = field.PrevOff + i;

            Exact sum =
                Cell(field, c + w) + Cell(field, c - w) + Cell(field, c - 1) + Cell(field, c + 1);
            if (variant.sum32) {
                // Two's-complement wrap of the sum into 32 bits.
                const Exact span = Exact{1} << 32;
                sum = ((sum % span) + span) % span;
                if (sum > kHigh) sum -= span;
            }
            const Exact half = Round(sum, 2, StepRounding::Truncate);
            const Exact e = half - Cell(field, p);

            // At Decay 100 the divisor vanishes; the cell calms at once, the limit of Decay 99.
            const Exact v =
                divisor == 0 ? 0 : ToInt32Range(Round(e * (divisor - 1), divisor, variant.damping));
            field.Heights[p] = static_cast<std::int32_t>(v);

            const Exact a = 2 * Exact{params.Disturb} - v;
            Exact px = 0;
            Exact py = 0;
            if (params.Refract != 0) {
                const Exact r = params.Refract;
                px = Round(centreX * r + a * (x - centreX), r, variant.sample);
                py = Round(centreY * r + a * (y - centreY), r, variant.sample);
            }
            if (px >= w) px = w - 1;
            if (px < 0) px = 0;
            if (py >= h) py = h - 1;
            if (py < 0) py = 0;
            field.OutPixels[i] = field.BgPixels[static_cast<std::ptrdiff_t>(py) * w +
                                                static_cast<std::ptrdiff_t>(px)];
        }
    }
}
