// The reference device render: every device pixel finds its centre among the cells, the four
// cells around it give their offsets, mixed first along the row and then between the rows, and
// the picture is sampled where the offset points.
#include "tests/support/device_render_reference.h"

#include <algorithm>

namespace {

constexpr std::int64_t kOne = 256;  // 1/256 of a pixel

std::int64_t FloorDiv(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    if (q * den > num) q -= 1;
    return q;
}

// The centre of device pixel d among n cells shown over m device pixels, in 1/256 of a cell
// from the centre of cell 0, kept within the cells: its cell and the fraction towards the next.
struct Place {
    std::int64_t cell, next, weight;
};
Place PlaceOf(std::int64_t d, std::int64_t n, std::int64_t m) {
    // Pixel d's centre is at (d + 1/2) n / m cells from the left edge, cell c's at c + 1/2.
    const std::int64_t at =
        std::clamp<std::int64_t>(FloorDiv(((2 * d + 1) * n - m) * kOne, 2 * m), 0, (n - 1) * kOne);
    return {at / kOne, std::min(at / kOne + 1, n - 1), at % kOne};
}

std::int64_t Mix(std::int64_t a, std::int64_t b, std::int64_t w) {
    return FloorDiv(a * (kOne - w) + b * w + kOne / 2, kOne);
}

struct Offset {
    std::int64_t x, y;
};

// The offset cell (x, y) gives its sample, in 1/256 of a device pixel: its refraction factor
// less the neutral one, (2 Disturb - v) - Refract, times its distance from the centre over
// Refract, scaled to device pixels; in single precision, within a canvas's width either way.
Offset CellOffset(const RippleField& field, const RippleParams& params, std::int64_t deviceW,
                  std::int64_t deviceH, std::int64_t x, std::int64_t y) {
    const std::int64_t w = field.DisplayW, h = field.DisplayH;
    const std::int32_t v = field.Heights[static_cast<std::size_t>(field.PrevOff + y * w + x)];
    const float factor = static_cast<float>(2 * std::int64_t{params.Disturb} - params.Refract);
    const float a = factor - static_cast<float>(v);
    const double unitX = 256.0 * static_cast<double>(deviceW) /
                         (static_cast<double>(params.Refract) * static_cast<double>(w));
    const double unitY = 256.0 * static_cast<double>(deviceH) /
                         (static_cast<double>(params.Refract) * static_cast<double>(h));
    const float dx = a * static_cast<float>(static_cast<double>(x - w / 2) * unitX);
    const float dy = a * static_cast<float>(static_cast<double>(y - h / 2) * unitY);
    const float limitX = static_cast<float>(deviceW * kOne);
    const float limitY = static_cast<float>(deviceH * kOne);
    return {static_cast<std::int64_t>(std::clamp(dx, -limitX, limitX)),
            static_cast<std::int64_t>(std::clamp(dy, -limitY, limitY))};
}

std::int64_t Rounded(std::int64_t p, StepRounding rounding) {
    const std::int64_t q = FloorDiv(p, kOne);
    const std::int64_t rest = p - q * kOne;
    if (rounding == StepRounding::Truncate) return q;
    if (rest > kOne / 2 || (rest == kOne / 2 && q % 2 != 0)) return q + 1;
    return q;
}

}  // namespace

void ReferenceRenderDevice(const RippleField& field, const RippleParams& params,
                           StepVariant variant, std::int32_t deviceW, std::int32_t deviceH,
                           const std::uint32_t* bg, std::uint32_t* out, const CellRect& pixels,
                           std::uint32_t spare) {
    const std::int64_t w = field.DisplayW, h = field.DisplayH;
    for (std::int64_t y = pixels.top; y < pixels.bottom; ++y) {
        for (std::int64_t x = pixels.left; x < pixels.right; ++x) {
            std::uint32_t& pixel = out[y * deviceW + x];
            if (params.Refract == 0) {
                pixel = bg[0] | spare;
                continue;
            }
            const Place px = PlaceOf(x, w, deviceW);
            const Place py = PlaceOf(y, h, deviceH);
            const Offset o00 = CellOffset(field, params, deviceW, deviceH, px.cell, py.cell);
            const Offset o10 = CellOffset(field, params, deviceW, deviceH, px.next, py.cell);
            const Offset o01 = CellOffset(field, params, deviceW, deviceH, px.cell, py.next);
            const Offset o11 = CellOffset(field, params, deviceW, deviceH, px.next, py.next);
            const std::int64_t ox =
                Mix(Mix(o00.x, o10.x, px.weight), Mix(o01.x, o11.x, px.weight), py.weight);
            const std::int64_t oy =
                Mix(Mix(o00.y, o10.y, px.weight), Mix(o01.y, o11.y, px.weight), py.weight);
            const std::int64_t sx =
                std::clamp<std::int64_t>(x * kOne + ox, 0, (deviceW - 1) * kOne);
            const std::int64_t sy =
                std::clamp<std::int64_t>(y * kOne + oy, 0, (deviceH - 1) * kOne);
            pixel = bg[Rounded(sy, variant.sample) * deviceW + Rounded(sx, variant.sample)] | spare;
        }
    }
}
