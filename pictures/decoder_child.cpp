// The viewer's side of the decoder: the one started ahead is handed its files, its report pipe
// read against a deadline, the process watched through a pidfd, and the filled block taken as the
// picture only once the decoder is reaped. A fresh shared block costs a page fault for every page,
// more than the decode's other steps together: the block a picture let go of is kept, pages and
// mapping, for the next one, and a block that needs new pages gets them here, from threads, while
// the decoder decodes.
#include "pictures/decoder_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <latch>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pictures/decoder_protocol.h"
#include "pictures/warm_decoder.h"
#include "system/files.h"

namespace {

constexpr char kDecoderName[] = "plash-decoder";

std::string& ChosenProgram() {
    static std::string program;
    return program;
}

std::string SignalText(int signal) {
    switch (signal) {
        case SIGSYS:
            return "made a system call its sandbox forbids";
        case SIGXCPU:
            return "ran out of processor time";
        case SIGKILL:
            return "was killed";
        default:
            return std::string("crashed (") + ::strsignal(signal) + ")";
    }
}

std::int64_t MillisecondsLeft(std::chrono::steady_clock::time_point end) {
    return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                         end - std::chrono::steady_clock::now())
                                         .count());
}

// What the decoder reported, line by line.
struct Report {
    std::string text;
    int width = 0;
    int height = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    bool done = false;
    int problem = -1;
    std::int64_t steps[kDecoderSteps] = {};

    void Take(const char* bytes, std::size_t n) {
        text.append(bytes, n);
        std::istringstream lines(text);
        std::string word;
        while (lines >> word) {
            if (word == kDecoderSizeLine) {
                lines >> width >> height >> pictureWidth >> pictureHeight;
            } else if (word == kDecoderProblemLine) {
                lines >> problem;
            } else if (word == kDecoderDoneLine) {
                done = true;
                for (std::int64_t& step : steps) lines >> step;
            }
        }
    }
};

DecoderSteps& LastSteps() {
    static DecoderSteps steps;
    return steps;
}

std::int64_t Nanoseconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The block of the picture let go last, with its read-only mapping here. Pictures may be let
// go of on any thread.
struct SpareBlock {
    std::mutex lock;
    int fd = -1;
    void* pixels = nullptr;
    std::size_t bytes = 0;
};

SpareBlock& Spare() {
    static SpareBlock spare;
    return spare;
}

// The kept block, or a new one; its mapping comes along.
DecodedBlock TakeBlock() {
    SpareBlock& spare = Spare();
    {
        const std::lock_guard<std::mutex> held(spare.lock);
        if (spare.fd >= 0) {
            DecodedBlock taken{static_cast<const std::uint32_t*>(spare.pixels), spare.bytes, 0, 0,
                               spare.fd};
            spare.fd = -1;
            spare.pixels = nullptr;
            spare.bytes = 0;
            return taken;
        }
    }
    DecodedBlock fresh;
    fresh.block = ::memfd_create("plash-canvas", MFD_CLOEXEC);
    return fresh;
}

void CloseBlock(const DecodedBlock& block) {
    if (block.pixels != nullptr) {
        ::munmap(const_cast<std::uint32_t*>(block.pixels), block.bytes);
    }
    if (block.block >= 0) ::close(block.block);
}

// Pictures from this size on get their block's pages here while the decoder decodes; below it
// the threads would cost more than the pages.
constexpr std::size_t kEarlyPagesFrom = std::size_t{4} << 20;
// Threads that allocate a fresh block's pages: its allocation does not get faster with more.
constexpr unsigned kPageThreads = 4;

// A block's pages allocated and mapped into this process while the decoder is still decoding
// the picture's first rows, instead of one by one in the decoder and again at the mapping here.
// The size comes from the decoder's report and is only a hint: it is checked against the
// bounds, the most any picture may take, and the block is taken as the picture only once the
// decoder is reaped and the block's size checked again. Nothing here reads a pixel before that:
// the threads only map pages, so the decoder writing them meanwhile changes nothing the viewer
// relies on. A decoder that shrinks the block under the mapping costs nothing either: mapping
// pages past the end fails without a signal, and the mapping is then not taken.
class EarlyPages {
  public:
    EarlyPages() = default;
    EarlyPages(const EarlyPages&) = delete;
    EarlyPages& operator=(const EarlyPages&) = delete;
    ~EarlyPages() { Finish(); }

