// Decoding the bytes of a picture file (BMP, JPEG, PNG, GIF's first frame) into a canvas block:
// the one routine the decoder program, the fuzz targets and the benchmarks share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "pictures/picture_block.h"
#include "pictures/picture_bounds.h"

// A picture file's bytes, read whole.
struct PictureBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::span<const char> View() const { return {data.get(), size}; }
};

// Reads the opened file, which must be a regular, non-empty file within kMaxPictureFileBytes;
// false otherwise or when reading fails. Never waits on a pipe or a device.
bool ReadPictureBytes(int fd, PictureBytes& bytes);

// Bytes a decode may use beyond the file and the canvas block, for a picture of that size.
std::int64_t DecodeWorkBytes(int width, int height);

// Decodes the first picture of the file into the block: every pixel 0xFFRRGGBB, transparent
// parts over black. The format is told by the content; only BMP, JPEG, PNG and GIF (bitmaps
// only, for BitmapsOnly) are read, by their own readers. The size is checked against the bounds
// and against what the file can hold before the block is asked for. Runs on the calling thread
// alone. Gives no picture, and why, for a file that is no such picture, is cut off, or does
// not fit.
DecodedPicture DecodePicture(std::span<const char> file, PictureKinds kinds,
                             const CanvasBlockSource& block);
