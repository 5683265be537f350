// The viewer's water on the whole screen: in a screensaver's window (or the root window), and
// as the desktop's background. The same state and tick as the viewer's window, without its
// controls, the settings read and never written.
#pragma once

#include "viewer/viewer_state.h"

// Shows the water where the place says, with the state's Water and Steps requests, until the
// window it fills goes, SIGTERM, or (the desktop's background) another wallpaper takes over.
// Returns the exit code: 0, or 1 with its one line on standard error when there is nowhere to
// show it.
int WholeScreenEntry(const ViewerBuild& build, const ViewerPlace& place);
// Ends the wallpaper running on this display, if any; 0, or 1 with its line on standard error
// where the session has no desktop background to draw.
int StopWallpaper();
