// What a picture may be: the largest one shown, the largest file read, and which formats a
// build reads. The decoder program and the viewer's side of it both hold pictures to these.
#pragma once

#include <cstdint>

// The largest picture shown: 16384 x 16384, and at most 256 M pixels (1 GiB at four bytes a
// pixel). Photos of today's phones and cameras (48 to 64 M pixels) fit with room to spare;
// anything larger would cost the whole memory of a common desktop before it could be seen.
inline constexpr std::int64_t kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{256} * 1024 * 1024;
// Files beyond this are no pictures this program shows; they are not read into memory.
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{1} << 30;

// What a build reads: the main viewer the four formats, the compact build bitmaps only.
enum class PictureKinds { All, BitmapsOnly };
