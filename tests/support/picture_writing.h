// Picture files the Qt writers cannot make, for the tests and the benchmarks: JPEGs of every kind
// the decoder meets (gray, colour at any sampling, CMYK; sequential or progressive) with libjpeg,
// and PNGs of 16 bits a channel with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class JpegColours { Gray, Colour, Cmyk };

struct JpegKind {
    JpegColours colours = JpegColours::Colour;
    int hSampling = 2;  // of the first component, the others at one: 2 x 2 is 4:2:0
    int vSampling = 2;
    bool progressive = false;
    bool arithmetic = false;  // arithmetic coding in place of Huffman codes
};

// Writes pixels (0x00RRGGBB, rows top to bottom; gray takes green, CMYK the inverted colours
// with the key at 255) as a JPEG of that kind at quality 90. False when it could not be written.
bool WriteJpeg(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
               int height, const JpegKind& kind);
// Writes pixels (0x00RRGGBB) as an RGB PNG of 16 bits a channel, each 8-bit value v as v * 257.
bool WritePng16(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
                int height);
// A photo-like picture: smooth light with fine grain over it, so its file has a photo's size.
std::vector<std::uint32_t> PhotoPixels(int width, int height);
