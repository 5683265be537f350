// The main viewer's dialog: start-up, the animation tick with rain, resizing and shut-down.
#pragma once

#include <cstdint>

#include "viewer/viewer_state.h"
#include "viewer/water_tick.h"

// Builds the main dialog for the given build, runs it modally and returns 0 once it is gone.
int MainEntry(const ViewerBuild& build);
std::intptr_t DlgProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// One animation tick, as the timer runs it: the water's tick, then the frame shown.
void AnimationTick(ViewerState& state);
// What the last step may have changed of the rendered frame written to the display and shown;
// while the data map is open, with its outline moved to the map's place.
void ShowFrame(ViewerState& state);
// " Cycle: 0.012s" for a tick of the given counts at the given frequency.
std::string CycleText(std::int64_t counts, std::int64_t frequency);