    // Sizes the block for a picture of w x h, unless its kept mapping fits already, maps it
    // read only and starts the threads that allocate and map its pages.
    void Start(DecodedBlock& block, std::int64_t w, std::int64_t h) {
        if (started_ || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide ||
            w * h > kMaxPicturePixels) {
            return;
        }
        started_ = true;
        const auto bytes = static_cast<std::size_t>(4 * w * h);
        if (bytes < kEarlyPagesFrom || (block.pixels != nullptr && block.bytes == bytes)) return;
        // The block counts as a file to the file size limit: sizing it past the limit here would
        // end the viewer (SIGXFSZ). The decoder cannot size it either and says so.
        rlimit fileSize{};
        if (::getrlimit(RLIMIT_FSIZE, &fileSize) != 0 ||
            (fileSize.rlim_cur != RLIM_INFINITY && bytes > fileSize.rlim_cur)) {
            return;
        }
        if (block.pixels != nullptr) {
            ::munmap(const_cast<std::uint32_t*>(block.pixels), block.bytes);
            block.pixels = nullptr;
        }
        void* at = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, block.block, 0);
        if (at == MAP_FAILED) return;
        block.pixels = static_cast<const std::uint32_t*>(at);
        block.bytes = bytes;
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kPageThreads);
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // Whole pages, so that every range starts on one; the last holds the end of the block.
        const std::size_t pages = (bytes + page - 1) / page * page;
        const std::size_t share = (pages / threads + page - 1) / page * page;
        auto* base = static_cast<char*>(at);
        const int fd = block.block;
        // The first thread sizes the block (shrinking a larger kept one frees its pages, which
        // takes a while); the decoder sizes it the same, so whichever comes first does it.
        sized_ = std::make_unique<std::latch>(1);
        std::latch* sized = sized_.get();
        std::atomic<std::int64_t>* took = &took_;
        const auto began = std::chrono::steady_clock::now();
        for (unsigned i = 0; i < threads; ++i) {
            // From the back: the decoder maps its pages from the front.
            const std::size_t end = pages - std::min(pages, share * i);
            const std::size_t begin = end - std::min(end, share);
            threads_.emplace_back([=] {
                if (i == 0) {
                    // A failure shows when the block is mapped.
                    [[maybe_unused]] const int resized = ::ftruncate(fd, static_cast<off_t>(bytes));
                    sized->count_down();
                }
                sized->wait();
                if (end > begin) (void)::madvise(base + begin, end - begin, MADV_POPULATE_READ);
                const std::int64_t mine = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now() - began)
                                              .count();
                std::int64_t longest = took->load();
                while (mine > longest && !took->compare_exchange_weak(longest, mine)) {
                }
            });
        }
    }

    // Waits until every thread is done.
    void Finish() {
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }
    // From the start until the last thread was done, in nanoseconds; 0 when none ran.
    std::int64_t Took() const { return took_.load(); }

  private:
    bool started_ = false;
    std::atomic<std::int64_t> took_{0};
    std::unique_ptr<std::latch> sized_;
    std::vector<std::thread> threads_;
};

// The block must hold exactly the reported picture. The decoder that wrote it is reaped, so no
// other process can change it any more. The kept mapping serves when its length still fits;
// else the block is mapped at once, in one call rather than a page fault for every page when
// the picture is first drawn. Read only: whoever changes the picture (gray) changes a copy.
bool MapBlock(DecodedBlock& block, std::int64_t w, std::int64_t h) {
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide ||
        w * h > kMaxPicturePixels) {
        return false;
    }
    const auto bytes = static_cast<std::size_t>(4 * w * h);
    struct stat info {};
    if (::fstat(block.block, &info) != 0 || static_cast<std::size_t>(info.st_size) != bytes) {
        return false;
    }
    if (block.pixels != nullptr && block.bytes == bytes) return true;
    if (block.pixels != nullptr) ::munmap(const_cast<std::uint32_t*>(block.pixels), block.bytes);
    block.pixels = nullptr;
    void* at = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, block.block, 0);
    if (at == MAP_FAILED) return false;
    block.pixels = static_cast<const std::uint32_t*>(at);
    block.bytes = bytes;
    return true;
}

