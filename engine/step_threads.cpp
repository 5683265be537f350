// The step's worker pool: threads start on first use, take the chunks of a job as they come
// free, watch briefly for the next job of the same tick and otherwise sleep in the kernel, so a
// program at rest burns nothing between ticks.
#include "engine/step_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <time.h>

#include "engine/pool_sizing.h"
#include "engine/ripple_field.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace {

// How long an idle worker watches for the next job of a tick before it sleeps: long enough to
// bridge the step, the copy into the display and its repaint, short beside a timer period.
constexpr std::chrono::microseconds kWatch{200};

// A job is cut into this many chunks a band, taken in turn by whichever thread is free, so a
// worker that wakes late or is held up by other work on the machine delays no one.
constexpr std::int64_t kChunksPerBand = 4;

// The ticket's low half: the job's chunk count above the next chunk to take.
constexpr int kChunkBits = 16;
constexpr std::uint64_t kChunkMask = (std::uint64_t{1} << kChunkBits) - 1;

// Below this many cells a band costs more to hand over than it saves.
constexpr std::int64_t kDefaultSplitCells = 48 * 1024;

int MachineThreads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// A size fixed from outside for the life of the program (benchmarks): PLASH_THREADS, when it
// holds a count above 0; otherwise 0, the automatic size.
int FixedThreads() {
    const char* text = std::getenv("PLASH_THREADS");
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || count <= 0) return 0;
    return static_cast<int>(std::min<long>(count, 256));
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One slot a worker, on a cache line of its own: the worker watches it and sleeps on it, so a
// job wakes only the workers it needs.
struct alignas(64) Slot {
    std::atomic<std::uint32_t> wake{0};  // the latest job's generation
    std::atomic<bool> asleep{false};
};

class BandPool {
  public:
    ~BandPool() {
        stopping_.store(true);
        for (const std::unique_ptr<Slot>& slot : slots_) {
            slot->wake.fetch_add(1);
            slot->wake.notify_one();
        }
        for (std::thread& t : workers_) t.join();
    }

    // From the thread that runs the ticks only. The automatic size starts afresh at one thread.
    void SetThreads(int count) {
        threads_.store(count <= 0 ? fixedByEnvironment_ : count, std::memory_order_relaxed);
        sizing_ = PoolSizing(MachineThreads());
        autoThreads_.store(1, std::memory_order_relaxed);
        lastCpu_ = -1;
    }
    int Threads() const {
        const int fixed = threads_.load(std::memory_order_relaxed);
        return fixed > 0 ? fixed : autoThreads_.load(std::memory_order_relaxed);
    }
    // From the thread that runs the ticks only. The processor time is the whole process's since the
    // tick before, so the workers' watch after the tick and the repaint between ticks count as
    // well.
    void ReportTick(double tickSeconds, double intervalSeconds) {
        if (threads_.load(std::memory_order_relaxed) > 0) return;
        const double cells =
            static_cast<double>(cellsHanded_.exchange(0, std::memory_order_relaxed));
        if (!sizing_.NeedsCost(tickSeconds, intervalSeconds)) {
            lastCpu_ = -1;
            sizing_.Report(tickSeconds, intervalSeconds, -1, cells);
            return;
        }
        const double cpu = ProcessCpuSeconds();
        const double spent = lastCpu_ >= 0 ? cpu - lastCpu_ : -1;
        lastCpu_ = cpu;
        autoThreads_.store(sizing_.Report(tickSeconds, intervalSeconds, spent, cells),
                           std::memory_order_relaxed);
    }
    void SetSplitCells(std::int64_t cells) {
        splitCells_.store(cells <= 0 ? kDefaultSplitCells : cells, std::memory_order_relaxed);
    }

