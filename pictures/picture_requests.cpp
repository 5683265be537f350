// The thread that decodes the pictures asked for. It sleeps on a condition variable between
// pictures and in poll while a decoder runs, so it never wakes the process on its own. A newer
// request or a cancel stops the running decoder through an eventfd the decode polls beside the
// decoder's report.
#include "pictures/picture_requests.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace {

void Signal(int fd) {
    const std::uint64_t one = 1;
    // A counter that is already signalled stays so; nothing is lost when the write fails.
    if (fd >= 0 && ::write(fd, &one, sizeof one) < 0) return;
}

void Drain(int fd) {
    std::uint64_t count = 0;
    // Nonblocking: a counter at 0 gives EAGAIN, which is as good as drained.
    if (fd >= 0 && ::read(fd, &count, sizeof count) < 0) return;
}

class Decodes {
  public:
    Decodes()
        : ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    Decodes(const Decodes&) = delete;
    Decodes& operator=(const Decodes&) = delete;
    // At the end of the process: a decoder still running is stopped, none is left behind.
    ~Decodes() {
        {
            const std::lock_guard<std::mutex> held(lock_);
            quit_ = true;
            if (busy_) Signal(stop_);
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (ready_ >= 0) ::close(ready_);
        if (stop_ >= 0) ::close(stop_);
    }

    void Ask(const std::string& path, PictureKinds kinds) {
        {
            const std::lock_guard<std::mutex> held(lock_);
            if (!thread_.joinable()) thread_ = std::thread(&Decodes::Run, this);
            LetGoOfResult();
            pending_ = Request{path, kinds, ++asked_};
            outstanding_ = true;
            if (busy_) Signal(stop_);
        }
        changed_.notify_all();
    }

    int Ready() const { return ready_; }

    bool Take(DecodedBlock& block, std::string& problem) {
        const std::lock_guard<std::mutex> held(lock_);
        if (!result_) return false;
        Drain(ready_);
        block = result_->block;
        problem = result_->problem;
        result_.reset();
        outstanding_ = false;
        return true;
    }

    bool Requested() {
        const std::lock_guard<std::mutex> held(lock_);
        return outstanding_;
    }

    void Cancel() {
        std::unique_lock<std::mutex> held(lock_);
        ++asked_;
        pending_.reset();
        LetGoOfResult();
        outstanding_ = false;
        if (busy_) Signal(stop_);
        changed_.wait(held, [this] { return !busy_; });
    }

  private:
    struct Request {
        std::string path;
        PictureKinds kinds = PictureKinds::All;
        std::uint64_t number = 0;
    };
    struct Result {
        DecodedBlock block;
        std::string problem;
    };

    // Under the lock.
    void LetGoOfResult() {
        if (result_ && result_->block.pixels != nullptr) ReleaseDecodedBlock(result_->block);
        result_.reset();
        Drain(ready_);
    }

    void Run() {
        std::unique_lock<std::mutex> held(lock_);
        while (true) {
            changed_.wait(held, [this] { return quit_ || pending_; });
            if (quit_) return;
            const Request request = std::move(*pending_);
            pending_.reset();
            // A stop meant for the decode before this one is no longer wanted.
            Drain(stop_);
            busy_ = true;
            held.unlock();
            std::string problem;
            const DecodedBlock block = DecodeInChild(request.path, request.kinds, problem, stop_);
            held.lock();
            busy_ = false;
            changed_.notify_all();
            if (request.number == asked_ && !quit_) {
                result_ = Result{block, problem};
                Signal(ready_);
            } else if (block.pixels != nullptr) {
                ReleaseDecodedBlock(block);
            }
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::thread thread_;
    int ready_ = -1;
    int stop_ = -1;
    bool quit_ = false;
    bool busy_ = false;
    bool outstanding_ = false;
    std::uint64_t asked_ = 0;
    std::optional<Request> pending_;
    std::optional<Result> result_;
};

Decodes& TheDecodes() {
    static Decodes decodes;
    return decodes;
}

}  // namespace

void RequestDecode(const std::string& path, PictureKinds kinds) {
    TheDecodes().Ask(path, kinds);
}

int DecodeReadyDescriptor() {
    return TheDecodes().Ready();
}

bool TakeDecoded(DecodedBlock& block, std::string& problem) {
    return TheDecodes().Take(block, problem);
}

bool DecodeRequested() {
    return TheDecodes().Requested();
}

void CancelDecode() {
    TheDecodes().Cancel();
}
