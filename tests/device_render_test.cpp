// The device render: where device pixels lie among the cells, calm water showing the device
// picture as it is, the fast paths against the plain reference at several ratios, roundings,
// parameters and pool sizes, and a render of the changed parts only matching a whole one.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/device_render.h"
#include "tests/support/device_render_reference.h"
#include "tests/support/ring_sharpness.h"
#include "tests/support/water.h"

namespace {

// A field of w x h cells shown on a canvas of the ratio's device size, over a device picture
// whose pixel i holds i, so every output pixel names the position it sampled.
struct DeviceWater {
    Water water;
    DeviceGrid grid;
    PixelSnapshot bg, out;

    DeviceWater(int w, int h, double ratio) : water(w, h) {
        ResetDeviceGrid(grid, w, h, DeviceLength(w, ratio), DeviceLength(h, ratio));
        bg = PixelSnapshot::Make(grid.DeviceW, grid.DeviceH);
        out = PixelSnapshot::Make(grid.DeviceW, grid.DeviceH);
        for (std::size_t i = 0; i < bg.PixelCount(); ++i)
            bg.Pixels()[i] = static_cast<std::uint32_t>(i);
    }
    CellRect Whole() const { return {0, 0, water.W(), water.H()}; }
    void Render(const RippleParams& params, StepVariant variant, std::span<const CellRect> parts) {
        RenderDevice(water.field, params, variant, grid, bg.Pixels(), out.Pixels(), parts, kSpare);
    }
    std::vector<std::uint32_t> Reference(const RippleParams& params, StepVariant variant) const {
        std::vector<std::uint32_t> pixels(bg.PixelCount());
        ReferenceRenderDevice(water.field, params, variant, grid.DeviceW, grid.DeviceH, bg.Pixels(),
                              pixels.data(), {0, 0, grid.DeviceW, grid.DeviceH}, kSpare);
        return pixels;
    }
    std::vector<std::uint32_t> Out() const {
        return {out.Pixels(), out.Pixels() + out.PixelCount()};
    }
    static constexpr std::uint32_t kSpare = 0xFF000000u;
};

// Rough water: drops of every size, stepped a few times.
void Stir(Water& water, std::uint32_t seed, int steps, std::int32_t amount = 500) {
    std::mt19937 random(seed);
    for (int i = 0; i < steps; ++i) {
        for (int d = 0; d < 4; ++d) {
            const auto x = static_cast<std::int32_t>(random() % static_cast<unsigned>(water.W()));
            const auto y = static_cast<std::int32_t>(random() % static_cast<unsigned>(water.H()));
            Splash(water.field, x, y, static_cast<std::int32_t>(random() % 4), amount);
        }
        water.Step(kDefaultRippleParams);
    }
}

// Pixel (x, y) of the device picture as DeviceWater lays it out.
std::uint32_t At(const DeviceWater& d, int x, int y) {
    return static_cast<std::uint32_t>(y * d.grid.DeviceW + x) | DeviceWater::kSpare;
}

// --- Where device pixels lie --------------------------------------------------------------------

TEST(DeviceGrid, PixelCentresAtTwiceTheCellsFallAQuarterEachSideOfTheCellCentres) {
    DeviceGrid grid;
    ResetDeviceGrid(grid, 4, 3, 8, 6);
    // Centres at -0.25 (kept at 0), 0.25, 0.75, 1.25, ..., 3.25 (kept at 3) cells.
    const std::vector<std::int32_t> cells{0, 0, 0, 1, 1, 2, 2, 3};
    const std::vector<std::int32_t> weights{0, 64, 192, 64, 192, 64, 192, 0};
    EXPECT_EQ(grid.Columns.cell, cells);
    EXPECT_EQ(grid.Columns.weight, weights);
    EXPECT_EQ(grid.Rows.cell, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 2}));
}

