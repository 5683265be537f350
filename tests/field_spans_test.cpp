// The step's skipping of calm water: bursts of splashes, calm spells, parameter changes and
// direct writes, checked frame by frame against the plain reference that computes every cell,
// and the area a single drop costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/ripple_field.h"
#include "tests/support/ripple_reference.h"
#include "tests/support/water.h"

namespace {

struct SpellCase {
    int w, h;
    int threads;
    bool portable = false;
    // Rows or columns of one cell slosh for hundreds of frames; only wider water calms in a spell.
    bool calms = true;
};

class CalmSpellTest : public ::testing::TestWithParam<SpellCase> {
  protected:
    void TearDown() override { RestoreStepSettings(); }
};

// Pixels that differ between the two frames outside every one of the field's changed parts.
int ChangedOutsideParts(const RippleField& field, const PixelSnapshot& before,
                        const PixelSnapshot& after) {
    const int w = field.DisplayW;
    std::vector<bool> covered(before.PixelCount(), false);
    for (int i = 0; i < field.ChangedPartCount; ++i) {
        const CellRect& part = field.ChangedParts[static_cast<std::size_t>(i)];
        for (int y = std::max(part.top, 0); y < std::min(part.bottom, field.DisplayH); ++y)
            for (int x = std::max(part.left, 0); x < std::min(part.right, w); ++x)
                covered[static_cast<std::size_t>(y) * w + x] = true;
    }
    int outside = 0;
    for (std::size_t i = 0; i < before.PixelCount(); ++i)
        outside += before.Pixels()[i] != after.Pixels()[i] && !covered[i];
    return outside;
}

// A window's image beside the field, which the step writes the pixels it changes into as well:
// rows wider than the field's, with a spare byte the window needs set; its padding is never
// written.
class MirrorImage {
  public:
    static constexpr int kPad = 3;
    static constexpr std::uint32_t kSpare = 0xFF000000u;
    static constexpr std::uint32_t kPadPixel = 0x5A5A5A5Au;
    MirrorImage(int w, int h)
        : w_(w), h_(h), pixels_(static_cast<std::size_t>(h) * (w + kPad), kPadPixel) {}
    // Whether the step writes into it; off, the frame is copied in afterwards, as the window's
    // image is filled when it cannot be written directly.
    void Attach(RippleField& field, bool on) {
        field.MirrorPixels = on ? pixels_.data() : nullptr;
        field.MirrorStride = w_ + kPad;
        field.MirrorSpare = kSpare;
    }
    void CopyFrom(const PixelSnapshot& out) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) At(x, y) = out.Pixels()[std::size_t(y) * w_ + x] | kSpare;
    }
    // Pixels that are not the frame's with the spare byte set, padding that was written.
    int Mismatches(const PixelSnapshot& out) {
        int wrong = 0;
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x)
                wrong += At(x, y) != (out.Pixels()[std::size_t(y) * w_ + x] | kSpare);
            for (int x = w_; x < w_ + kPad; ++x) wrong += At(x, y) != kPadPixel;
        }
        return wrong;
    }

  private:
    std::uint32_t& At(int x, int y) { return pixels_[std::size_t(y) * (w_ + kPad) + x]; }
    int w_, h_;
    std::vector<std::uint32_t> pixels_;
};

