// The step's worker pool: threads start on first use and then sleep between frames; the band
// count follows SetStepThreads and the split threshold.
#include "engine/step_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ripple_field.h"

namespace {

// How long an idle worker watches for the next frame before it sleeps.
constexpr std::chrono::microseconds kSpin{100};

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Below this many cells a band costs more to hand over than it saves.
constexpr std::int64_t kDefaultSplitCells = 48 * 1024;

class BandPool {
  public:
    ~BandPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    void SetThreads(int count) {
        const int machine = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        threads_.store(count <= 0 ? machine : count, std::memory_order_relaxed);
    }
    int Threads() const { return threads_.load(std::memory_order_relaxed); }
    void SetSplitCells(std::int64_t cells) {
        splitCells_.store(cells <= 0 ? kDefaultSplitCells : cells, std::memory_order_relaxed);
    }

    void Run(std::int64_t rows, std::int64_t cellsPerRow, RowTask task, void* context) {
        if (rows <= 0) return;
        const std::int64_t cells = rows * std::max<std::int64_t>(cellsPerRow, 1);
        std::int64_t bands = std::min<std::int64_t>(Threads(), rows);
        bands = std::min(bands, std::max<std::int64_t>(1, cells / splitCells_.load()));
        if (bands <= 1) {
            task(context, 0, rows);
            return;
        }
        std::lock_guard frame(frameMutex_);  // one frame at a time
        EnsureWorkers(static_cast<int>(bands - 1));
        {
            std::lock_guard lock(mutex_);
            task_ = task;
            context_ = context;
            rows_ = rows;
            bands_ = bands;
            pending_.store(bands - 1, std::memory_order_relaxed);
            generation_.store(generation_.load(std::memory_order_relaxed) + 1,
                              std::memory_order_release);
        }
        wake_.notify_all();
        task(context, 0, BandEnd(0, rows, bands));
        while (pending_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    }

  private:
    static std::int64_t BandEnd(std::int64_t band, std::int64_t rows, std::int64_t bands) {
        return rows * (band + 1) / bands;
    }

    // Workers are only ever added, never per frame: the pool grows to the largest band count
    // asked for and keeps its threads for the life of the program.
    void EnsureWorkers(int count) {
        while (static_cast<int>(workers_.size()) < count) {
            const int index = static_cast<int>(workers_.size()) + 1;
            std::uint64_t seen;
            {
                std::lock_guard lock(mutex_);
                seen = generation_.load(std::memory_order_relaxed);
            }
            workers_.emplace_back([this, index, seen] { Work(index, seen); });
        }
    }

    void Work(int band, std::uint64_t seen) {
        for (;;) {
            RowTask task;
            void* context;
            std::int64_t rows, bands;
            // Frames often follow each other closely: watch for the next one a little while
            // before sleeping, which saves the wake-up on every frame.
            const auto spinUntil = std::chrono::steady_clock::now() + kSpin;
            while (generation_.load(std::memory_order_acquire) == seen &&
                   std::chrono::steady_clock::now() < spinUntil)
                Pause();
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] {
                    return stopping_ || generation_.load(std::memory_order_relaxed) != seen;
                });
                if (stopping_) return;
                seen = generation_.load(std::memory_order_relaxed);
                task = task_;
                context = context_;
                rows = rows_;
                bands = bands_;
            }
            if (band < bands) {
                task(context, BandEnd(band - 1, rows, bands), BandEnd(band, rows, bands));
                pending_.fetch_sub(1, std::memory_order_acq_rel);
            }
        }
    }

    std::atomic<int> threads_{std::max(1, static_cast<int>(std::thread::hardware_concurrency()))};
    std::atomic<std::int64_t> splitCells_{kDefaultSplitCells};
    std::mutex frameMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    std::atomic<std::uint64_t> generation_{0};
    RowTask task_ = nullptr;
    void* context_ = nullptr;
    std::int64_t rows_ = 0;
    std::int64_t bands_ = 0;
    std::atomic<std::int64_t> pending_{0};
};

BandPool& Pool() {
    static BandPool pool;
    return pool;
}

}  // namespace

void RunRowBands(std::int64_t rows, std::int64_t cellsPerRow, RowTask task, void* context) {
    Pool().Run(rows, cellsPerRow, task, context);
}

void SetStepThreads(int count) {
    Pool().SetThreads(count);
}
int StepThreads() {
    return Pool().Threads();
}
void SetStepSplitCells(std::int64_t cells) {
    Pool().SetSplitCells(cells);
}
