// Saving the frame: Ctrl+Shift+S writes what the display shows, the pixels Copy would put on
// the clipboard, as a PNG picture the user names in the save dialog.
#pragma once

#include <ctime>
#include <string>

#include "viewer/viewer_state.h"

// The filter text of the save dialog.
inline constexpr const char* kFrameFilterText = "PNG Pictures (*.png)";

// Takes the display's picture at once, then asks where to save it: the dialog starts in the
// user's pictures folder with a name of the local time proposed. The status bar's note names
// the file written, or says why none was.
void SaveDisplayFrame(ViewerState& state);

// "plashwell-20261225-130501.png" for that local time.
std::string FrameName(const std::tm& local);