// The picture's own size, as the decoder reported it, within the bounds and never smaller than
// the block it was decoded into.
bool PictureSizeFits(const Report& report) {
    const std::int64_t w = report.pictureWidth;
    const std::int64_t h = report.pictureHeight;
    return w >= report.width && h >= report.height && w <= kMaxPictureSide &&
           h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

}  // namespace

const DecoderSteps& LastDecoderSteps() {
    return LastSteps();
}

void ReleaseDecodedBlock(const DecodedBlock& decoded) {
    SpareBlock& spare = Spare();
    DecodedBlock older;
    {
        const std::lock_guard<std::mutex> held(spare.lock);
        older = {static_cast<const std::uint32_t*>(spare.pixels), spare.bytes, 0, 0, spare.fd};
        spare.fd = decoded.block;
        spare.pixels = const_cast<std::uint32_t*>(decoded.pixels);
        spare.bytes = decoded.bytes;
    }
    CloseBlock(older);
}

void DropSpareBlock() {
    ReleaseDecodedBlock({});
}

void StartDecoderAhead(PictureKinds kinds) {
    StartWarmDecoder(DecoderProgram(), kinds);
}

void UseDecoderProgram(const std::string& program) {
    ChosenProgram() = program;
}

std::vector<std::string> DecoderPlaces() {
    if (!ChosenProgram().empty()) return {ChosenProgram()};
    const std::string folder = ProgramFolder();
    const std::size_t cut = folder.find_last_of('/');
    const std::string prefix = cut == std::string::npos ? "." : folder.substr(0, cut);
    return {folder + "/" + kDecoderName, prefix + "/libexec/plashwell/" + kDecoderName};
}

std::string DecoderProgram() {
    const std::vector<std::string> places = DecoderPlaces();
    if (places.size() == 1) return places.front();
    for (const std::string& place : places) {
        if (FindEntry(place) == EntryKind::File) return place;
    }
    return {};
}

int DecoderMilliseconds(std::int64_t pixels) {
    // A few seconds for the header and a small picture, and time for the largest in a build
    // with sanitizers, which decodes several times slower.
    return static_cast<int>(3000 + pixels / 16000);
}

