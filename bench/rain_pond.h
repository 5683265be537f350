// The rained-on water the step benchmarks time: a field at one of three display sizes, built up
// by rain before timing starts, and the rain that keeps it busy.
#pragma once

#include <cstdint>

#include "engine/ripple_field.h"

struct Size {
    int w, h;
};
inline constexpr Size kSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

// A cheap generator, so drawing the rain costs next to nothing beside the step.
struct Lcg {
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::int32_t Below(std::int32_t n) {
        return static_cast<std::int32_t>(Next() % std::uint32_t(n));
    }
};

// Busy: steady rain of one viewer-sized drop per 64K cells a frame (about a hundred times the
// viewer's own rain); storm: one heavy drop per 4K cells, so the whole surface is rough and
// nearly every background read lands far from its cell.
inline constexpr std::int64_t kBusy = 65536;
inline constexpr std::int64_t kStormCells = 4096;
inline constexpr std::int64_t kCalm = 0;

struct Pond {
    PixelSnapshot bg;
    PixelSnapshot out;
    RippleField field;
    Lcg rng;
    std::int64_t cellsPerDrop;  // 0: calm

    Pond(Size size, std::int64_t perDrop) : cellsPerDrop(perDrop) {
        bg = PixelSnapshot::Make(size.w, size.h);
        out = PixelSnapshot::Make(size.w, size.h);
        for (std::size_t i = 0; i < bg.PixelCount(); ++i) bg.Pixels()[i] = rng.Next() & 0xffffff;
        field.DisplayW = size.w;
        field.DisplayH = size.h;
        ResetField(field, bg, out);
        // Let the rain build a field of overlapping rings before timing starts.
        if (cellsPerDrop != 0)
            for (int frame = 0; frame < 60; ++frame) {
                Rain();
                StepField(field, kDefaultRippleParams, kViewerStep);
            }
    }
    std::int64_t Cells() const { return std::int64_t{field.DisplayW} * field.DisplayH; }
    // The viewer's rain drop heights, 50 to 500; a storm throws heavier ones.
    std::int32_t Drop() {
        return cellsPerDrop == kStormCells ? 256 + rng.Below(1793) : 50 + rng.Below(451);
    }
    // Rain: every frame one drop per cellsPerDrop cells.
    void Rain() {
        if (cellsPerDrop == 0) return;
        for (std::int64_t n = Cells() / cellsPerDrop + 1; n > 0; --n)
            Splash(field, rng.Below(field.DisplayW), rng.Below(field.DisplayH), 1 + rng.Below(3),
                   Drop());
    }
};