TEST(DeviceGrid, AtOneAndAHalfEveryThirdPixelSitsOnACellCentre) {
    DeviceGrid grid;
    ResetDeviceGrid(grid, 4, 2, 6, 3);
    // Centres at (2d + 1) / 3 - 1/2 cells: -1/6, 1/2, 7/6, 11/6, 5/2, 19/6 (kept at 3).
    EXPECT_EQ(grid.Columns.cell, (std::vector<std::int32_t>{0, 0, 1, 1, 2, 3}));
    EXPECT_EQ(grid.Columns.weight, (std::vector<std::int32_t>{0, 128, 42, 213, 128, 0}));
}

TEST(DeviceGrid, SidesBeyondTheFixedPointsRangeGiveNoGrid) {
    DeviceGrid grid;
    ResetDeviceGrid(grid, 20000, 10, kMaxDeviceSide + 1, 20);
    EXPECT_TRUE(grid.Empty());
    ResetDeviceGrid(grid, 0, 10, 20, 20);
    EXPECT_TRUE(grid.Empty());
}

TEST(DeviceGrid, DeviceLengthRoundsAsQtDoes) {
    EXPECT_EQ(DeviceLength(427, 1.5), 641);  // 640.5 away from zero
    EXPECT_EQ(DeviceLength(501, 1.25), 626);
    EXPECT_EQ(DeviceLength(960, 2.0), 1920);
}

TEST(DeviceGrid, APartsDevicePixelsAreThoseOverlappingItAndItsReachOneCellMore) {
    DeviceGrid grid;
    ResetDeviceGrid(grid, 10, 10, 15, 15);
    const CellRect pixels = DevicePixelsOf(grid, {3, 4, 5, 10});
    EXPECT_EQ(pixels.left, 4);  // cell 3 covers device 4.5 to 7.5
    EXPECT_EQ(pixels.right, 8);
    EXPECT_EQ(pixels.top, 6);
    EXPECT_EQ(pixels.bottom, 15);
    const CellRect reach = DeviceReachOf(grid, {0, 4, 5, 10});
    EXPECT_EQ(reach.left, 0);
    EXPECT_EQ(reach.top, 3);
    EXPECT_EQ(reach.right, 6);
    EXPECT_EQ(reach.bottom, 10);
}

// --- Calm water ---------------------------------------------------------------------------------

class CalmDeviceWater : public ::testing::TestWithParam<double> {};

