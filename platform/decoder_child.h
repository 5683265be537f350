// Decoding a picture in the decoder program: started for one picture with the opened file and
// an empty canvas block, watched until it ends or its time is up, and always reaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/picture_decoding.h"

// The canvas block the decoder filled, mapped copy-on-write into this process.
struct DecodedBlock {
    std::uint32_t* pixels = nullptr;  // nullptr: no picture
    std::size_t bytes = 0;            // the mapping's length, for munmap
    int width = 0;
    int height = 0;
};

// Decodes the file at the path (bytes, as the file system names it) in a decoder. A file that
// is no picture gives an empty block; a decoder that crashes, is stopped by its sandbox, runs
// out of its limits or of time gives one too, and one line on standard error saying why.
DecodedBlock DecodeInChild(const std::string& path, PictureKinds kinds);
// The decoder program used from now on instead of the one beside the program (tests).
void UseDecoderProgram(const std::string& program);
// The decoder beside the program in the build, or in <prefix>/libexec/plashwell installed.
std::string DecoderProgram();
// The time a decoder gets for a picture of that many pixels.
int DecoderMilliseconds(std::int64_t pixels);
