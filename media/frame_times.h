// The frames' times on a clip's clock. A container that counts time coarsely (a GIF's
// hundredths, none shorter than two) takes the frames that land on its clock and leaves out
// those that would fall within its shortest frame after the one before, which then lasts until
// the next: the clip keeps its length, at the most frames a second the format shows.
#pragma once

#include <cstdint>

#include "media/clip_formats.h"

class FrameTimes {
  public:
    // Frames timed in 1/rate seconds.
    FrameTimes(const ClipFormat& format, int rate);

    // The clock's ticks a second: the format's own, else the frames'.
    int ClockRate() const { return clockRate_; }
    // The time on the clock, to the nearest tick.
    std::int64_t OnClock(std::int64_t time) const;
    // True when the frame at this time (never before the last one's) goes into the clip;
    // false, and counted, when it is left out. The first frame taken is put at the start.
    bool Take(std::int64_t time);
    // The last frame taken, on the clock; -1 before any.
    std::int64_t LastTaken() const { return last_; }
    int LeftOut() const { return leftOut_; }

    // The most frames a second the format shows; 0 when only the frames' own rate bounds it.
    static int MostPerSecond(const ClipFormat& format);

  private:
    int rate_;
    int clockRate_;
    int shortest_;
    std::int64_t last_ = -1;
    int leftOut_ = 0;
};
