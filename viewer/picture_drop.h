// A picture file dropped on the main window, taken as New takes a chosen file.
#pragma once

#include "platform/messages.h"
#include "viewer/viewer_state.h"

// WM_DROPFILES: the first dropped file becomes `FileName`, the status bar shows its name, and
// the picture is loaded and laid out.
void DropPictures(ViewerState& state, WParam drop);
