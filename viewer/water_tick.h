// One tick of the water, shared by the viewer's timer and the windowless recorder: the tick is
// counted, rain falls when due, and the field steps with its render into OutSnapshot.
#pragma once

#include <cstdint>

#include "viewer/viewer_state.h"

void AdvanceWater(ViewerState& state);
// The splashes of --stir, each a step further along its wandering path.
void StirByItself(ViewerState& state);
// One random drop somewhere over the display.
void RainDrop(ViewerState& state);
// Starts the rain's generator afresh from the seed; the viewer never seeds it, so every run
// sees the same drops as if seeded with the generator's default.
void SeedRain(std::uint32_t seed);
// Ticks a second at the parameters' Interval, rounded, 1 to 120: a clip's frame rate.
int TickRate(const RippleParams& params);
// The seed the viewer's rain starts from.
std::uint32_t DefaultRainSeed();
