// Writing one clip: frames of 0x00RRGGBB pixels in, a finished file (or numbered files) out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "media/clip_formats.h"

struct ClipPalette;

struct ClipSetup {
    std::string path;  // UTF-8; a numbered format's name holds its %d pattern
    const ClipFormat* format = nullptr;
    int width = 0;
    int height = 0;
    int fps = 25;
    // A palette format's colours, made from the clip's frames beforehand; without one the
    // frames wait in memory until the clip ends and its palette can be made.
    std::shared_ptr<const ClipPalette> palette;
};

class ClipWriter {
  public:
    // Opens the file and readies the encoder; nullptr and a one-line problem when it cannot.
    // Nothing is left on disk when it fails.
    static std::unique_ptr<ClipWriter> Open(const ClipSetup& setup, std::string& problem);
    // Removes what was written unless Finish succeeded.
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    // Encodes the next frame: width x height pixels, rows stride pixels apart, top row first.
    bool AddFrame(const std::uint32_t* pixels, std::ptrdiff_t stride);
    // Flushes the encoder and closes the container: the clip plays with every frame added.
    // False, with the problem, when that fails; the file is then removed.
    bool Finish(std::string& problem);
    int FramesAdded() const;

  private:
    struct Encoding;
    explicit ClipWriter(std::unique_ptr<Encoding> encoding);
    std::unique_ptr<Encoding> encoding_;
};
