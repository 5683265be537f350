// The GIF's palette, made before its frames are written: every frame of the clip is sampled
// first, so the palette fits the whole clip, and the frames are then rendered again and
// dithered to it. Nothing is kept of the sampled frames but their colour counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct ClipPalette;  // a finished palette

class PaletteSampler {
  public:
    // For frames of this size and rate; nullptr and the problem when it cannot be set up.
    static std::unique_ptr<PaletteSampler> Make(int width, int height, int fps,
                                                std::string& problem);
    ~PaletteSampler();
    PaletteSampler(const PaletteSampler&) = delete;
    PaletteSampler& operator=(const PaletteSampler&) = delete;

    // Counts the frame's colours: width x height pixels, rows stride pixels apart.
    bool AddFrame(const std::uint32_t* pixels, std::ptrdiff_t stride);
    // The palette of every frame added; nullptr and the problem when none could be made.
    std::shared_ptr<const ClipPalette> Finish(std::string& problem);

  private:
    struct Sampling;
    explicit PaletteSampler(std::unique_ptr<Sampling> sampling);
    std::unique_ptr<Sampling> sampling_;
};
