// The data map: a second window that shows a region of the display magnified.
#pragma once

#include "viewer/viewer_state.h"

// Creates and shows the map window beside the main window.
void DisplayMap(ViewerState& state);
