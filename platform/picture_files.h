// Picture files: decoding BMP, JPEG, PNG, GIF (first frame) and whatever else the installed
// readers take into memory bitmaps, and writing a bitmap to a picture file.
#pragma once

#include <string>

#include "platform/surface.h"

// A new bitmap of the picture's own size holding the picture, transparent parts over black;
// nullptr when the file cannot be decoded, is empty, or is too large to hold in memory.
// The path is UTF-8. Why it gave none goes into `problem`, when given: a few words for the
// user ("not a picture", "Permission denied").
BitmapHandle LoadPictureFile(const std::string& path, std::string* problem = nullptr);
// Writes the bitmap's pixels as a picture file whose format follows the file name's
// extension (bmp, png, jpg, ...). False when nothing could be written.
bool SavePictureFile(BitmapHandle bitmap, const std::string& path);
