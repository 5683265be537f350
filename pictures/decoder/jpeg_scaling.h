// JPEGs too large to decode at their own size within their memory bound: libjpeg keeps every
// coefficient of a progressive (or other multi-scan) file until its last scan, two bytes for each
// sample of each component, beside the picture. Such a file is decoded at the largest of
// libjpeg's scales (eighths) at which both fit; the viewer fits pictures into its display anyway.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/picture_block.h"

// How a JPEG is decoded: at scale eighths / 8 (8: its own size) and what it holds beside the
// block, for the picture's own size.
struct JpegScale {
    int eighths = 8;
    std::int64_t coefficientBytes = 0;  // libjpeg's buffer of the whole picture, or 0
};

// The largest scale at which a multi-scan JPEG of width x height with that buffer of
// coefficients fits the bound of a file of fileBytes: the coefficients, the block at that scale
// and libjpeg's rows and tables within PictureMemoryBound. Where the coefficients are larger
// than the picture (4:4:4 and CMYK files), they take its place in the bound, so the picture
// still shows, within the bound's 64 MB; an eighth where nothing fits.
int JpegEighthsWithin(int width, int height, std::int64_t coefficientBytes, std::int64_t fileBytes);

// False when the file claims more blocks than its data can code: libjpeg fills what is missing
// with grey and holds the whole picture (a few hundred bytes can claim 16384 x 16384). Files in
// arithmetic coding, which can code a block in a small fraction of a bit, must hold a byte of
// coded data for every 64 blocks, and walk each block in 16 scans at most on the average (each
// scan costs a pass over all the blocks of its components). Files libjpeg cannot read the header
// of (the reader refuses them) pass.
bool JpegDataHoldsItsBlocks(std::span<const char> file);

// The scale a JPEG file is decoded at: its own size unless it is a multi-scan file that would
// pass its bound there. A file libjpeg cannot read the header of is left at its own size, for
// the reader to refuse.
JpegScale JpegScaleOf(std::span<const char> file);

// Decodes the JPEG at the scale, with libjpeg's settings Qt's reader uses, into the block asked
// for at the scaled size (rounded up, as libjpeg scales).
DecodedPicture DecodeScaledJpeg(std::span<const char> file, const JpegScale& scale,
                                const CanvasBlockSource& block);
