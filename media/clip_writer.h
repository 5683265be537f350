// Writing one clip: frames of 0x00RRGGBB pixels in, a finished file (or numbered files) out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "media/clip_file.h"
#include "media/clip_formats.h"

struct ClipPalette;

struct ClipSetup {
    std::string path;  // UTF-8; a numbered format's name holds its %d pattern
    const ClipFormat* format = nullptr;
    int width = 0;
    int height = 0;
    int fps = 25;  // the frames a second meant, for the encoder's rate and a last frame's length
    int rate = 0;  // ticks a second of the frames' times; 0: fps, frame n at n / fps
    ClipPlacement placement = ClipPlacement::NewName;
    // A palette format's colours, made beforehand; without one the frames wait in memory
    // until the clip ends and its palette can be made.
    std::shared_ptr<const ClipPalette> palette;
};

class ClipWriter {
  public:
    // Checks the size, readies the clip's file and the encoder; nullptr and a one-line problem
    // when it cannot. Nothing is left on disk when it fails, and the file of the clip's name
    // is untouched until Finish.
    static std::unique_ptr<ClipWriter> Open(const ClipSetup& setup, std::string& problem);
    // Removes what was written unless Finish succeeded.
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    // The frames' times as the setup gives them, and the container's clock they go onto.
    const ClipFormat& Format() const;
    int Rate() const;
    // Encodes the next frame at time pts on the clock (FrameTimes' ClockRate(), later than the
    // frame before): width x height pixels, rows stride pixels apart, top row first. False,
    // with Problem() telling why, when the encoder or the file fails.
    bool AddFrame(const std::uint32_t* pixels, std::ptrdiff_t stride, std::int64_t pts);
    // Flushes the encoder, closes the container, the last frame lasting until end on the clock
    // where the container keeps it, and gives the clip its name: it plays with every frame
    // added. False, with the problem, when that fails; what was written is then removed.
    bool Finish(std::int64_t end, std::string& problem);
    int FramesAdded() const;
    // Why the last AddFrame failed.
    const std::string& Problem() const;
    // The name the finished clip was given (a sequence: its pattern).
    const std::string& Path() const;

  private:
    struct Encoding;
    explicit ClipWriter(std::unique_ptr<Encoding> encoding);
    std::unique_ptr<Encoding> encoding_;
};
