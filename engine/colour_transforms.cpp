// Gray conversion and colour mixing with exact sums and nearest-even rounding.
#include "engine/colour_transforms.h"

#include <cmath>

namespace {

// Nearest integer, halves to the even neighbour, independent of the floating-point rounding
// mode. The argument must be finite.
double RoundHalfEven(double value) {
    const double lower = std::floor(value);
    const double rest = value - lower;  // exact for every finite double
    if (rest > 0.5) return lower + 1.0;
    if (rest < 0.5) return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::int32_t ByteOf(std::uint32_t value, int shift) {
    return static_cast<std::int32_t>((value >> shift) & 0xFFu);
}

// One channel of Gradient. A float times an integer of at most 9 bits fits a double's 53-bit
// mantissa, and adding c1 stays exact wherever the result is not far outside 0..255, so the
// rounding sees the exact value.
std::int32_t MixChannel(float fraction, std::int32_t c1, std::int32_t c2) {
    const std::int32_t delta = c2 - c1;
    // Equal channels mix to themselves for every fraction, also an infinite one; a fraction
    // that is not a number leaves the first colour.
    if (delta == 0 || std::isnan(fraction)) return c1;
    const double value = static_cast<double>(c1) + static_cast<double>(fraction) * delta;
    if (!(value < 255.0)) return 255;  // also +infinity
    if (!(value > 0.0)) return 0;      // also -infinity
    return static_cast<std::int32_t>(RoundHalfEven(value));
}

}  // namespace

std::uint8_t GrayOf(std::uint32_t pixel) {
    const std::int32_t b = ByteOf(pixel, 0);
    const std::int32_t g = ByteOf(pixel, 8);
    const std::int32_t r = ByteOf(pixel, 16);
    // Each product is a 24-bit float times an 8-bit integer, and the three sit within 35 bits
    // of one another, so the double sum is exact.
    const double sum = static_cast<double>(kGrayWeightRed) * r +
                       static_cast<double>(kGrayWeightGreen) * g +
                       static_cast<double>(kGrayWeightBlue) * b;
    // The weights add up to a hair above 1, so white sums to 255.000002 and rounds to 255.
    return static_cast<std::uint8_t>(RoundHalfEven(sum));
}

void ConvertPixelsToGray(std::span<std::uint32_t> pixels) {
    for (std::uint32_t& pixel : pixels) {
        const std::uint32_t gray = GrayOf(pixel);
        pixel = gray | (gray << 8) | (gray << 16);
    }
}

std::int32_t Gradient(float fraction, std::int32_t colour1, std::int32_t colour2) {
    const auto u1 = static_cast<std::uint32_t>(colour1);
    const auto u2 = static_cast<std::uint32_t>(colour2);
    const std::int32_t r = MixChannel(fraction, ByteOf(u1, 0), ByteOf(u2, 0));
    const std::int32_t g = MixChannel(fraction, ByteOf(u1, 8), ByteOf(u2, 8));
    const std::int32_t b = MixChannel(fraction, ByteOf(u1, 16), ByteOf(u2, 16));
    return r + 256 * g + 65536 * b;
}
