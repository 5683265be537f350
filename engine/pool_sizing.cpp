// Sizing by the ticks themselves: the frame's passes are bound by memory, so past the number of
// threads that fill its bandwidth (which differs from machine to machine) more threads add
// processor time, not speed. Time and processor time are compared per cell handed to the pool,
// so water that grows busier or calmer between two sizes does not pass for a size's effect.
#include "engine/pool_sizing.h"

#include <algorithm>

namespace {

// A tick is comfortable while it takes at most this share of its interval.
constexpr double kComfortableShare = 1.0 / 256;
// A thread fewer makes a tick at most n / (n - 1) times as long; it is let go when even that
// stays below this share of the comfortable time.
constexpr double kMarginShare = 0.8;
// A thread added must make a cell at least this much faster to be kept...
constexpr double kWorthwhileGain = 1.10;
// ...and a cell may cost at most this many times the processor time it does on one thread.
constexpr double kMostCpu = 1.25;
// The knee found holds while the mean tick stays within this factor of the tick it was found
// at. A size of more than one thread is held to one thread's processor time as measured at most
// this many windows ago; then the pool looks again from one thread, so that neither a judgement
// made on noisy ticks nor one thread's time for other water holds for ever.
constexpr double kSameWork = 2.0;
constexpr int kFreshWindows = 32;
// Ticks summed at a size before it is judged.
constexpr int kSamples = 8;

}  // namespace

PoolSizing::PoolSizing(int most) : most_(std::clamp(most, 1, kLimit)), knee_(most_) {}

bool PoolSizing::NeedsCost(double tickSeconds, double intervalSeconds) const {
    return threads_ > 1 || window_.ticks > 0 ||
           tickSeconds > std::max(intervalSeconds, 0.0) * kComfortableShare;
}

int PoolSizing::Report(double tickSeconds, double intervalSeconds, double cpuSeconds,
                       double cells) {
    if (!NeedsCost(tickSeconds, intervalSeconds)) {
        knee_ = most_;  // one thread at ease: whatever was found was for other work
        return threads_;
    }
    if (cpuSeconds < 0) return threads_;  // the clock's first look: nothing to sum yet
    window_.seconds += tickSeconds;
    window_.cpuSeconds += cpuSeconds;
    window_.cells += cells;
    if (++window_.ticks < kSamples) return threads_;
    const int next = Judge(intervalSeconds);
    judgedAt_ = threads_;
    threads_ = next;
    window_ = {};
    return threads_;
}

int PoolSizing::Judge(double intervalSeconds) {
    const int n = threads_;
    const double tick = window_.seconds / window_.ticks;
    const double comfortable = std::max(intervalSeconds, 0.0) * kComfortableShare;
    if (window_.cells <= 0) return 1;  // no work of the pool's: threads cannot shorten the tick
    const double perCell = window_.seconds / window_.cells;
    const double cpuPerCell = window_.cpuSeconds / window_.cells;
    secondsPerCell_[n] = perCell;
    cpuPerCell_[n] = cpuPerCell;
    const bool workChanged =
        knee_ < most_ && (tick > kneeTick_ * kSameWork || tick * kSameWork < kneeTick_);
    if (workChanged || ++age_ > kFreshWindows) {
        knee_ = most_;
        age_ = 0;
        if (n > 1) return 1;
    }
    // The work fell: a thread fewer is still comfortable.
    if (n > 1 && tick * n / (n - 1) < comfortable * kMarginShare) return n - 1;
    const bool tooDear = n > 1 && cpuPerCell > cpuPerCell_[1] * kMostCpu;
    const bool paid = judgedAt_ != n - 1 || secondsPerCell_[n - 1] >= perCell * kWorthwhileGain;
    if (n > 1 && (tooDear || !paid)) {
        knee_ = n - 1;
        kneeTick_ = tick;
        return n - 1;
    }
    if (tick > comfortable && n < std::min(knee_, most_)) return n + 1;
    return n;
}
