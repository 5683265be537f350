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

// The message the main dialog gets once the picture LoadBgImage asked for is decoded, or could
// not be.
inline constexpr std::uint32_t kPictureArrived = WM_APP + 1;

// Decodes FileName into the image bitmap as the build reads pictures, gray when asked, and
// waits for it (recordings, which have no frames to show meanwhile); false, with nothing
// changed, when the file is missing or cannot be decoded (then, for a file that is there, the
// reason in problem).
bool DecodeBgImage(ViewerState& state, std::string* problem = nullptr);
// The picture of FileName, or for a file that cannot be shown the build's stand-in. A file that
// is there is decoded while the water goes on over the picture shown (at start, the main
// build's stand-in): true, and TakeBgImage takes the picture when kPictureArrived comes, the
// layout to follow. False when it was done at once (a missing file). Either way the caller's
// layout comes when the picture is there. Either supersedes a picture still decoding.
bool LoadBgImage(ViewerState& state);
// kPictureArrived: the picture LoadBgImage asked for, or for a file that cannot be shown the
// build's stand-in, as a load done at once leaves it; the layout (ResizeWindow) follows. False
// when there was none to take (overtaken by a newer load). decoded, when given, tells whether
// the file's picture came.
bool TakeBgImage(ViewerState& state, bool* decoded = nullptr);
// Stops a picture still decoding (the window closes).
void StopBgImage();
// Turns the image bitmap gray in place and leaves the display control current.
void CreateGrayScale(ViewerState& state);
