// The ripple field: splashes, the frame step's arithmetic and render for the three roundings, the
// extreme parameter values, and the fast step checked against the plain reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/ripple_field.h"
#include "tests/support/ripple_reference.h"
#include "tests/support/water.h"

namespace {

// Splash amounts and heights are held to these two limits rather than wrapping past them; the
// cases also use both as extreme coordinates and parameters.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Takes the values in the order Decay, Disturb, Refract. All three are plain int32, so the
// compiler will not notice two of them swapped in a call.
RippleParams Params(std::int32_t decay, std::int32_t disturb, std::int32_t refract) {
    RippleParams p;
    p.Decay = decay;
    p.Disturb = disturb;
    p.Refract = refract;
    return p;
}

// --- Splash -------------------------------------------------------------------------------------

TEST(RippleFieldTest, ResetGivesFlatFieldWithOffsetsAndViews) {
    // Heights holds two buffers of H + 2 rows, each with a guard row above and below the picture.
    // For 7 x 3 that is 70 values: CurOff skips one guard row (7), and PrevOff skips the whole
    // first buffer of 35 plus its own guard row (42).
    Water water(7, 3);
    EXPECT_EQ(water.field.Heights.size(), std::size_t{(3 + 2) * 2 * 7});
    EXPECT_EQ(water.field.CurOff, 7);
    EXPECT_EQ(water.field.PrevOff, (3 + 3) * 7);
    EXPECT_EQ(water.field.BgPixels, water.bg.Pixels());
    EXPECT_EQ(water.field.OutPixels, water.out.Pixels());
    EXPECT_TRUE(std::all_of(water.field.Heights.begin(), water.field.Heights.end(),
                            [](std::int32_t v) { return v == 0; }));
}

// The output is one row short of the 4 x 4 field, so ResetField must leave a field of zero area.
// The splash and step that follow then have to do nothing; a pixel written by either would show in
// the all-zero output.
TEST(RippleFieldTest, SnapshotSmallerThanFieldGivesEmptyField) {
    PixelSnapshot bg = PixelSnapshot::Make(4, 4);
    PixelSnapshot out = PixelSnapshot::Make(4, 3);
    RippleField field;
    field.DisplayW = 4;
    field.DisplayH = 4;
    ResetField(field, bg, out);
    EXPECT_EQ(field.DisplayW * field.DisplayH, 0);
    Splash(field, 1, 1, 3, 512);
    StepField(field, kDefaultRippleParams, kViewerStep);  // visits no cell
    EXPECT_TRUE(std::all_of(out.Pixels(), out.Pixels() + out.PixelCount(),
                            [](std::uint32_t p) { return p == 0; }));
}

// changed is the number of cells left after clipping to the 20 x 10 field, worked out by hand. A
// splash at (19, 9) with radius 3 keeps columns 16 to 19 and rows 6 to 9, which gives 16; one at
// (-1, 5) with radius 2 keeps columns 0 and 1 of five rows, which gives 10.
struct SplashCase {
    std::int32_t x, y, radius;
    int changed;
};

class SplashClipTest : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashClipTest, ChangesExactlyTheCellsOfTheClippedSquare) {
    const SplashCase c = GetParam();
    Water water(20, 10);
    Splash(water.field, c.x, c.y, c.radius, 7);
    int changed = 0;
    for (int y = 0; y < water.H(); ++y) {
        for (int x = 0; x < water.W(); ++x) {
            // The edges are compared in 64 bits because the extreme cases overflow 32: 10 + kMax
            // is already out of range. A negative radius puts the left edge right of the right
            // one, so no cell counts as inside.
            const bool inside = std::int64_t{x} >= std::int64_t{c.x} - c.radius &&
                                std::int64_t{x} <= std::int64_t{c.x} + c.radius &&
                                std::int64_t{y} >= std::int64_t{c.y} - c.radius &&
                                std::int64_t{y} <= std::int64_t{c.y} + c.radius;
            EXPECT_EQ(water.Pending(x, y), inside ? 7 : 0) << x << "," << y;
            // Counts from the field itself, not from inside, so the hand-worked total checks the
            // formula above as well as Splash.
            changed += water.Pending(x, y) != 0;
        }
    }
    EXPECT_EQ(changed, c.changed);
    EXPECT_TRUE(water.GuardRowsZero());
    EXPECT_EQ(water.NonZeroNewest(), 0);  // the other buffer is untouched
}

