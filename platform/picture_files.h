// Picture files: decoding BMP, JPEG, PNG and GIF (first frame) into memory bitmaps in the
// sandboxed decoder program, and writing a bitmap to a picture file.
#pragma once

#include <string>

#include "pictures/decoder_child.h"
#include "pictures/picture_bounds.h"
#include "platform/surface.h"

// A new bitmap holding the picture at its own size (or smaller, see PictureFileSize), transparent
// parts over black; nullptr when the file cannot be decoded, is empty, or is too large to hold in
// memory. The path is bytes, as the file system names the file. Decoded in the decoder program: one
// that crashes, breaks its sandbox or runs too long gives nullptr too. Why it gave none goes into
// `problem`, when given: a few words for the user ("not a picture", "Permission denied", "its
// decoder crashed (Segmentation fault)").
BitmapHandle LoadPictureFile(const std::string& path, std::string* problem = nullptr);
// A new bitmap over the pixels of a filled block, which it lets go of (ReleaseDecodedBlock)
// with the bitmap.
BitmapHandle BitmapFromBlock(const DecodedBlock& block);
// The size of the picture in the file the bitmap was loaded from: larger than the bitmap when a
// picture too large to decode at its own size within its memory bound was decoded smaller (a
// progressive JPEG of many mega-pixels), the bitmap's own size otherwise.
CanvasSize PictureFileSize(BitmapHandle bitmap);
// The same decoding in this process, for the fuzz targets and the benchmarks.
BitmapHandle LoadPictureFileHere(const std::string& path, PictureKinds kinds);
// Writes the bitmap's pixels as a picture file whose format follows the file name's
// extension (bmp, png, jpg, ...). False when nothing could be written.
bool SavePictureFile(BitmapHandle bitmap, const std::string& path);
