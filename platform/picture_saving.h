// Writing a picture file: what the display shows, saved as a PNG another program opens.
#pragma once

#include <string>

#include "engine/pixel_snapshot.h"

// Writes the snapshot's pixels, opaque, as a PNG file at path (UTF-8), replacing one that is
// there only once the whole new file is written. False, with the reason in problem, when
// there is nothing to write or the file cannot be written.
bool SavePngPicture(const PixelSnapshot& snapshot, const std::string& path, std::string& problem);
