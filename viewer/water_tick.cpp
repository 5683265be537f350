// The water's tick and the rain drops with their one generator.
#include "viewer/water_tick.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "media/clip_formats.h"

namespace {

std::mt19937& RainGenerator() {
    static std::mt19937 generator;
    return generator;
}

int RandomBetween(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(RainGenerator());
}

}  // namespace

void AdvanceWater(ViewerState& state) {
    ++state.RainCounter;
    if (state.RainOn != 0 && state.Water.rainRate > 0) {
        // So many drops a second, whatever the Interval: the ones due since the last tick.
        state.RainOwed += state.Water.rainRate * std::max(state.Params.Interval, 1) / 1000.0;
        for (; state.RainOwed >= 1; state.RainOwed -= 1) RainDrop(state);
    } else if (state.RainOn != 0 && state.RainCounter % 3 == 0) {
        RainDrop(state);
    }
    if (state.Water.stir) StirByItself(state);
    StepField(state.Field, state.Params, state.build->step);
}

void StirByItself(ViewerState& state) {
    constexpr int kWanderers = 3;
    constexpr double kStride = 6;  // display pixels a tick
    constexpr double kPi = 3.14159265358979323846;
    if (state.DisplayW <= 0 || state.DisplayH <= 0) return;
    if (state.Wanderers.size() != kWanderers) {
        state.Wanderers.clear();
        for (int i = 0; i < kWanderers; ++i) {
            state.Wanderers.push_back({static_cast<double>(RandomBetween(0, state.DisplayW)),
                                       static_cast<double>(RandomBetween(0, state.DisplayH)),
                                       RandomBetween(0, 359) * kPi / 180});
        }
    }
    for (Wanderer& w : state.Wanderers) {
        // A gentle turn each tick, and back from the edges.
        w.heading += RandomBetween(-10, 10) * kPi / 180;
        w.x += kStride * std::cos(w.heading);
        w.y += kStride * std::sin(w.heading);
        if (w.x < 0 || w.x >= state.DisplayW) w.heading = kPi - w.heading;
        if (w.y < 0 || w.y >= state.DisplayH) w.heading = -w.heading;
        w.x = std::clamp(w.x, 0.0, state.DisplayW - 1.0);
        w.y = std::clamp(w.y, 0.0, state.DisplayH - 1.0);
        Splash(state.Field, static_cast<int>(w.x), static_cast<int>(w.y), state.Params.RipRad,
               state.Params.Disturb);
    }
}

void RainDrop(ViewerState& state) {
    const int amount = RandomBetween(50, 500);
    const int radius = RandomBetween(1, 3);
    // Field coordinates, rows shifted up by 20. The display's place in the window is no part
    // of them: counted in, a display centred in a wider window got no drops at all.
    const int y = RandomBetween(0, state.DisplayH) - 20;
    const int x = RandomBetween(0, state.DisplayW);
    Splash(state.Field, x, y, radius, amount);
}

void SeedRain(std::uint32_t seed) {
    RainGenerator().seed(seed);
}

int TickRate(const RippleParams& params) {
    const int interval = std::max(params.Interval, 1);
    return std::clamp(static_cast<int>(std::lround(1000.0 / interval)), 1, kMaxClipFps);
}

std::uint32_t DefaultRainSeed() {
    return std::mt19937::default_seed;
}
