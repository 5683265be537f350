// Rounding frame times onto the container's clock and thinning them to its shortest frame.
#include "media/frame_times.h"

#include <algorithm>

FrameTimes::FrameTimes(const ClipFormat& format, int rate)
    : rate_(std::max(rate, 1)),
      clockRate_(format.clockRate > 0 ? format.clockRate : std::max(rate, 1)),
      shortest_(std::max(format.shortestFrame, 1)) {}

std::int64_t FrameTimes::OnClock(std::int64_t time) const {
    if (clockRate_ == rate_) return time;
    // Rounded half up, exact in integers for any clip length the recorder allows.
    return (2 * time * clockRate_ + rate_) / (2 * std::int64_t{rate_});
}

bool FrameTimes::Take(std::int64_t time) {
    // The first frame shows from the clip's start, however late it came.
    const std::int64_t at = last_ < 0 ? 0 : OnClock(time);
    if (last_ >= 0 && at - last_ < shortest_) {
        ++leftOut_;
        return false;
    }
    last_ = at;
    return true;
}

int FrameTimes::MostPerSecond(const ClipFormat& format) {
    return format.clockRate > 0 ? format.clockRate / std::max(format.shortestFrame, 1) : 0;
}
