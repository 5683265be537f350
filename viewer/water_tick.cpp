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
    if (state.RainOn != 0 && state.RainCounter % 3 == 0) RainDrop(state);
    StepField(state.Field, state.Params, state.build->step);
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
