// Gray conversion and colour mixing: the documented edge cases and exact-arithmetic oracles.
#include "engine/colour_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Checks GrayOf, ConvertPixelsToGray and Gradient with tables of edge cases and against expected
// values worked out in integers, so float rounding cannot creep into the expected side.
// DivideHalfEven does the rounding for both exact comparisons. Pixel packs red in bits 16 to 23
// with blue lowest, for the gray functions, while Colour packs red lowest, for Gradient, so the
// two helpers cannot be swapped.
constexpr std::uint32_t Pixel(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                              std::uint32_t spare = 0) {
    return (spare << 24) | (r << 16) | (g << 8) | b;
}
// Red is the lowest byte here: Colour(255, 0, 0) is 255, whereas Pixel(255, 0, 0) is 0xFF0000.
constexpr std::int32_t Colour(std::int32_t r, std::int32_t g, std::int32_t b) {
    return r + 256 * g + 65536 * b;
}

// Rounds num / 2^shift to the nearest integer, halves to even, in exact integer arithmetic.
std::int64_t DivideHalfEven(std::int64_t num, int shift) {
    const std::int64_t unit = std::int64_t{1} << shift;
    // C++ division truncates toward zero, so a negative num is divided as a magnitude rounded up.
    // For num -5 and shift 1 this gives -((5 + 1) / 2) = -3, leaving a rest of 1.
    std::int64_t quotient = num >= 0 ? num / unit : -((-num + unit - 1) / unit);  // floor
    const std::int64_t rest = num - quotient * unit;                              // 0..unit-1
    // An odd negative quotient has remainder -1, hence the test against 0 and not 1. Continuing
    // the example, -2.5 is a tie with the odd floor -3, so it goes up to the even -2.
    if (rest * 2 > unit || (rest * 2 == unit && quotient % 2 != 0)) ++quotient;
    return quotient;
}

// Every gray weight is a multiple of 2^-27 (the smallest, 0.114f, lies in [1/16, 1/8)), so the
// weights as integers over 2^27 give the exact weighted sum.
constexpr int kWeightShift = 27;
std::int64_t WeightNumerator(float weight) {
    // Scaling by a power of two only changes the exponent, so the product is exact.
    const double scaled = std::ldexp(static_cast<double>(weight), kWeightShift);
    EXPECT_EQ(scaled, std::floor(scaled)) << "weight not a multiple of 2^-27";
    return static_cast<std::int64_t>(scaled);
}

struct GrayCase {
    const char* name;
    std::uint32_t pixel;
    std::uint8_t gray;
};

// Blue, for example, is 0.114 * 255 = 29.07, which rounds to 29. The rows with a spare byte repeat
// red, white and black and must give the same gray.
TEST(GrayOf, DocumentedCases) {
    const GrayCase cases[] = {
        {"red", Pixel(255, 0, 0), 76},
        {"green", Pixel(0, 255, 0), 150},
        {"blue", Pixel(0, 0, 255), 29},
        {"white", Pixel(255, 255, 255), 255},
        {"black", Pixel(0, 0, 0), 0},
        {"red with spare byte", Pixel(255, 0, 0, 0xFF), 76},
        {"white with spare byte", Pixel(255, 255, 255, 0x80), 255},
        {"black with spare byte", Pixel(0, 0, 0, 0x01), 0},
    };
    for (const GrayCase& c : cases) EXPECT_EQ(GrayOf(c.pixel), c.gray) << c.name;
}

TEST(GrayOf, SpareByteNeverMatters) {
    for (std::uint32_t spare : {0x01u, 0x7Fu, 0x80u, 0xFFu}) {
        for (std::uint32_t v = 0; v < 256; v += 5) {
            // Red rises while green falls and blue steps by 7 modulo 256, so the channels vary
            // separately.
            const std::uint32_t pixel = Pixel(v, 255 - v, (v * 7) & 0xFF);
            EXPECT_EQ(GrayOf(pixel | (spare << 24)), GrayOf(pixel)) << v << " " << spare;
        }
    }
}