// The kMin and kMax cases sit right at the border. With centre kMin and radius kMax the far edge
// is -1, one cell short of the field; with centre and radius both kMax the near edge is exactly 0,
// so all 200 cells are covered.
INSTANTIATE_TEST_SUITE_P(
    Squares, SplashClipTest,
    ::testing::Values(SplashCase{10, 5, 2, 25}, SplashCase{10, 5, 0, 1}, SplashCase{0, 0, 2, 9},
                      SplashCase{19, 9, 3, 16}, SplashCase{-1, 5, 2, 10},
                      SplashCase{-10, -10, 2, 0}, SplashCase{25, 5, 2, 0}, SplashCase{5, 12, 2, 0},
                      SplashCase{10, 5, kMax, 200}, SplashCase{kMin, kMin, kMax, 0},
                      SplashCase{kMax, kMax, kMax, 200}, SplashCase{10, 5, -1, 0}));

// Splashes add to what is already pending, and each addition is clamped on its own. The order of
// calls therefore matters once a limit is hit: kMin, then -1, then kMax ends at -1, where the
// unclamped total would be -2.
TEST(RippleFieldTest, SplashesAccumulateAndSaturate) {
    Water water(5, 5);
    Splash(water.field, 2, 2, 0, 512);
    Splash(water.field, 2, 2, 1, 100);
    EXPECT_EQ(water.Pending(2, 2), 612);
    EXPECT_EQ(water.Pending(1, 1), 100);
    Splash(water.field, 0, 0, 0, kMax);
    Splash(water.field, 0, 0, 0, kMax);
    EXPECT_EQ(water.Pending(0, 0), kMax);
    Splash(water.field, 4, 4, 0, kMin);
    Splash(water.field, 4, 4, 0, -1);
    EXPECT_EQ(water.Pending(4, 4), kMin);
    Splash(water.field, 4, 4, 0, kMax);
    EXPECT_EQ(water.Pending(4, 4), -1);  // a saturated cell comes back when the amount is taken out
}

// --- Step arithmetic ----------------------------------------------------------------------------

struct SequenceCase {
    // The variant fixes how the damped height is rounded. The splash of 512 enters the step with
    // its sign turned, and the default damping takes a tenth off: -512 becomes -460.8, which is
    // -460 truncated and -461 to nearest.
    StepVariant variant;
    std::int32_t first;   // the splashed cell after one step
    // Half of the centre's -460 is -230, and a tenth less is -207. Starting from -461 the result
    // is -207 too, so only the first frame tells the roundings apart.
    std::int32_t second;  // each of its four neighbours after the second
};

class StepSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(StepSequenceTest, SingleSplashRingsOutward) {
    const SequenceCase c = GetParam();
    Water water(9, 7);
    Splash(water.field, 4, 3, 0, 512);
    water.Step(kDefaultRippleParams, c.variant);
    EXPECT_EQ(water.Newest(4, 3), c.first);
    EXPECT_EQ(water.NonZeroNewest(), 1);
    water.Step(kDefaultRippleParams, c.variant);
    // The centre returns to zero because its four neighbours were flat after the first step and so
    // was its own value in the older buffer.
    EXPECT_EQ(water.Newest(4, 3), 0);
    for (auto [x, y] : {std::pair{3, 3}, {5, 3}, {4, 2}, {4, 4}})
        EXPECT_EQ(water.Newest(x, y), c.second) << x << "," << y;
    // Together with the four checks above, this count rules out stray cells: the wave moves one
    // cell a frame, and not diagonally.
    EXPECT_EQ(water.NonZeroNewest(), 4);
    EXPECT_TRUE(water.GuardRowsZero());
}

