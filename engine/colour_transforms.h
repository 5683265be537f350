// The two colour routines of the engine: gray conversion of snapshot pixels and the linear mix
// of two colours that colours the data map.
#pragma once

#include <cstdint>
#include <span>

// The gray weights are the 32-bit floats nearest to 0.299, 0.587 and 0.114, used as such.
inline constexpr float kGrayWeightRed = 0.299f;
inline constexpr float kGrayWeightGreen = 0.587f;
inline constexpr float kGrayWeightBlue = 0.114f;

// Gray value 0..255 of one 0x00RRGGBB snapshot pixel; the fourth byte is ignored. The weighted
// sum is taken exactly and rounded to the nearest integer, halves to even.
std::uint8_t GrayOf(std::uint32_t pixel);

// Turns every pixel, in memory order, into gray: the gray value in each of the three colour
// bytes and 0 in the fourth byte.
void ConvertPixelsToGray(std::span<std::uint32_t> pixels);

// Mixes two 0x00BBGGRR colours: colour1 + fraction * (colour2 - colour1) per channel, exact,
// rounded to nearest with halves to even, clamped to 0..255. Fraction 0 gives colour1, 1 gives
// colour2. Only the three low bytes of each colour are read.
std::int32_t Gradient(float fraction, std::int32_t colour1, std::int32_t colour2);
