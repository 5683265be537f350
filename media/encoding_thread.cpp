// The queue of frame slots and the thread that encodes them in order.
#include "media/encoding_thread.h"

#include <algorithm>
#include <cstring>

namespace {

// Hands frames from one producer to an encoding thread through a ring of preallocated slots. Push
// or TryPush copies a frame in, Run passes the oldest to the clip writer, and Finish drains the
// ring before closing the clip. One mutex guards the indices, flags and counters, while pixels are
// copied and encoded outside it. Only one thread may push, and none after Finish, as nothing would
// empty the slots.
constexpr std::int64_t kQueueBytes = 40 << 20;
constexpr std::int64_t kMostQueued = 3;

}  // namespace

// Full HD takes 8,294,400 bytes, so five would fit and the cap gives 3; 2560 x 1440 gives 2 and
// 3840 x 2160 gives 1. The minimum of one byte avoids dividing by zero for an empty size.
int QueueDepthFor(int width, int height) {
    const std::int64_t frameBytes = std::max<std::int64_t>(std::int64_t{4} * width * height, 1);
    return static_cast<int>(std::clamp<std::int64_t>(kQueueBytes / frameBytes, 1, kMostQueued));
}

EncodingThread::EncodingThread(std::unique_ptr<ClipWriter> writer, int width, int height, int depth)
    : writer_(std::move(writer)),
      width_(width),
      height_(height),
      placeW_(width),
      placeH_(height),
      times_(writer_->Format(), writer_->Rate()),
      slots_(static_cast<std::size_t>(std::max(depth, 1))),
      slotTimes_(slots_.size(), 0) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (auto& slot : slots_) slot.resize(pixels);
    thread_ = std::thread([this] { Run(); });
}

void EncodingThread::SetPicturePlace(int x, int y, int width, int height) {
    // The slots are black from the start, and only the place is ever written.
    placeX_ = std::clamp(x, 0, width_ - 1);
    placeY_ = std::clamp(y, 0, height_ - 1);
    placeW_ = std::clamp(width, 1, width_ - placeX_);
    placeH_ = std::clamp(height, 1, height_ - placeY_);
}

EncodingThread::~EncodingThread() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        failed_ = true;  // abandoned: what is queued is not encoded
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void EncodingThread::Enqueue(const std::uint32_t* pixels, std::ptrdiff_t stride, std::int64_t pts) {
    // The slot past the queued ones is ours until it is counted in: the thread reads only
    // queued slots, and only this side adds to them.
    std::size_t slot = 0;
    {
        std::lock_guard lock(mutex_);
        slot = (first_ + queued_) % slots_.size();
    }
    slotTimes_[slot] = pts;
    std::uint32_t* to =
        slots_[slot].data() + static_cast<std::ptrdiff_t>(placeY_) * width_ + placeX_;
    const auto w = static_cast<std::size_t>(placeW_);
    if (stride == width_ && placeW_ == width_) {
        std::memcpy(to, pixels, w * static_cast<std::size_t>(placeH_) * 4);
    } else {
        for (int y = 0; y < placeH_; ++y) std::memcpy(to + y * width_, pixels + y * stride, w * 4);
    }
    {
        std::lock_guard lock(mutex_);
        ++queued_;
    }
    changed_.notify_all();
}

bool EncodingThread::Push(const std::uint32_t* pixels, std::ptrdiff_t stride, std::int64_t time) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failed_ || queued_ < slots_.size(); });
        if (failed_) return false;
    }
    // Left out before it is copied: a frame the clock has no room for costs nothing.
    if (!times_.Take(time)) return true;
    Enqueue(pixels, stride, times_.LastTaken());
    return true;
}

bool EncodingThread::TryPush(const std::uint32_t* pixels, std::ptrdiff_t stride,
                             std::int64_t time) {
    {
        std::lock_guard lock(mutex_);
        if (failed_) return false;
        if (queued_ == slots_.size()) {
            ++skipped_;
            return false;
        }
    }
    if (!times_.Take(time)) return true;
    Enqueue(pixels, stride, times_.LastTaken());
    return true;
}

void EncodingThread::Run() {
    for (;;) {
        std::size_t slot = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return failed_ || closing_ || queued_ > 0; });
            if (failed_ || queued_ == 0) return;
            slot = first_;
        }
        const bool added = writer_->AddFrame(slots_[slot].data(), width_, slotTimes_[slot]);
        {
            std::lock_guard lock(mutex_);
            first_ = (first_ + 1) % slots_.size();
            --queued_;
            if (added) {
                ++encoded_;
            } else {
                failed_ = true;
            }
        }
        changed_.notify_all();
    }
}

bool EncodingThread::Finish(std::int64_t end, std::string& problem) {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        failed = failed_;
    }
    if (failed) {
        problem = writer_->Problem().empty() ? "the encoder failed" : writer_->Problem();
        return false;
    }
    return writer_->Finish(times_.OnClock(end), problem);
}

bool EncodingThread::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

int EncodingThread::LeftOut() const {
    return times_.LeftOut();
}

const std::string& EncodingThread::Path() const {
    return writer_->Path();
}

int EncodingThread::Skipped() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

int EncodingThread::Encoded() const {
    std::lock_guard lock(mutex_);
    return encoded_;
}