INSTANTIATE_TEST_SUITE_P(Roundings, StepSequenceTest,
                         ::testing::Values(SequenceCase{kViewerStep, -460, -207},
                                           SequenceCase{kLiteStep, -461, -207},
                                           SequenceCase{kDemoStep, -461, -207}),
                         [](const auto& test) { return VariantName(test.param.variant); });

// e is the height before damping and v the one stored. The cases follow v = e - e / (100 - Decay),
// rounded once at the end, with Decay 100 as a special case that gives 0.
struct DampCase {
    StepVariant variant;
    std::int32_t decay;
    std::int32_t e;
    std::int32_t v;
};

class DampingTest : public ::testing::TestWithParam<DampCase> {};

// On a flat field a pending value of -e gives the cell exactly e before damping.
TEST_P(DampingTest, RoundsTheDampedValue) {
    const DampCase c = GetParam();
    Water water(3, 3);
    // The pending value is subtracted from half the neighbour sum, which is zero here, so
    // splashing -e leaves e. An e of kMin cannot be used as a case, since its negation does not
    // fit in 32 bits.
    Splash(water.field, 1, 1, 0, -c.e);
    water.Step(Params(c.decay, 512, 1024), c.variant);
    EXPECT_EQ(water.Newest(1, 1), c.v);
}

// At Decay 90, 15 becomes 13.5, so 13 truncated and 14 to nearest, while 25 becomes 22.5 and goes
// to the even 22. At 200 the divisor is -100 and the height grows: 550 + 5.5 = 555.5 gives 556. At
// 101 the height doubles, so kMax has to saturate. With kMin the divisor is huge and positive, so
// 1000 ends just below itself and truncates to 999.
INSTANTIATE_TEST_SUITE_P(
    Cases, DampingTest,
    ::testing::Values(DampCase{kViewerStep, 90, 15, 13}, DampCase{kViewerStep, 90, -15, -13},
                      DampCase{kViewerStep, 90, 5, 4}, DampCase{kViewerStep, 90, 1, 0},
                      DampCase{kLiteStep, 90, 15, 14}, DampCase{kLiteStep, 90, -15, -14},
                      DampCase{kLiteStep, 90, 5, 4}, DampCase{kLiteStep, 90, 1, 1},
                      DampCase{kDemoStep, 90, 25, 22}, DampCase{kDemoStep, 90, -15, -14},
                      // Halves at Decay 98 (v = e / 2): truncation versus ties to even.
                      DampCase{kViewerStep, 98, 3, 1}, DampCase{kViewerStep, 98, -3, -1},
                      DampCase{kLiteStep, 98, 1, 0}, DampCase{kLiteStep, 98, 3, 2},
                      DampCase{kLiteStep, 98, -3, -2}, DampCase{kLiteStep, 98, -5, -2},
                      // Decay 100 calms at once; above 100 the formula amplifies and saturates.
                      DampCase{kViewerStep, 100, 512, 0}, DampCase{kLiteStep, 100, kMax, 0},
                      DampCase{kViewerStep, 101, 512, 1024}, DampCase{kViewerStep, 200, 512, 517},
                      DampCase{kLiteStep, 200, 550, 556}, DampCase{kViewerStep, 101, kMax, kMax},
                      DampCase{kViewerStep, 101, -kMax, kMin},
                      DampCase{kViewerStep, kMax, 1000, 1000},
                      DampCase{kViewerStep, kMin, 1000, 999}, DampCase{kViewerStep, 0, 512, 506},
                      DampCase{kViewerStep, -5, 1000, 990}));

// Left and right neighbours are read from the flat array: a wave leaving one end of a row
// enters the other end of the next (or previous) row, and sees flat water past the top and
// bottom edges.
struct RowWrapCase {
    const char* what;
    int x, y;                           // the splash, on a 5 x 3 field
    // Three entries, not four, because each splash lies on the top or bottom row and its fourth
    // neighbour falls in a guard row, which the step reads but must not write.
    std::pair<int, int> neighbours[3];  // the only cells at -207 after two frames
};

class RowWrap : public ::testing::TestWithParam<RowWrapCase> {};

