// Field set-up, splashes and a straightforward exact frame step.
#include "engine/ripple_field.h"

#include <algorithm>
#include <limits>

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, kMin32, kMax32));
}

// Exact quotient num / den rounded as asked; den != 0.
template <typename T>
T RoundedQuotient(T num, T den, StepRounding rounding) {
    T q = num / den;  // truncated toward zero
    if (rounding == StepRounding::Truncate) return q;
    T r = num % den;
    T absR = r < 0 ? -r : r;
    T absDen = den < 0 ? -den : den;
    bool negative = (num < 0) != (den < 0);
    if (2 * absR > absDen || (2 * absR == absDen && (q % 2) != 0)) q += negative ? -1 : 1;
    return q;
}

std::int64_t Damp(std::int64_t e, std::int32_t decay, StepRounding rounding) {
    const std::int64_t k = 100 - static_cast<std::int64_t>(decay);
    if (k == 0) return 0;  // no finite divisor: the cell calms at once, as at Decay 99
    Wide v = RoundedQuotient<Wide>(static_cast<Wide>(e) * (k - 1), k, rounding);
    if (v > kMax32) return kMax32;
    if (v < kMin32) return kMin32;
    return static_cast<std::int64_t>(v);
}

std::int64_t SamplePos(std::int64_t half, std::int64_t a, std::int64_t d, std::int32_t refract,
                       StepRounding rounding) {
    if (refract == 0) return 0;
    return RoundedQuotient<std::int64_t>(half * refract + a * d, refract, rounding);
}

}  // namespace

void ResetField(RippleField& field, const PixelSnapshot& bg, PixelSnapshot& out) {
    const std::size_t cells = static_cast<std::size_t>(std::max(field.DisplayW, 0)) *
                              static_cast<std::size_t>(std::max(field.DisplayH, 0));
    if (field.DisplayW <= 0 || field.DisplayH <= 0 || bg.PixelCount() < cells ||
        out.PixelCount() < cells) {
        field.DisplayW = 0;
        field.DisplayH = 0;
    }
    const std::ptrdiff_t w = field.DisplayW;
    const std::ptrdiff_t h = field.DisplayH;
    field.Heights.assign(static_cast<std::size_t>((h + 2) * 2 * w), 0);
    field.BgPixels = bg.Pixels();
    field.OutPixels = out.Pixels();
    field.CurOff = w;
    field.PrevOff = (h + 3) * w;
}

void Splash(RippleField& field, std::int32_t x, std::int32_t y, std::int32_t radius,
            std::int32_t amount) {
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{x} - radius, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + radius, field.DisplayW - 1);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{y} - radius, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + radius, field.DisplayH - 1);
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
        std::int32_t* row = field.Heights.data() + field.CurOff + cy * field.DisplayW;
        for (std::int64_t cx = x0; cx <= x1; ++cx)
            row[cx] = Saturate(std::int64_t{row[cx]} + amount);
    }
}

void StepField(RippleField& field, const RippleParams& params, StepVariant variant) {
    std::swap(field.CurOff, field.PrevOff);
    const std::int64_t w = field.DisplayW;
    const std::int64_t h = field.DisplayH;
    const std::int64_t halfW = w / 2;
    const std::int64_t halfH = h / 2;
    const std::int64_t neutral = 2 * std::int64_t{params.Disturb};
    std::int32_t* heights = field.Heights.data();
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t i = y * w + x;
            const std::int32_t* c = heights + field.CurOff + i;
            std::int32_t* p = heights + field.PrevOff + i;
            std::int64_t s;
            if (variant.sum32) {
                s = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(c[w]) + static_cast<std::uint32_t>(c[-w]) +
                    static_cast<std::uint32_t>(c[-1]) + static_cast<std::uint32_t>(c[1]));
            } else {
                s = std::int64_t{c[w]} + c[-w] + c[-1] + c[1];
            }
            const std::int64_t e = s / 2 - *p;
            const std::int64_t v = Damp(e, params.Decay, variant.damping);
            *p = static_cast<std::int32_t>(v);
            const std::int64_t a = neutral - v;
            std::int64_t px = SamplePos(halfW, a, x - halfW, params.Refract, variant.sample);
            std::int64_t py = SamplePos(halfH, a, y - halfH, params.Refract, variant.sample);
            px = std::clamp<std::int64_t>(px, 0, w - 1);
            py = std::clamp<std::int64_t>(py, 0, h - 1);
            field.OutPixels[i] = field.BgPixels[py * w + px];
        }
    }
}