DecodedBlock DecodeInChild(const std::string& path, PictureKinds kinds, std::string& problem,
                           int stop) {
    const auto fail = [&problem](const std::string& why) {
        problem = why;
        return DecodedBlock{};
    };
    Fd picture(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (picture.Get() < 0) return fail(errno == ENOENT ? "no such file" : ::strerror(errno));
    struct stat info {};
    if (::fstat(picture.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("no such file");
    if (info.st_size > kMaxPictureFileBytes) return fail("the file is too large");
    if (info.st_size <= 0) return fail(PictureProblemText(PictureProblem::NotAPicture));
    DecodedBlock canvas = TakeBlock();
    // Whatever happens to the decoder, the block is closed unless it becomes the picture.
    struct Closing {
        DecodedBlock& block;
        ~Closing() { CloseBlock(block); }
    } closing{canvas};
    if (canvas.block < 0) return fail(::strerror(errno));
    const std::string program = DecoderProgram();
    if (program.empty()) {
        // A build that left the decoder out, or a broken install: say where it was looked for.
        std::string looked;
        for (const std::string& place : DecoderPlaces())
            looked += (looked.empty() ? "" : " nor ") + place;
        return fail("its decoder could not be started: there is no " + looked);
    }
    // The decoder started ahead, or, when it died while it waited, one started now.
    DecoderProcess decoder;
    bool handed = false;
    for (int attempt = 0; attempt < 2 && !handed; ++attempt) {
        if (!TakeDecoder(program, kinds, decoder)) {
            return fail("its decoder could not be started from " + program);
        }
        handed = HandFiles(decoder, picture.Get(), canvas.block);
        if (!handed) EndDecoder(decoder);
    }
    if (!handed) return fail("its decoder could not be started from " + program);
    picture.Reset();
    const auto start = std::chrono::steady_clock::now();
    // The next picture's decoder starts while this one decodes.
    StartWarmDecoder(program, kinds);
    const auto nextStarted = std::chrono::steady_clock::now();
    const pid_t pid = decoder.pid;
    Fd& reading = decoder.report;
    const Fd& process = decoder.process;

    // Read the report until the decoder ends; its deadline grows with the size it reports.
    auto end = start + std::chrono::milliseconds(DecoderMilliseconds(0));
    Report report;
    EarlyPages early;
    bool ended = false;
    bool timedOut = false;
    bool stopped = false;
    int status = 0;
    while (!ended) {
        pollfd watched[3] = {
            {reading.Get(), POLLIN, 0}, {process.Get(), POLLIN, 0}, {stop, POLLIN, 0}};
        // Without a pidfd (older kernels), the end is looked for every few milliseconds.
        const std::int64_t wait = process.Get() >= 0
                                      ? MillisecondsLeft(end)
                                      : std::min<std::int64_t>(MillisecondsLeft(end), 5);
        // Closed descriptors are -1, which poll skips.
        const int ready = ::poll(watched, 3, static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) break;
        if ((watched[2].revents & POLLIN) != 0) {
            stopped = true;
            break;
        }
        if (reading.Get() >= 0 && (watched[0].revents & (POLLIN | POLLHUP)) != 0) {
            char bytes[256];
            const ssize_t n = ::read(reading.Get(), bytes, sizeof bytes);
            if (n > 0 && report.text.size() < 4096) {
                const int before = report.pictureWidth;
                report.Take(bytes, static_cast<std::size_t>(n));
                // The time goes with the picture's own size, whatever size it is decoded at.
                if (report.pictureWidth != before) {
                    end = start + std::chrono::milliseconds(DecoderMilliseconds(
                                      std::int64_t{std::max(report.pictureWidth, 0)} *
                                      std::max(report.pictureHeight, 0)));
                    early.Start(canvas, report.width, report.height);
                }
            } else if (n == 0) {
                reading.Reset();  // the decoder closed it; only its end is left to see
            }
        }
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            ended = true;
        } else if (MillisecondsLeft(end) == 0) {
            timedOut = true;
            break;
        }
    }
    const auto reaped = std::chrono::steady_clock::now();
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    early.Finish();
    if (stopped) {
        // The decoder is reaped, so nothing else holds the block: the next picture takes it.
        ReleaseDecodedBlock(canvas);
        canvas = {};
        return fail("its decoding was stopped for another picture");
    }
    const bool decoded = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == kDecoderDecoded;
    const bool mapped = decoded && report.done && PictureSizeFits(report) &&
                        MapBlock(canvas, report.width, report.height);
    const auto mappedAt = std::chrono::steady_clock::now();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    if (timedOut) {
        return fail("its decoder took longer than " + std::to_string(milliseconds) +
                    " ms and was stopped");
    }
    if (WIFSIGNALED(status)) return fail("its decoder " + SignalText(WTERMSIG(status)));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kDecoderOutOfMemory) return fail("its decoder ran out of its memory bound");
    if (code == kDecoderBlockPastFileLimit) {
        return fail("its picture would pass the file size limit (ulimit -f)");
    }
    if (code == kDecoderNoSandbox) return fail("its decoder could not put its sandbox in place");
    if (code != kDecoderDecoded || !mapped) {
        const bool known =
            report.problem > 0 && report.problem <= static_cast<int>(PictureProblem::Damaged);
        return fail(PictureProblemText(known ? static_cast<PictureProblem>(report.problem)
                                             : PictureProblem::Damaged));
    }

    // steady_clock is the monotonic clock the decoder reads.
    const std::int64_t* t = report.steps;
    LastSteps() = {.spawn = Nanoseconds(decoder.started) - Nanoseconds(decoder.spawned),
                   .start = t[0] - Nanoseconds(decoder.started),
                   .readers = t[1] - t[0],
                   .sandbox = t[2] - t[1],
                   .handover = t[3] - Nanoseconds(start),
                   .next = Nanoseconds(nextStarted) - Nanoseconds(start),
                   .read = t[4] - t[3],
                   .block = t[5] - t[4],
                   .decode = t[6] - t[5],
                   .exit = Nanoseconds(reaped) - t[6],
                   .map = Nanoseconds(mappedAt) - Nanoseconds(reaped),
                   .pages = early.Took()};
    DecodedBlock result = canvas;
    result.width = report.width;
    result.height = report.height;
    result.pictureWidth = report.pictureWidth;
    result.pictureHeight = report.pictureHeight;
    canvas = {};
    return result;
}