// In the first case the splash at (4, 0) is index 4 of the flat array. Index 3 is (3, 0), index 5
// is (0, 1) and index 9 is (4, 1), so the wave shows up at the start of the next row.
TEST_P(RowWrap, WavesCrossTheRowEndsThroughTheFlatArray) {
    const RowWrapCase& c = GetParam();
    Water water(5, 3);
    Splash(water.field, c.x, c.y, 0, 512);
    water.Step(kDefaultRippleParams);
    water.Step(kDefaultRippleParams);
    for (auto [x, y] : c.neighbours) EXPECT_EQ(water.Newest(x, y), -207) << c.what;
    EXPECT_EQ(water.NonZeroNewest(), 3) << c.what;
    EXPECT_TRUE(water.GuardRowsZero()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    RippleFieldTest, RowWrap,
    ::testing::Values(RowWrapCase{"last column, top row", 4, 0, {{0, 1}, {3, 0}, {4, 1}}},
                      RowWrapCase{"first column, bottom row", 0, 2, {{4, 1}, {1, 2}, {0, 1}}}));

// The step swaps the two offsets instead of copying heights, and does so on calm water too. The
// buffer behind an offset therefore changes with each step, so code that keeps an offset across a
// step reads the other buffer.
TEST(RippleFieldTest, OffsetsAlternateEveryFrame) {
    Water water(4, 2);
    const auto cur = water.field.CurOff;
    const auto prev = water.field.PrevOff;
    water.Step(kDefaultRippleParams);
    EXPECT_EQ(water.field.CurOff, prev);
    EXPECT_EQ(water.field.PrevOff, cur);
    water.Step(kDefaultRippleParams);
    EXPECT_EQ(water.field.CurOff, cur);
}

TEST(RippleFieldTest, DemoSumWrapsIn32Bits) {
    // Two neighbours at the maximum sum to 2^32 - 2: exactly that halves to kMax, wrapped in 32
    // bits it is -2 and halves to -1. Damping is by 98/99, rounded to nearest.
    for (StepVariant variant : {kLiteStep, kDemoStep}) {
        Water water(3, 1);
        // PrevOff marks the buffer whose neighbours the step sums. The values are written there
        // directly because Splash fills the other buffer, which is subtracted; hence the explicit
        // MarkFieldDue before stepping.
        water.field.Heights[water.field.PrevOff + 0] = kMax;
        water.field.Heights[water.field.PrevOff + 2] = kMax;
        MarkFieldDue(water.field);
        water.Step(Params(1, 512, 1024), variant);
        EXPECT_EQ(water.Newest(1, 0), variant.sum32 ? -1 : 2125791893) << VariantName(variant);
    }
}

// --- Render -------------------------------------------------------------------------------------

TEST(RippleRenderTest, DefaultsOnCalmWaterShowTheBackground) {
    for (auto [w, h] : {std::pair{1, 1}, {8, 6}, {501, 3}, {3, 9}}) {
        for (StepVariant variant : {kViewerStep, kLiteStep, kDemoStep}) {
            Water water(w, h);
            water.Step(kDefaultRippleParams, variant);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) ASSERT_EQ(water.Out(x, y), water.Bg(x, y));
        }
    }
}

// Expected sample coordinate on calm water, computed with integers only.
std::int64_t CalmSample(std::int64_t pos, std::int64_t size, std::int64_t num, std::int64_t den) {
    const std::int64_t c = size / 2;
    std::int64_t t = c * den + num * (pos - c);  // exact numerator over den
    std::int64_t q = t / den;                    // toward zero
    return std::clamp<std::int64_t>(q, 0, size - 1);
}

struct ScaleCase {
    int w, h;
    std::int32_t disturb, refract;
};

class CalmScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// Calm water scales the picture about the centre by 2 * Disturb / Refract, clamped to the edges.
TEST_P(CalmScaleTest, SamplesScaledAboutTheCentre) {
    const ScaleCase c = GetParam();
    Water water(c.w, c.h);
    water.Step(Params(90, c.disturb, c.refract));
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            // Disturb is widened before doubling, since 2 * kMax and 2 * kMin do not fit in 32
            // bits.
            const auto px = CalmSample(x, c.w, 2 * std::int64_t{c.disturb}, c.refract);
            const auto py = CalmSample(y, c.h, 2 * std::int64_t{c.disturb}, c.refract);
            ASSERT_EQ(water.Out(x, y), water.Bg(px, py)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, CalmScaleTest,
                         ::testing::Values(ScaleCase{501, 5, 256, 1024},   // half size
                                           ScaleCase{40, 31, 2048, 1024},  // four times, clamped
                                           ScaleCase{33, 8, 512, -1024},   // mirrored
                                           ScaleCase{17, 4, 1, 3},         // 2/3, truncated
                                           ScaleCase{30, 20, 0, 1024},     // all at the centre
                                           ScaleCase{25, 3, kMax, 1},      // far beyond the edges
                                           ScaleCase{25, 3, kMin, 7}));

TEST(RippleRenderTest, HalfSizeOfOddWidthCentresOnColumn250) {
    Water water(501, 3);
    water.Step(Params(90, 256, 1024));
    EXPECT_EQ(water.Out(250, 1), water.Bg(250, 1));
    EXPECT_EQ(water.Out(0, 0), water.Bg(125, 0));    // 250 + (-250)/2, 1 + (-1)/2 = 0.5 -> 0
    EXPECT_EQ(water.Out(500, 2), water.Bg(375, 1));  // 250 + 250/2, 1 + 1/2 -> 1
    EXPECT_EQ(water.Out(1, 1), water.Bg(125, 1));    // 250 - 124.5 = 125.5 -> 125
}

// Refract divides in the sample position, so zero needs its own rule: the whole output takes the
// background's top-left pixel. Refract belongs to the render alone, so two fields with the same
// splashes must keep equal heights whatever it is.
TEST(RippleRenderTest, RefractZeroShowsTopLeftPixelAndLeavesHeights) {
    for (StepVariant variant : {kViewerStep, kLiteStep, kDemoStep}) {
        Water still(12, 7);
        Water zero(12, 7);
        // Iterates over pointers so that the splash lands in still and zero themselves; a list of
        // Water values would hold copies.
        for (Water* w : {&still, &zero}) Splash(w->field, 5, 3, 2, 900);
        for (int frame = 0; frame < 3; ++frame) {
            still.Step(kDefaultRippleParams, variant);
            zero.Step(Params(90, 512, 0), variant);
        }
        EXPECT_EQ(still.field.Heights, zero.field.Heights);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(zero.Out(x, y), zero.Bg(0, 0));
    }
}

// x is the output column and px the background column it must show. Odd columns fall on a half: 99
// gives 99.5, so 99 truncated and 100 to nearest even, while 97 gives 98.5 and 98 either way.
struct SampleRoundCase {
    StepVariant variant;
    int x;
    int px;
};

class SampleRoundingTest : public ::testing::TestWithParam<SampleRoundCase> {};

// W\2 = 100 and a factor 2/4: column x samples 100 + (x - 100) / 2 rounded as a whole.
TEST_P(SampleRoundingTest, RoundsTheWholeSamplePosition) {
    const SampleRoundCase c = GetParam();
    Water water(200, 1);
    water.Step(Params(90, 1, 4), c.variant);
    EXPECT_EQ(water.Out(c.x, 0), water.Bg(c.px, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleRoundingTest,
    ::testing::Values(SampleRoundCase{kViewerStep, 99, 99}, SampleRoundCase{kLiteStep, 99, 100},
                      SampleRoundCase{kDemoStep, 99, 100}, SampleRoundCase{kViewerStep, 101, 100},
                      SampleRoundCase{kLiteStep, 101, 100}, SampleRoundCase{kViewerStep, 97, 98},
                      SampleRoundCase{kLiteStep, 97, 98}, SampleRoundCase{kLiteStep, 103, 102},
                      SampleRoundCase{kViewerStep, 103, 101}, SampleRoundCase{kLiteStep, 0, 50}));

// Both parts read the output after a single step, so the render has to use the height computed in
// that same step, not the one before it. The first field checks clamping at the right edge, the
// second a sample that stays inside.
TEST(RippleRenderTest, HeightsDisplaceTheSample) {
    // A cell of height v samples with factor (2 * Disturb - v) / Refract.
    Water water(21, 1);
    Splash(water.field, 20, 0, 0, 512);  // the step turns it into -460 (viewer)
    water.Step(kDefaultRippleParams);
    ASSERT_EQ(water.Newest(20, 0), -460);
    // 10 + (1024 + 460) * 10 / 1024 = 24.49 -> clamped to 20.
    EXPECT_EQ(water.Out(20, 0), water.Bg(20, 0));
    Water near(41, 1);
    Splash(near.field, 11, 0, 0, 512);
    near.Step(kDefaultRippleParams);
    // 20 + 1484 * (11 - 20) / 1024 = 20 - 13.04 = 6.96 -> 6.
    EXPECT_EQ(near.Out(11, 0), near.Bg(6, 0));
}

// --- Extremes -----------------------------------------------------------------------------------

// The demo's parameters are fixed, so it never saturates; its wrapping sum would keep a saturated
// field stirred, which is why only the two viewers are held to recovery.
TEST(RippleExtremesTest, SaturatedFieldRecoversWhenDecayIsPutBack) {
    for (StepVariant variant : {kViewerStep, kLiteStep}) {
        Water water(8, 6);
        Splash(water.field, 3, 2, 1, 5000);
        // Decay 101 doubles each height in place of damping it, so a splash of 5000 has ample time
        // in 60 frames to reach a limit.
        for (int frame = 0; frame < 60; ++frame) water.Step(Params(101, 512, 1024), variant);
        const auto [lo, hi] =
            std::minmax_element(water.field.Heights.begin(), water.field.Heights.end());
        EXPECT_TRUE(*lo == kMin || *hi == kMax) << VariantName(variant);
        // Stops early once both buffers and their guard rows are zero; the 3000 frames bound the
        // loop for a rounding that never gets fully flat.
        for (int frame = 0; frame < 3000 && water.field.Heights != std::vector<std::int32_t>(
                                                                       water.field.Heights.size());
             ++frame)
            water.Step(kDefaultRippleParams, variant);
        // Truncation reaches flat water; nearest rounding may keep a small standing ripple.
        int peak = 0;
        // Adding one before negating keeps kMin representable: -(kMin + 1) is kMax, whereas -kMin
        // would overflow.
        for (std::int32_t v : water.field.Heights) peak = std::max(peak, v < 0 ? -(v + 1) : v);
        EXPECT_LT(peak, 64) << VariantName(variant);
        if (variant.damping == StepRounding::Truncate) {
            EXPECT_EQ(peak, 0);
        }
        EXPECT_TRUE(water.GuardRowsZero());
    }
}

// The numerator 2 * Disturb - v reaches about 6.4 billion here, far outside 32 bits, and the
// sample lands well past the picture. Clamping must still bring each read back into the
// background.
TEST(RippleExtremesTest, HugeDisturbAndSaturatedHeightsStayInRange) {
    Water water(16, 9);
    const RippleParams wild = Params(90, kMax, 3);
    Splash(water.field, 8, 4, 3, kMax);
    Splash(water.field, 2, 2, 1, kMin);
    for (int frame = 0; frame < 20; ++frame) water.Step(wild, kDemoStep);
    // Works because the background's pixel values are themselves below the pixel count, so a value
    // read from elsewhere would very likely stand out.
    for (std::uint32_t i = 0; i < water.out.PixelCount(); ++i)
        ASSERT_LT(water.out.Pixels()[i], water.bg.PixelCount());
    EXPECT_TRUE(water.GuardRowsZero());
}

// --- The fast step against the reference --------------------------------------------------------

std::int32_t PickDecay(std::mt19937& rng) {
    static constexpr std::int32_t kOdd[] = {100, 101, 99, 0, -3, 150, 250, kMax, kMin, 98};
    if (rng() % 4 == 0) return kOdd[rng() % std::size(kOdd)];
    return static_cast<std::int32_t>(1 + rng() % 100);
}

std::int32_t PickDisturb(std::mt19937& rng) {
    static constexpr std::int32_t kOdd[] = {0, 1, -1, 1 << 20, 1 << 30, kMax, kMin, -4096};
    if (rng() % 5 == 0) return kOdd[rng() % std::size(kOdd)];
    return static_cast<std::int32_t>(1 + rng() % 2048);
}

// Zero appears both in the list and in the ordinary range of 0 to 2048, so the special case for
// Refract 0 comes up alongside negative and extreme divisors.
std::int32_t PickRefract(std::mt19937& rng) {
    static constexpr std::int32_t kOdd[] = {0, 1, -1, 2, 1024, 2048, -1024, 4096, kMax, kMin, 3};
    if (rng() % 4 == 0) return kOdd[rng() % std::size(kOdd)];
    return static_cast<std::int32_t>(rng() % 2049);
}

// Ordinary amounts run from -2048 to 2048. The cast comes before the subtraction so that it is
// done on signed values. Extremes are rarer here, one in twelve, as a single one can saturate
// cells for many frames.
std::int32_t PickAmount(std::mt19937& rng) {
    static constexpr std::int32_t kOdd[] = {kMax, kMin, 1 << 29, -(1 << 29), 1 << 16};
    if (rng() % 12 == 0) return kOdd[rng() % std::size(kOdd)];
    return static_cast<std::int32_t>(rng() % 4097) - 2048;
}

struct PropertyCase {
    int w, h;
    int threads;
    // Selects the portable form of the step through SetStepPortable; it must match the reference
    // bit for bit like the other.
    bool portable = false;
};

class StepMatchesReferenceTest : public ::testing::TestWithParam<PropertyCase> {
  protected:
    // The thread count, portable flag and split size are set through free functions and outlive
    // the test. Restoring them here works after a failed ASSERT too, since that leaves the test
    // body but still runs TearDown.
    void TearDown() override { RestoreStepSettings(); }
};

TEST_P(StepMatchesReferenceTest, BitIdenticalEveryFrame) {
    const PropertyCase c = GetParam();
    SetStepThreads(c.threads);
    SetStepPortable(c.portable);
    SetStepSplitCells(1);  // split even tiny fields, so every row boundary is exercised
    for (StepVariant variant : {kViewerStep, kLiteStep, kDemoStep}) {
        // The seed depends only on size and thread count, so a failure can be replayed, and the
        // three variants see the same random draws. The portable flag is left out of it, so 13 x
        // 11 on one thread runs the same sequence in both forms.
        std::mt19937 rng(static_cast<unsigned>(c.w * 7919 + c.h * 104729 + c.threads));
        Water fast(c.w, c.h);
        Water ref(c.w, c.h);
        // Both backgrounds get the same random words, so a sample taken from the wrong cell is
        // very unlikely to match by chance.
        for (std::uint32_t i = 0; i < fast.bg.PixelCount(); ++i)
            fast.bg.Pixels()[i] = ref.bg.Pixels()[i] = static_cast<std::uint32_t>(rng());
        RippleParams params;
        const int frames = c.w * c.h > 4000 ? 60 : 240;
        for (int frame = 0; frame < frames; ++frame) {
            // Resetting every 40th frame lets the field run on from whatever state the wild values
            // left, saturated or not, under ordinary parameters. Otherwise parameters change in
            // about one frame in six and persist in between.
            if (frame % 40 == 39) {
                params = kDefaultRippleParams;  // put the values back
            } else if (rng() % 6 == 0) {
                // The draws are separate statements because their order is then fixed. As
                // arguments of one call they could be evaluated in any order, and the same seed
                // could give different parameters on another compiler.
                params.Decay = PickDecay(rng);
                params.Disturb = PickDisturb(rng);
                params.Refract = PickRefract(rng);
            }
            for (unsigned n = rng() % 4; n > 0; --n) {
                // Centres range from 4 cells before the field to 3 past its last cell, with radii
                // from 0 to 5, so clipped splashes and complete misses both occur.
                const auto x = static_cast<std::int32_t>(rng() % (c.w + 8)) - 4;
                const auto y = static_cast<std::int32_t>(rng() % (c.h + 8)) - 4;
                const auto r = static_cast<std::int32_t>(rng() % 6);
                const std::int32_t amount = PickAmount(rng);
                Splash(fast.field, x, y, r, amount);
                ReferenceSplash(ref.field, x, y, r, amount);
            }
            StepField(fast.field, params, variant);
            ReferenceStep(ref.field, params, variant);
            // The offsets are compared first, since equal Heights mean the same thing only if both
            // fields agree on which buffer is newest. Heights then covers both buffers and the
            // guard rows. ASSERT stops at the first differing frame, because later ones would
            // build on the same error.
            ASSERT_EQ(fast.field.PrevOff, ref.field.PrevOff);
            ASSERT_EQ(fast.field.Heights, ref.field.Heights)
                << VariantName(variant) << " frame " << frame << " Decay " << params.Decay
                << " Disturb " << params.Disturb << " Refract " << params.Refract;
            ASSERT_EQ(fast.out.words, ref.out.words)
                << VariantName(variant) << " frame " << frame << " Decay " << params.Decay
                << " Disturb " << params.Disturb << " Refract " << params.Refract;
        }
    }
}

// The step skips the range test on rows whose heights it knows to be small; heights written
// past the engine and announced are checked again, however small the rows were before.
TEST(StepRowBoundsTest, HeightsWrittenPastTheEngineAreCheckedAgain) {
    for (bool portable : {false, true}) {
        SetStepPortable(portable);
        Water fast(64, 8);
        Water ref(64, 8);
        Splash(fast.field, 30, 4, 3, 300);
        ReferenceSplash(ref.field, 30, 4, 3, 300);
        for (int frame = 0; frame < 3; ++frame) {
            fast.Step(kDefaultRippleParams);
            ReferenceStep(ref.field, kDefaultRippleParams, kViewerStep);
        }
        for (Water* water : {&fast, &ref}) {
            std::vector<std::int32_t>& heights = water->field.Heights;
            heights[water->field.PrevOff + 3 * 64 + 20] = kMax;
            heights[water->field.PrevOff + 4 * 64 + 40] = kMin;
            heights[water->field.CurOff + 2 * 64 + 33] = 1 << 30;
        }
        MarkFieldDue(fast.field);
        for (int frame = 0; frame < 4; ++frame) {
            fast.Step(kDefaultRippleParams);
            ReferenceStep(ref.field, kDefaultRippleParams, kViewerStep);
            ASSERT_EQ(fast.field.Heights, ref.field.Heights) << portable << " frame " << frame;
            ASSERT_EQ(fast.out.words, ref.out.words) << portable << " frame " << frame;
        }
    }
    RestoreStepSettings();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StepMatchesReferenceTest,
    ::testing::Values(PropertyCase{1, 1, 1}, PropertyCase{1, 9, 2}, PropertyCase{9, 1, 3},
                      PropertyCase{2, 2, 1}, PropertyCase{7, 5, 2}, PropertyCase{13, 11, 1},
                      PropertyCase{13, 11, 2}, PropertyCase{13, 11, 7}, PropertyCase{31, 17, 5},
                      PropertyCase{33, 40, 12}, PropertyCase{64, 9, 3}, PropertyCase{101, 63, 1},
                      PropertyCase{101, 63, 2}, PropertyCase{101, 63, 0}, PropertyCase{250, 70, 2},
                      PropertyCase{13, 11, 1, true}, PropertyCase{101, 63, 2, true},
                      // Bands of fewer, as many and more blocks than the step reads its samples
                      // behind, and long ones: each sample read at and across the lead's edges.
                      PropertyCase{120, 1, 1}, PropertyCase{128, 2, 1}, PropertyCase{139, 4, 2},
                      PropertyCase{517, 29, 3}),
    [](const auto& test) {
        // Test names within a suite must be unique, and the suffix separates the portable cases
        // from those with the same size and thread count.
        return std::to_string(test.param.w) + "x" + std::to_string(test.param.h) + "_threads" +
               std::to_string(test.param.threads) + (test.param.portable ? "_portable" : "");
    });

}  // namespace
