// A viewer state with a display and a field but no windows: for drawing the data map without
// running the viewer.
#pragma once

#include "viewer/viewer_state.h"

// A display of w x h over output pixels of distinct colours (the same for a seed), with a flat
// field laid over them.
void SetUpDisplay(ViewerState& state, int w, int h, unsigned seed);