// Every colour against the exact rational sum rounded half to even.
TEST(GrayOf, MatchesExactOracleForEveryColour) {
    const std::int64_t wr = WeightNumerator(kGrayWeightRed);
    const std::int64_t wg = WeightNumerator(kGrayWeightGreen);
    const std::int64_t wb = WeightNumerator(kGrayWeightBlue);
    int mismatches = 0;
    // The loops visit 2^24 colours, so mismatches are counted and asserted once at the end.
    for (std::int64_t r = 0; r < 256; ++r) {
        for (std::int64_t g = 0; g < 256; ++g) {
            for (std::int64_t b = 0; b < 256; ++b) {
                const std::int64_t expected =
                    DivideHalfEven(r * wr + g * wg + b * wb, kWeightShift);
                const auto pixel = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
                // The count goes up only when the values differ, because && skips the increment
                // otherwise. The first five mismatches are printed in detail.
                if (GrayOf(pixel) != expected && ++mismatches <= 5) {
                    ADD_FAILURE() << "r=" << r << " g=" << g << " b=" << b << " expected "
                                  << expected << " got " << int{GrayOf(pixel)};
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ConvertPixelsToGray, WritesGrayInThreeBytesAndClearsTheFourth) {
    // Four of the five inputs have a nonzero fourth byte, so a conversion that kept it would fail
    // the comparison.
    std::vector<std::uint32_t> pixels = {Pixel(255, 0, 0, 0xAB), Pixel(0, 255, 0),
                                         Pixel(0, 0, 255, 0xFF), Pixel(255, 255, 255, 0x12),
                                         Pixel(0, 0, 0, 0x34)};
    ConvertPixelsToGray(pixels);
    const std::uint32_t expected[] = {Pixel(76, 76, 76), Pixel(150, 150, 150), Pixel(29, 29, 29),
                                      Pixel(255, 255, 255), Pixel(0, 0, 0)};
    for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], expected[i]) << i;
}

TEST(ConvertPixelsToGray, IsIdempotentAndHandlesEmptySpan) {
    std::vector<std::uint32_t> pixels;
    // The unsigned product wraps modulo 2^32, which is well defined and spreads values over all
    // four bytes.
    for (std::uint32_t i = 0; i < 1000; ++i) pixels.push_back(i * 2654435761u);
    ConvertPixelsToGray(pixels);
    // The conversion works in place, so the first result is copied before the second pass. A gray
    // pixel must map to itself for the two to agree.
    const std::vector<std::uint32_t> once = pixels;
    ConvertPixelsToGray(pixels);
    EXPECT_EQ(pixels, once);
    ConvertPixelsToGray({});
}

struct GradientCase {
    const char* name;
    float fraction;
    std::int32_t expected;
};

constexpr std::int32_t kBlue = Colour(0, 0, 255);
constexpr std::int32_t kRed = Colour(255, 0, 0);

TEST(Gradient, BlueToRedAsTheDataMapUsesIt) {
    const float inf = std::numeric_limits<float>::infinity();
    // At 0.5 red and blue both land on 127.5 and both go to 128, so they add up to 256, not 255.
    // At 0.25 red is 63.75, giving 64, and blue is 191.25, giving 191.
    const GradientCase cases[] = {
        {"half: 127.5 goes to even 128", 0.5f, Colour(128, 0, 128)},
        {"quarter: 63.75 and 191.25", 0.25f, Colour(64, 0, 191)},
        {"three quarters", 0.75f, Colour(191, 0, 64)},
        {"zero gives colour1", 0.0f, kBlue},
        {"negative zero gives colour1", -0.0f, kBlue},
        {"one gives colour2", 1.0f, kRed},
        {"-0.5 clamps per channel", -0.5f, kBlue},
        {"2 clamps per channel", 2.0f, kRed},
        {"huge clamps", 1e30f, kRed},
        {"hugely negative clamps", -1e30f, kBlue},
        {"+infinity clamps", inf, kRed},
        {"-infinity clamps", -inf, kBlue},
        {"not a number keeps colour1", std::numeric_limits<float>::quiet_NaN(), kBlue},
    };
    for (const GradientCase& c : cases)
        EXPECT_EQ(Gradient(c.fraction, kBlue, kRed), c.expected) << c.name;
}

TEST(Gradient, EqualChannelsStayForEveryFraction) {
    const std::int32_t colour = Colour(10, 200, 77);
    // Infinity times a channel difference of zero is not a number in floating point, so this case
    // also needs the first colour to be kept.
    for (float f : {0.0f, 0.3f, -7.0f, 1e20f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(Gradient(f, colour, colour), colour) << f;
    }
}

TEST(Gradient, IgnoresTheFourthByte) {
    EXPECT_EQ(Gradient(0.5f, kBlue | 0x7F000000, kRed | 0x01000000), Colour(128, 0, 128));
    // Even at fraction 0 the first colour is not passed through whole: 0xFF123456 must come back
    // as 0x00123456.
    EXPECT_EQ(Gradient(0.0f, static_cast<std::int32_t>(0xFF000000u | 0x00123456u), 0), 0x00123456);
}

// Fractions k/1024 are exact floats, so c1 + k * (c2 - c1) / 1024 is an exact rational.
TEST(Gradient, MatchesExactOracleOverAGrid) {
    const std::int32_t levels[] = {0, 1, 2, 63, 64, 127, 128, 129, 200, 254, 255};
    int mismatches = 0;
    // The fractions run from -1.5 to just under 2.5, so both clamps are exercised. Steps of 7
    // never land on 0 or 1024; the table above covers those two ends.
    for (std::int32_t k = -1536; k <= 2560; k += 7) {
        const float fraction = static_cast<float>(k) / 1024.0f;
        for (std::int32_t c1 : levels) {
            for (std::int32_t c2 : levels) {
                // Shift 10 divides by 1024. With k = 256, c1 = 0 and c2 = 2 the sum is 512 / 1024
                // = 0.5, a tie that goes to 0. Clamping comes after rounding.
                std::int64_t expected = DivideHalfEven(c1 * 1024 + k * (c2 - c1), 10);
                expected = expected < 0 ? 0 : (expected > 255 ? 255 : expected);
                // Each channel on its own, and all three at once with different pairs.
                const std::int32_t got = Gradient(fraction, Colour(c1, c2, c1), Colour(c2, c1, c2));
                // The middle channel runs the opposite way, from c2 to c1, so a result that mixed
                // up channels would show.
                const std::int64_t otherExpected = [&] {
                    std::int64_t v = DivideHalfEven(c2 * 1024 + k * (c1 - c2), 10);
                    return v < 0 ? 0 : (v > 255 ? 255 : v);
                }();
                const std::int32_t want = Colour(static_cast<std::int32_t>(expected),
                                                 static_cast<std::int32_t>(otherExpected),
                                                 static_cast<std::int32_t>(expected));
                if (got != want && ++mismatches <= 5) {
                    ADD_FAILURE() << "k=" << k << " c1=" << c1 << " c2=" << c2 << " got " << got
                                  << " want " << want;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
