// Decoding a picture in the decoder program: a decoder started ahead (or now) is handed the
// opened file and a canvas block, watched until it ends or its time is up, and always reaped. The
// block of the last picture let go is kept, its pages allocated and mapped, for the next picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_block.h"
#include "pictures/picture_bounds.h"

// The canvas block the decoder filled, mapped read only into this process once the decoder
// was reaped: no other process holds it any more.
struct DecodedBlock {
    const std::uint32_t* pixels = nullptr;  // nullptr: no picture
    std::size_t bytes = 0;                  // the mapping's length
    int width = 0;
    int height = 0;
    int block = -1;  // the memfd
    // The file's picture: larger than the block when it was decoded smaller to keep within its
    // memory bound.
    int pictureWidth = 0;
    int pictureHeight = 0;
};

// Decodes the file at the path (bytes, as the file system names it) in a decoder. A file that
// is no picture gives an empty block, and so does a decoder that crashes, is stopped by its
// sandbox, or runs out of its limits or of time; `problem` says why in a few words. Once the
// descriptor `stop` turns readable, the decoder is stopped and its block kept for the next one.
DecodedBlock DecodeInChild(const std::string& path, PictureKinds kinds, std::string& problem,
                           int stop = -1);
// Where the time of the last decode that gave a picture went, in nanoseconds (benchmarks).
struct DecoderSteps {
    // Done ahead, while the decoder waited for a picture (unless it had to be started for it):
    std::int64_t spawn = 0;    // posix_spawn itself
    std::int64_t start = 0;    // from there to the decoder's main: loading its libraries
    std::int64_t readers = 0;  // loading Qt's image readers
    std::int64_t sandbox = 0;  // limits and the system call filter
    // The load itself:
    std::int64_t handover = 0;  // from handing the files over until the decoder had them
    std::int64_t next = 0;      // starting the next picture's decoder
    std::int64_t read = 0;      // reading the file
    std::int64_t block = 0;     // reading the header, sizing and mapping the block
    std::int64_t decode = 0;    // decoding into the block
    std::int64_t exit = 0;      // from there until the decoder was reaped
    std::int64_t map = 0;       // mapping the block here (nothing when the kept mapping fits)
    // Meanwhile, here: allocating and mapping a block's new pages, from the header's size on.
    std::int64_t pages = 0;
};
const DecoderSteps& LastDecoderSteps();

// Lets go of a decoded picture: its block is kept for the next decode (and the one kept
// before it closed), so the next picture of a size up to it finds its pages allocated.
void ReleaseDecodedBlock(const DecodedBlock& decoded);
// Closes the block kept for the next decode, giving its memory back.
void DropSpareBlock();

// Starts the decoder for the next picture of those kinds, so that it has put its sandbox in
// place by the time the picture is asked for.
void StartDecoderAhead(PictureKinds kinds);

// The decoder program used from now on instead of the one beside the program (tests).
void UseDecoderProgram(const std::string& program);
// Where the decoder is looked for, in order: the one chosen for the tests, or beside the
// program (the build), then <prefix>/libexec/plashwell (installed).
std::vector<std::string> DecoderPlaces();
// The first of those places that holds a file; empty when none does.
std::string DecoderProgram();
// The time a decoder gets for a picture of that many pixels.
int DecoderMilliseconds(std::int64_t pixels);
