// Sizing by the ticks themselves: the frame's passes are bound by memory, so past the number of
// threads that fill its bandwidth (which differs from machine to machine) more threads add CPU
// time, not speed. Each thread added is kept only while it shortens the tick enough.
#include "engine/pool_sizing.h"

#include <algorithm>

namespace {

// A tick is comfortable while it takes at most this share of its interval.
constexpr double kComfortableShare = 0.125;
// A thread fewer makes a tick at most n / (n - 1) times as long; it is let go when even that
// stays below this share of the comfortable time.
constexpr double kMarginShare = 0.8;
// A thread added must make the tick at least this much faster to be kept.
constexpr double kWorthwhileGain = 1.10;
// Ticks averaged at a size before it is judged.
constexpr int kSamples = 8;
constexpr double kSmoothing = 0.25;

}  // namespace

PoolSizing::PoolSizing(int most) : most_(std::clamp(most, 1, kLimit)), knee_(most_) {}

int PoolSizing::Report(double tickSeconds, double intervalSeconds) {
    double& average = average_[threads_];
    average = average == 0 ? tickSeconds : average + kSmoothing * (tickSeconds - average);
    if (++samples_ < kSamples) return threads_;
    samples_ = 0;
    const double comfortable = std::max(intervalSeconds, 0.0) * kComfortableShare;
    int next = threads_;
    if (average > comfortable && threads_ < knee_) {
        const double fewer = threads_ > 1 ? average_[threads_ - 1] : 0;
        if (fewer > 0 && fewer < average * kWorthwhileGain) {
            knee_ = threads_ - 1;  // the last thread did not pay
            next = knee_;
        } else {
            next = threads_ + 1;
        }
    } else if (threads_ > 1 && average * threads_ / (threads_ - 1) < comfortable * kMarginShare) {
        next = threads_ - 1;
    }
    if (next != threads_) {
        threads_ = next;
        average_[threads_] = 0;  // measured afresh at the new size
    }
    return threads_;
}
