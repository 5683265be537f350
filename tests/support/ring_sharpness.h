// How sharp a single drop's ring is drawn at ratio 2: the device render and the pixel-doubled
// logical frame, each against the ring drawn by the ordinary render rule on a canvas of twice
// the side whose heights are the same field's, interpolated at every device pixel's centre. The
// three share one field stepped at its logical size, so the water is the same and only the
// drawing differs. Compared after a blur of one device pixel, as PSNR in dB.
#pragma once

#include <cstdint>

// How the heights of the field are carried to the device pixels' centres for the ideal ring.
enum class RingHeights : std::uint8_t {
    Bilinear,    // as the device render interpolates its offsets
    CatmullRom,  // a smoother curve through the cells, not the render's own
};

struct RingSharpness {
    double deviceDb = 0;   // the device render against the ideal ring
    double doubledDb = 0;  // the logical frame, each pixel drawn 2 x 2, against it
};

// A field of w x h cells, one drop in its middle, stepped steps times; compared over the device
// pixels within the ring (cells of non-zero height and their neighbours).
RingSharpness MeasureRingSharpness(int w, int h, int steps, RingHeights heights);
