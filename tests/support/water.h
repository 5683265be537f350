// A small field of water for the engine's tests: the field over its two snapshots, and what the
// tests read of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/ripple_field.h"

// A field of w x h cells over a background whose pixel i holds i, so that every output pixel
// names the position it sampled.
struct Water {
    PixelSnapshot bg;
    PixelSnapshot out;
    RippleField field;

    Water(int w, int h) {
        bg = PixelSnapshot::Make(w, h);
        out = PixelSnapshot::Make(w, h);
        for (std::size_t i = 0; i < bg.PixelCount(); ++i)
            bg.Pixels()[i] = static_cast<std::uint32_t>(i);
        field.DisplayW = w;
        field.DisplayH = h;
        ResetField(field, bg, out);
    }
    int W() const { return field.DisplayW; }
    int H() const { return field.DisplayH; }
    // Newest generation, as readers outside the engine see it between frames.
    std::int32_t Newest(int x, int y) const {
        return field.Heights[field.PrevOff + std::ptrdiff_t{y} * W() + x];
    }
    std::int32_t Pending(int x, int y) const {
        return field.Heights[field.CurOff + std::ptrdiff_t{y} * W() + x];
    }
    // Pixels follow the two header words of a snapshot.
    std::uint32_t Out(int x, int y) const { return out.words[2 + std::size_t(y) * W() + x]; }
    std::uint32_t Bg(std::int64_t x, std::int64_t y) const {
        return bg.words[2 + std::size_t(y) * W() + std::size_t(x)];
    }
    void Step(const RippleParams& params, StepVariant variant = kViewerStep) {
        StepField(field, params, variant);
    }
    int NonZeroNewest() const {
        int n = 0;
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x) n += Newest(x, y) != 0;
        return n;
    }
    bool Calm() const {
        return std::all_of(field.Heights.begin(), field.Heights.end(),
                           [](std::int32_t v) { return v == 0; });
    }
    bool GuardRowsZero() const {
        const std::ptrdiff_t w = W();
        const std::ptrdiff_t h = H();
        for (std::ptrdiff_t start : {std::ptrdiff_t{0}, (h + 1) * w, (h + 2) * w, (2 * h + 3) * w})
            for (std::ptrdiff_t i = 0; i < w; ++i)
                if (field.Heights[start + i] != 0) return false;
        return true;
    }
};

inline const char* VariantName(StepVariant v) {
    if (v.sum32) return "demo";
    return v.damping == StepRounding::Truncate ? "viewer" : "lite";
}

// Puts back the step's settings that tests change.
inline void RestoreStepSettings() {
    SetStepThreads(0);
    SetStepSplitCells(0);
    SetStepPortable(false);
    SetStepSkipsCalm(true);
}