// Splashes come in bursts, many on the edges where the flat array wraps from one row into the
// next; between bursts the water is left alone until it calms. Meanwhile the parameters change,
// and now and then a cell or a background pixel is written directly. Every pixel a step changes
// lies in one of the tiles it names, and reaches the mirror the step writes beside its frame.
TEST_P(CalmSpellTest, SkippingGivesTheFullStepsHeightsAndPixels) {
    const SpellCase c = GetParam();
    SetStepThreads(c.threads);
    SetStepPortable(c.portable);
    SetStepSplitCells(1);
    for (StepVariant variant : {kViewerStep, kLiteStep, kDemoStep}) {
        std::mt19937 rng(static_cast<unsigned>(c.w * 31 + c.h * 17 + c.threads));
        Water fast(c.w, c.h);
        Water ref(c.w, c.h);
        for (std::uint32_t i = 0; i < fast.bg.PixelCount(); ++i)
            fast.bg.Pixels()[i] = ref.bg.Pixels()[i] = static_cast<std::uint32_t>(rng());
        MirrorImage mirror(c.w, c.h);
        mirror.CopyFrom(fast.out);
        RippleParams params;
        int calmSteps = 0;
        bool lastStepCalm = false;
        for (int frame = 0; frame < 600; ++frame) {
            const bool burst = frame % 150 < 12;
            bool drawnAgain = false;
            if (burst) {
                for (auto n = rng() % 3; n > 0; --n) {
                    const bool edge = rng() % 2 == 0;
                    const auto x = static_cast<std::int32_t>(edge ? (rng() % 2 == 0 ? c.w - 1 : 0)
                                                                  : rng() % (c.w + 4) - 2);
                    const auto y = static_cast<std::int32_t>(rng() % (c.h + 4)) - 2;
                    const auto r = static_cast<std::int32_t>(rng() % 3);
                    const auto amount = static_cast<std::int32_t>(rng() % 2001) - 1000;
                    Splash(fast.field, x, y, r, amount);
                    ReferenceSplash(ref.field, x, y, r, amount);
                }
            }
            switch (rng() % 16) {
                case 0:
                    params.Disturb = static_cast<std::int32_t>(rng() % 1025);
                    drawnAgain = true;
                    break;
                case 1:
                    params.Refract = static_cast<std::int32_t>(rng() % 2049);
                    drawnAgain = true;
                    break;
                case 2:
                    params.Decay = static_cast<std::int32_t>(50 + rng() % 46);
                    break;
                case 3: {
                    // Written past the engine, then announced.
                    const auto cell = static_cast<std::size_t>(rng() % (c.w * c.h));
                    const auto v = static_cast<std::int32_t>(rng() % 65) - 32;
                    fast.field.Heights[fast.field.CurOff + cell] = v;
                    ref.field.Heights[ref.field.CurOff + cell] = v;
                    fast.bg.Pixels()[cell] = ref.bg.Pixels()[cell] =
                        static_cast<std::uint32_t>(rng());
                    MarkFieldDue(fast.field);
                    drawnAgain = true;
                    break;
                }
                default:
                    break;
            }
            const bool wasCalm = fast.Calm();
            const PixelSnapshot before = fast.out;
            const bool mirrored = frame % 7 != 3;
            mirror.Attach(fast.field, mirrored);
            StepField(fast.field, params, variant);
            if (!mirrored) mirror.CopyFrom(fast.out);
            ReferenceStep(ref.field, params, variant);
            ASSERT_EQ(fast.field.Heights, ref.field.Heights)
                << VariantName(variant) << " frame " << frame;
            ASSERT_EQ(fast.out.words, ref.out.words) << VariantName(variant) << " frame " << frame;
            ASSERT_EQ(ChangedOutsideParts(fast.field, before, fast.out), 0)
                << VariantName(variant) << " frame " << frame;
            ASSERT_EQ(mirror.Mismatches(fast.out), 0) << VariantName(variant) << " frame " << frame;
            // Calm water stepped twice with nothing new drawn: no cell is computed.
            if (wasCalm && lastStepCalm && !burst && !drawnAgain) {
                EXPECT_TRUE(fast.field.Changed.Empty())
                    << VariantName(variant) << " frame " << frame;
                ++calmSteps;
            }
            lastStepCalm = wasCalm && !drawnAgain;
        }
        // The viewer's truncating damping calms the water within a spell.
        if (c.calms && variant.damping == StepRounding::Truncate) {
            EXPECT_GT(calmSteps, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CalmSpellTest,
    ::testing::Values(SpellCase{1, 1, 1}, SpellCase{1, 7, 2, false, false},
                      SpellCase{9, 1, 1, false, false}, SpellCase{8, 8, 3}, SpellCase{17, 9, 1},
                      SpellCase{17, 9, 2}, SpellCase{40, 23, 7}, SpellCase{64, 48, 0},
                      SpellCase{101, 37, 2}, SpellCase{17, 9, 1, true}, SpellCase{101, 37, 2, true},
                      SpellCase{300, 150, 2}, SpellCase{300, 150, 1, true},
                      SpellCase{4200, 6, 2, false, false}),
    [](const auto& test) {
        return std::to_string(test.param.w) + "x" + std::to_string(test.param.h) + "_threads" +
               std::to_string(test.param.threads) + (test.param.portable ? "_portable" : "");
    });

// What sends a frame down each of the step's paths: the fast lanes, the exact wide path for the
// whole frame (a divisor or factor the lanes cannot take), and rows where some blocks leave the
// lanes' range and the rest stay in them.
struct FrameKindCase {
    const char* name;
    RippleParams params;
    std::int32_t wildAmount;  // splashed on a small square each frame; 0 for none
};

const FrameKindCase kFrameKinds[] = {
    {"fast", {90, 5, 512, 1024, 40}, 0},
    {"fast_decay99", {99, 5, 512, 1024, 40}, 0},
    {"exact_decay100", {100, 5, 512, 1024, 40}, 0},
    {"exact_refract0", {90, 5, 512, 0, 40}, 0},
    {"exact_refract_negative", {90, 5, 512, -1024, 40}, 0},
    {"exact_disturb_wide", {90, 5, 1 << 21, 1 << 22, 40}, 0},
    {"mixed_rows", {90, 5, 512, 1024, 40}, 1 << 29},
};

struct ChangedPartsCase {
    FrameKindCase kind;
    int threads;
    bool portable;
};

class ChangedPartsTest : public ::testing::TestWithParam<ChangedPartsCase> {
  protected:
    void TearDown() override { RestoreStepSettings(); }
};

// A wide splash rings for a few frames, then frames of one kind follow and the water is put back:
// every pixel that differs from the frame before, as the plain reference computes every cell,
// lies in one of the parts the step names, so a display that redraws only those parts keeps no
// stale pixel.
TEST_P(ChangedPartsTest, EveryChangedPixelLiesInAChangedPart) {
    const ChangedPartsCase c = GetParam();
    SetStepThreads(c.threads);
    SetStepPortable(c.portable);
    SetStepSplitCells(1);
    constexpr int kW = 501, kH = 219;
    for (StepVariant variant : {kViewerStep, kLiteStep, kDemoStep}) {
        Water fast(kW, kH);
        Water ref(kW, kH);
        std::mt19937 rng(7);
        for (std::uint32_t i = 0; i < fast.bg.PixelCount(); ++i)
            fast.bg.Pixels()[i] = ref.bg.Pixels()[i] = static_cast<std::uint32_t>(rng());
        Splash(fast.field, 250, 109, 100, 512);
        ReferenceSplash(ref.field, 250, 109, 100, 512);
        for (int frame = 0; frame < 12; ++frame) {
            const bool kind = frame >= 4 && frame < 8;
            const RippleParams params = kind ? c.kind.params : kDefaultRippleParams;
            if (kind && c.kind.wildAmount != 0) {
                // Beyond the lanes' range a few blocks of some rows, inside it the rest.
                const int x = 150 + 60 * (frame - 4), y = 60 + 30 * (frame - 4);
                Splash(fast.field, x, y, 3, c.kind.wildAmount);
                ReferenceSplash(ref.field, x, y, 3, c.kind.wildAmount);
            }
            const PixelSnapshot before = ref.out;
            StepField(fast.field, params, variant);
            ReferenceStep(ref.field, params, variant);
            ASSERT_EQ(fast.field.Heights, ref.field.Heights)
                << VariantName(variant) << " frame " << frame;
            ASSERT_EQ(fast.out.words, ref.out.words) << VariantName(variant) << " frame " << frame;
            ASSERT_EQ(ChangedOutsideParts(fast.field, before, ref.out), 0)
                << VariantName(variant) << " frame " << frame;
        }
    }
}

std::vector<ChangedPartsCase> ChangedPartsCases() {
    std::vector<ChangedPartsCase> cases;
    for (const FrameKindCase& kind : kFrameKinds)
        for (int threads : {1, 2, 3, 7, 0})
            for (bool portable : {false, true}) cases.push_back({kind, threads, portable});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, ChangedPartsTest, ::testing::ValuesIn(ChangedPartsCases()),
                         [](const auto& test) {
                             return std::string(test.param.kind.name) + "_threads" +
                                    std::to_string(test.param.threads) +
                                    (test.param.portable ? "_portable" : "");
                         });

// A single drop on calm water: each step computes only the square its rings can have reached,
// and once they have died away, nothing at all.
TEST(DropCostTest, OneDropCostsTheSquareItsRingsReach) {
    Water water(400, 300);
    StepField(water.field, kDefaultRippleParams, kViewerStep);  // the first step draws it all
    EXPECT_EQ(water.field.Changed.right, 400);
    StepField(water.field, kDefaultRippleParams, kViewerStep);
    EXPECT_TRUE(water.field.Changed.Empty());

    constexpr int kX = 200, kY = 150, kRadius = 3;
    Splash(water.field, kX, kY, kRadius, 512);
    int step = 1;
    for (; step <= 400 && !water.Calm(); ++step) {
        StepField(water.field, kDefaultRippleParams, kViewerStep);
        const CellRect& c = water.field.Changed;
        const int reach = kRadius + step;
        ASSERT_FALSE(c.Empty()) << "step " << step;
        EXPECT_GE(c.left, kX - reach) << "step " << step;
        EXPECT_LE(c.right, kX + reach + 1) << "step " << step;
        EXPECT_GE(c.top, kY - reach) << "step " << step;
        EXPECT_LE(c.bottom, kY + reach + 1) << "step " << step;
    }
    ASSERT_TRUE(water.Calm()) << "still rippling after " << step << " steps";
    StepField(water.field, kDefaultRippleParams, kViewerStep);  // draws the last calm pixels
    StepField(water.field, kDefaultRippleParams, kViewerStep);
    EXPECT_TRUE(water.field.Changed.Empty());
}

}  // namespace
