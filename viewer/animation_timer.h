// The frame timer, which sleeps while nothing it would do can change what is shown: still water,
// no rain, nothing recording. Every event that can change the picture wakes it again, and the
// first frame then comes within one Interval. A sleeping viewer wakes its processor for nothing.
#pragma once

#include "viewer/viewer_state.h"

// Starts the frame timer at the parameters' Interval, or restarts it at a new one.
void StartAnimation(ViewerState& state);
void StopAnimation(ViewerState& state);
// Starts the timer again if it sleeps; anything that may change the display calls it.
void WakeAnimation(ViewerState& state);
// After a tick: stops the timer when the next tick could change nothing on the screen.
void RestAnimationWhenIdle(ViewerState& state);
// Whether a tick now could change nothing: locked, unseen (a covered wallpaper), or still water
// that needs no fresh drawing, no rain, no recording, and the map's outline as the map wants it.
bool NothingCanChange(const ViewerState& state);
