// Turning the picture file into the image bitmap, with a drawn stand-in when there is none,
// and the gray conversion of the loaded picture.
#pragma once

#include <string>

#include "viewer/viewer_state.h"

// True when the name can be an existing file: not empty, no "?" or "*", not ending with ":",
// and it names a file rather than a folder.
bool NamesExistingFile(const std::string& fileName);
// The text after the last "\" or "/" of the name (empty for an empty or overlong name).
std::string NamePart(const std::string& fileName);

// Decodes FileName into the image bitmap as the build reads pictures, gray when asked; false,
// with nothing changed, when the file is missing or cannot be decoded (then, for a file that is
// there, the reason in problem).
bool DecodeBgImage(ViewerState& state, std::string* problem = nullptr);
// The picture of FileName, or for a file that cannot be shown the build's stand-in.
void LoadBgImage(ViewerState& state);
// Turns the image bitmap gray in place and leaves the display control current.
void CreateGrayScale(ViewerState& state);
