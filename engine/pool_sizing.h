// The step pool's automatic size: one thread while a tick is short beside its timer interval,
// more while it is long and the last thread added paid for itself in time without costing too
// much processor time.
#pragma once

class PoolSizing {
  public:
    explicit PoolSizing(int most);
    // Whether a tick of this length needs its processor time and its cells measured: not while
    // one thread runs ticks that are short, so water at rest costs no look at the clock.
    bool NeedsCost(double tickSeconds, double intervalSeconds) const;
    // Takes the last tick at the present size: its time, its timer's interval, the processor
    // time the process spent since the tick before (below 0: not measured) and the cells the
    // pool was handed in it. Returns the size for the next ticks.
    int Report(double tickSeconds, double intervalSeconds, double cpuSeconds, double cells);
    int Threads() const { return threads_; }
    // The largest size worth having as found for the present work: the size past which a
    // thread added gave too little speed or cost too much processor time.
    int Knee() const { return knee_; }

  private:
    static constexpr int kLimit = 256;
    // Ticks summed at one size before it is judged.
    struct Window {
        double seconds = 0;
        double cpuSeconds = 0;
        double cells = 0;
        int ticks = 0;
    };
    int Judge(double intervalSeconds);

    int most_;
    int threads_ = 1;
    int knee_;
    double kneeTick_ = 0;  // the mean tick when the knee was found
    int age_ = 0;          // windows judged since the pool last looked from one thread
    int judgedAt_ = 0;     // the size the window before this one ran at
    Window window_;
    // Per cell handed to the pool, at each size, from its latest window; 0: not measured.
    double secondsPerCell_[kLimit + 1] = {};
    double cpuPerCell_[kLimit + 1] = {};
};
