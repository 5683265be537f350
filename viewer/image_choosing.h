// Choosing pictures: the open-file dialog, the next picture of the folder, and copying the
// display to the clipboard.
#pragma once

#include "viewer/viewer_state.h"

// Asks for a picture with the open-file dialog and keeps its name in FileName when chosen.
void SelectAndLoad(ViewerState& state);
// Names the picture after the current one in its folder (or in images/) in FileName.
void ViewNext(ViewerState& state);
// Puts the display's current picture on the clipboard.
void CopyDisplayToClipboard(ViewerState& state);
