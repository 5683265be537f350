// The step pool's automatic size: one thread while a tick is short beside its timer interval,
// more while it is long and the last thread added still paid for itself.
#pragma once

class PoolSizing {
  public:
    explicit PoolSizing(int most);
    // Takes the last tick's time at the present size; returns the size for the next ticks.
    int Report(double tickSeconds, double intervalSeconds);
    int Threads() const { return threads_; }
    // The largest size worth having as found so far: the bandwidth knee once a thread added
    // gave too little.
    int Knee() const { return knee_; }

  private:
    static constexpr int kLimit = 256;
    int most_;
    int threads_ = 1;
    int knee_;
    int samples_ = 0;
    double average_[kLimit + 1] = {};  // smoothed tick time at each size; 0: not measured
};