TEST_P(CalmDeviceWater, ShowsTheDevicePictureAsItIsInEitherRounding) {
    DeviceWater d(37, 23, GetParam());
    for (StepVariant variant : {kViewerStep, kLiteStep}) {
        const CellRect whole = d.Whole();
        d.Render(kDefaultRippleParams, variant, {&whole, 1});
        for (int y = 0; y < d.grid.DeviceH; ++y)
            for (int x = 0; x < d.grid.DeviceW; ++x)
                ASSERT_EQ(d.out.Pixels()[y * d.grid.DeviceW + x], At(d, x, y))
                    << VariantName(variant) << " " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, CalmDeviceWater, ::testing::Values(1.25, 1.5, 1.75, 2.0, 3.0),
                         [](const auto& p) {
                             std::string name = "ratio_" + std::to_string(p.param);
                             name.resize(name.find('.') + 3);
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(DeviceRender, RefractZeroShowsTheTopLeftDevicePixelEverywhere) {
    DeviceWater d(20, 10, 2.0);
    Stir(d.water, 3, 4);
    RippleParams params = kDefaultRippleParams;
    params.Refract = 0;
    const CellRect whole = d.Whole();
    d.Render(params, kViewerStep, {&whole, 1});
    for (std::uint32_t p : d.Out()) ASSERT_EQ(p, DeviceWater::kSpare);
    EXPECT_EQ(d.Out(), d.Reference(params, kViewerStep));
}

TEST(DeviceRender, HalfTheNeutralFactorShowsThePictureHalvedAboutTheCentre) {
    // A flat field with Disturb 256 samples halfway to the centre, as the step does in cells.
    DeviceWater d(40, 20, 2.0);
    RippleParams params = kDefaultRippleParams;
    params.Disturb = 256;
    const CellRect whole = d.Whole();
    d.Render(params, kViewerStep, {&whole, 1});
    // Device pixel (60, 10) lies at cell (29.75, 4.75), (9.75, -5.25) from the centre (20, 10):
    // halfway there is cell (24.875, 7.375), device (50.25, 15.25), truncated.
    EXPECT_EQ(d.out.Pixels()[10 * d.grid.DeviceW + 60], At(d, 50, 15));
    EXPECT_EQ(d.Out(), d.Reference(params, kViewerStep));
}

// --- Fast paths against the reference -----------------------------------------------------------

struct RenderCase {
    const char* name;
    int w, h;
    double ratio;
    StepVariant variant;
    std::int32_t disturb, refract, amount;
    int threads;
    bool portable;
};

class DeviceRenderMatchesReference : public ::testing::TestWithParam<RenderCase> {
  protected:
    void TearDown() override {
        RestoreStepSettings();
        SetDeviceRenderPortable(false);
    }
};

TEST_P(DeviceRenderMatchesReference, InEveryPixel) {
    const RenderCase c = GetParam();
    SetStepThreads(c.threads);
    SetStepSplitCells(1);
    SetDeviceRenderPortable(c.portable);
    DeviceWater d(c.w, c.h, c.ratio);
    Stir(d.water, 11, 12, c.amount);
    RippleParams params = kDefaultRippleParams;
    params.Disturb = c.disturb;
    params.Refract = c.refract;
    const CellRect whole = d.Whole();
    d.Render(params, c.variant, {&whole, 1});
    const std::vector<std::uint32_t> expected = d.Reference(params, c.variant);
    const std::vector<std::uint32_t> got = d.Out();
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i])
            << "device pixel " << i % d.grid.DeviceW << "," << i / d.grid.DeviceW;
}

constexpr std::int32_t kHuge = std::numeric_limits<std::int32_t>::max() / 4;

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceRenderMatchesReference,
    ::testing::Values(
        RenderCase{"viewer_2", 64, 40, 2.0, kViewerStep, 512, 1024, 500, 1, false},
        RenderCase{"viewer_2_portable", 64, 40, 2.0, kViewerStep, 512, 1024, 500, 1, true},
        RenderCase{"lite_2", 64, 40, 2.0, kLiteStep, 512, 1024, 500, 1, false},
        RenderCase{"lite_1_5_portable", 61, 37, 1.5, kLiteStep, 512, 1024, 500, 1, true},
        RenderCase{"viewer_1_5", 61, 37, 1.5, kViewerStep, 512, 1024, 500, 1, false},
        RenderCase{"viewer_1_25", 53, 31, 1.25, kViewerStep, 512, 1024, 500, 1, false},
        RenderCase{"viewer_1_75", 53, 31, 1.75, kViewerStep, 512, 1024, 500, 1, false},
        RenderCase{"viewer_3", 21, 13, 3.0, kViewerStep, 512, 1024, 500, 1, false},
        RenderCase{"odd_refract", 64, 40, 2.0, kLiteStep, 300, 777, 500, 1, false},
        RenderCase{"negative_refract", 64, 40, 1.5, kViewerStep, 512, -1024, 500, 1, false},
        RenderCase{"huge_heights_clamp", 64, 40, 2.0, kViewerStep, 512, 1024, kHuge, 1, false},
        RenderCase{"huge_heights_portable", 64, 40, 1.5, kLiteStep, 512, 1, kHuge, 1, true},
        RenderCase{"threads_2", 200, 120, 2.0, kViewerStep, 512, 1024, 500, 2, false},
        RenderCase{"threads_7_1_5", 200, 120, 1.5, kLiteStep, 512, 1024, 500, 7, false},
        RenderCase{"one_cell_wide", 1, 30, 2.0, kViewerStep, 512, 1024, 500, 1, false},
        RenderCase{"one_row", 50, 1, 2.0, kViewerStep, 512, 1024, 500, 1, false}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Changed parts ------------------------------------------------------------------------------

class DevicePartsTest : public ::testing::TestWithParam<double> {
  protected:
    void TearDown() override { RestoreStepSettings(); }
};

TEST_P(DevicePartsTest, RenderingTheReachOfTheStepsChangedTilesGivesTheWholeFrame) {
    SetStepThreads(3);
    SetStepSplitCells(1);
    DeviceWater d(300, 200, GetParam());
    const CellRect whole = d.Whole();
    d.Render(kDefaultRippleParams, kViewerStep, {&whole, 1});
    std::mt19937 random(5);
    std::vector<CellRect> reach;
    for (int step = 0; step < 40; ++step) {
        if (step % 5 == 0)
            Splash(d.water.field, static_cast<std::int32_t>(random() % 300),
                   static_cast<std::int32_t>(random() % 200), 2, 400);
        d.water.Step(kDefaultRippleParams);
        reach.clear();
        for (std::int32_t i = 0; i < d.water.field.ChangedPartCount; ++i)
            reach.push_back(DeviceReachOf(d.grid, d.water.field.ChangedParts[i]));
        d.Render(kDefaultRippleParams, kViewerStep, reach);
        ASSERT_EQ(d.Out(), d.Reference(kDefaultRippleParams, kViewerStep)) << "step " << step;
    }
}

TEST_P(DevicePartsTest, RenderingTheChangedPartsOfEachStepGivesTheWholeFrame) {
    SetStepThreads(2);
    SetStepSplitCells(1);
    DeviceWater d(300, 200, GetParam());
    const CellRect whole = d.Whole();
    d.Render(kDefaultRippleParams, kViewerStep, {&whole, 1});
    std::mt19937 random(9);
    std::vector<CellRect> parts;
    for (int step = 0; step < 60; ++step) {
        // Drops now and then, one at the wrapping right edge, and a change of settings that
        // redraws every cell.
        if (step % 7 == 0)
            Splash(d.water.field, static_cast<std::int32_t>(random() % 300),
                   static_cast<std::int32_t>(random() % 200), 1, 300);
        if (step == 20) Splash(d.water.field, 299, 100, 0, 500);
        RippleParams params = kDefaultRippleParams;
        if (step >= 40) params.Disturb = 500;
        d.water.Step(params);
        DeviceChangedParts(d.water.field, d.grid, parts);
        // Bands one under the other: no device pixel is drawn twice.
        for (std::size_t i = 1; i < parts.size(); ++i)
            ASSERT_LE(parts[i - 1].bottom, parts[i].top) << "step " << step << " part " << i;
        d.Render(params, kViewerStep, parts);
        ASSERT_EQ(d.Out(), d.Reference(params, kViewerStep)) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, DevicePartsTest, ::testing::Values(1.5, 2.0),
                         [](const auto& p) { return p.param == 2.0 ? "ratio_2" : "ratio_1_5"; });

// --- Sharpness ----------------------------------------------------------------------------------

// A single drop's ring at ratio 2 against the ideal ring of the same water (heights carried to
// each device pixel's centre as the render carries offsets): the device render keeps the ring's
// edges within a device pixel, where the pixel-doubled frame has steps of two. Generous floors:
// the benchmark gives the figures.
TEST(RingSharpness, TheDeviceRingIsCloseToTheIdealWhereThePixelDoubledOneIsNot) {
    for (const int steps : {10, 30}) {
        const RingSharpness s = MeasureRingSharpness(160, 120, steps, RingHeights::Bilinear);
        EXPECT_GE(s.deviceDb, 35) << steps << " steps";
        EXPECT_LT(s.deviceDb, 99) << steps << " steps: no ring left to compare";
        EXPECT_GE(s.deviceDb - s.doubledDb, 10) << steps << " steps";
    }
}

}  // namespace