    void Run(std::int64_t rows, std::int64_t cellsPerRow, RowTask task, void* context,
             AfterBands after, int maxBands) {
        if (rows <= 0) return;
        const std::int64_t cells = rows * std::max<std::int64_t>(cellsPerRow, 1);
        cellsHanded_.fetch_add(cells, std::memory_order_relaxed);
        const int threads = maxBands > 0 ? std::min(Threads(), maxBands) : Threads();
        std::int64_t bands = std::min<std::int64_t>(threads, rows);
        bands = std::min(bands, std::max<std::int64_t>(1, cells / splitCells_.load()));
        if (bands <= 1) {
            task(context, 0, rows);
            return;
        }
        std::lock_guard frame(frameMutex_);  // one job at a time
        EnsureWorkers(static_cast<int>(bands - 1));
        KeepWorkersOffCaller();
        const auto chunks = static_cast<std::uint32_t>(std::min<std::int64_t>(
            {rows, bands * kChunksPerBand, static_cast<std::int64_t>(kChunkMask)}));
        task_.store(task, std::memory_order_relaxed);
        context_.store(context, std::memory_order_relaxed);
        rows_.store(rows, std::memory_order_relaxed);
        helpers_.store(static_cast<int>(bands - 1), std::memory_order_relaxed);
        watch_.store(after == AfterBands::Watch, std::memory_order_relaxed);
        const std::uint32_t generation = ++generation_;
        done_.store(std::uint64_t{generation} << 32, std::memory_order_relaxed);
        ticket_.store(TicketOf(generation, chunks), std::memory_order_release);
        // Every worker hears of the job, so a watching one the job does not need goes to sleep;
        // only those it needs are woken.
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot& slot = *slots_[i];
            slot.wake.store(generation);
            if (static_cast<std::int64_t>(i) < bands - 1 && slot.asleep.load())
                slot.wake.notify_one();
        }
        TakeChunks(generation);
        // The last chunks are short; a worker held up elsewhere gets the processor back.
        const std::uint64_t allDone = (std::uint64_t{generation} << 32) | chunks;
        for (int spins = 0; done_.load(std::memory_order_acquire) < allDone; ++spins) {
            if (spins < 4096)
                Pause();
            else
                std::this_thread::yield();
        }
    }

  private:
    // The ticket holds the job's chunk count beside the next chunk, so a thread judges what is
    // left from the one word it claims from: the job's other fields may already be the next
    // job's while the caller fills them in.
    static std::uint64_t TicketOf(std::uint32_t generation, std::uint32_t chunks) {
        return std::uint64_t{generation} << 32 | std::uint64_t{chunks} << kChunkBits;
    }

    // Runs chunks of the job of this generation until none is left; a thread that comes after
    // the job is over finds the ticket moved on and takes nothing.
    void TakeChunks(std::uint32_t generation) {
        std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
        for (;;) {
            if ((ticket >> 32) != generation) return;
            const auto chunk = static_cast<std::uint32_t>(ticket & kChunkMask);
            const auto chunks = static_cast<std::uint32_t>(ticket >> kChunkBits & kChunkMask);
            if (chunk >= chunks) return;
            if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire))
                continue;
            // Claimed: the job cannot end, nor its fields change, before this chunk is counted.
            const std::int64_t rows = rows_.load(std::memory_order_relaxed);
            task_.load(std::memory_order_relaxed)(context_.load(std::memory_order_relaxed),
                                                  rows * chunk / chunks,
                                                  rows * (chunk + 1) / chunks);
            CountDone(generation);
            ticket = ticket_.load(std::memory_order_acquire);
        }
    }

    // Counts a chunk of this generation's job as done; a count that comes after its job is
    // over cannot reach the next one.
    void CountDone(std::uint32_t generation) {
        std::uint64_t done = done_.load(std::memory_order_relaxed);
        while ((done >> 32) == generation &&
               !done_.compare_exchange_weak(done, done + 1, std::memory_order_release,
                                            std::memory_order_relaxed)) {
        }
    }

    // Workers are only ever added, never per job: the pool grows to the largest band count
    // asked for and keeps its threads for the life of the program.
    void EnsureWorkers(int count) {
        while (static_cast<int>(workers_.size()) < count) {
            const auto index = workers_.size();
            slots_.push_back(std::make_unique<Slot>());
            Slot& slot = *slots_.back();
            slot.wake.store(generation_);
            // What the slot holds now, handed over: a thread that starts late must still see
            // every job, and the stop, that came after it was made.
            const std::uint32_t seen = generation_;
            workers_.emplace_back([this, index, &slot, seen] { Work(index, slot, seen); });
            offCpu_ = -1;  // the new worker has yet to be kept off the caller's core
        }
    }

    // A woken thread may be queued on the waker's core, which then works on the job itself: on
    // some machines the worker waited there for milliseconds while other cores idled. The
    // workers may run anywhere the calling thread may, except on the core it runs on now.
    void KeepWorkersOffCaller() {
#ifdef __linux__
        const int cpu = sched_getcpu();
        if (cpu < 0 || cpu == offCpu_) return;
        offCpu_ = cpu;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed))
            return;
        CPU_CLR(cpu, &allowed);
        if (CPU_COUNT(&allowed) == 0) return;
        // A failure leaves the worker where the scheduler puts it: slower to start, still right.
        for (std::thread& worker : workers_)
            pthread_setaffinity_np(worker.native_handle(), sizeof allowed, &allowed);
#endif
    }

    // Waits until the worker's slot names a job after seen: watching first when the last job
    // asked for it, then asleep in the kernel. The slot says it sleeps before the last look, and
    // the caller stores before it looks whether to wake it, so no job goes unseen.
    static void AwaitJob(Slot& slot, std::uint32_t seen, bool watch) {
        if (watch) {
            const auto until = std::chrono::steady_clock::now() + kWatch;
            for (int spins = 0; slot.wake.load(std::memory_order_acquire) == seen; ++spins) {
                Pause();
                if (spins % 64 == 63 && std::chrono::steady_clock::now() >= until) break;
            }
        }
        while (slot.wake.load(std::memory_order_acquire) == seen) {
            slot.asleep.store(true);
            if (slot.wake.load() == seen) slot.wake.wait(seen);
            slot.asleep.store(false);
        }
    }

    void Work(std::size_t index, Slot& slot, std::uint32_t seen) {
        bool watch = false;
        for (;;) {
            AwaitJob(slot, seen, watch);
            // The slot is read before the stop: read after it, it could hold the stop's own
            // wake-up, and the worker would sleep on that for ever while the pool joins it.
            seen = slot.wake.load(std::memory_order_acquire);
            if (stopping_.load()) return;
            // A worker the job does not need sleeps again at once.
            const bool needed = static_cast<int>(index) < helpers_.load(std::memory_order_relaxed);
            watch = needed && watch_.load(std::memory_order_relaxed);
            if (needed) TakeChunks(seen);
        }
    }

    const int fixedByEnvironment_ = FixedThreads();
    std::atomic<int> threads_{fixedByEnvironment_};  // 0: sized by the ticks
    PoolSizing sizing_{MachineThreads()};
    double lastCpu_ = -1;  // the process's processor time at the last tick; below 0: not read
    std::atomic<std::int64_t> cellsHanded_{0};  // since the last tick
    std::atomic<int> autoThreads_{1};
    std::atomic<std::int64_t> splitCells_{kDefaultSplitCells};
    std::mutex frameMutex_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
    std::uint32_t generation_ = 0;  // of the latest job, kept by the calling threads
    int offCpu_ = -1;               // the core the workers are kept off
    // The generation above the job's chunk count above the next chunk to take.
    alignas(64) std::atomic<std::uint64_t> ticket_{0};
    // The generation above the number of its chunks done.
    alignas(64) std::atomic<std::uint64_t> done_{0};
    // The job; written before its generation is published and read only by a thread that holds
    // one of its chunks, so relaxed access suffices.
    alignas(64) std::atomic<RowTask> task_{nullptr};
    std::atomic<void*> context_{nullptr};
    std::atomic<std::int64_t> rows_{0};
    std::atomic<int> helpers_{0};
    std::atomic<bool> watch_{false};
};

BandPool& Pool() {
    static BandPool pool;
    return pool;
}

}  // namespace

void RunRowBands(std::int64_t rows, std::int64_t cellsPerRow, RowTask task, void* context,
                 AfterBands after, int maxBands) {
    Pool().Run(rows, cellsPerRow, task, context, after, maxBands);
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
void ReportTickTime(double tickSeconds, double intervalSeconds) {
    Pool().ReportTick(tickSeconds, intervalSeconds);
}
