// Encoding beside rendering: frames go through a small queue of fixed slots to a thread that
// feeds the clip writer, so memory stays within a few frames whatever the clip's length.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/clip_writer.h"
#include "media/frame_times.h"

// Frames the queue holds for a frame size: as many as fit in 40 MB, one to three, so a 4K clip
// queues one frame and a small one can ride out the encoder's slower moments.
int QueueDepthFor(int width, int height);

class EncodingThread {
  public:
    // Frames of width x height, at most depth of them waiting.
    EncodingThread(std::unique_ptr<ClipWriter> writer, int width, int height, int depth);
    // Without Finish the clip is abandoned and removed.
    ~EncodingThread();
    EncodingThread(const EncodingThread&) = delete;
    EncodingThread& operator=(const EncodingThread&) = delete;

    // Where the pushed pixels lie in the frame, the rest black: the whole frame until set.
    // Set before the first Push.
    void SetPicturePlace(int x, int y, int width, int height);
    // The frame at time (in the writer's Rate(), never before the one pushed before): waits
    // for a free slot and copies it in (rows stride pixels apart), unless the format's clock
    // leaves it out (counted, and true). False once the encoder has failed.
    bool Push(const std::uint32_t* pixels, std::ptrdiff_t stride, std::int64_t time);
    // As Push, but a frame with no free slot is skipped and counted. False when skipped or the
    // encoder has failed.
    bool TryPush(const std::uint32_t* pixels, std::ptrdiff_t stride, std::int64_t time);
    // Encodes what is queued and finishes the clip, its end at time; false with the problem
    // (the encoder's or the file's own, "No space left on device") when that fails.
    bool Finish(std::int64_t end, std::string& problem);
    // True once a frame has failed to encode.
    bool Failed() const;

    int Skipped() const;
    int Encoded() const;
    // Frames the format's clock left out.
    int LeftOut() const;
    // The name the finished clip was given.
    const std::string& Path() const;

  private:
    void Run();
    // Copies the frame into the free slot and counts it in; a slot must be free.
    void Enqueue(const std::uint32_t* pixels, std::ptrdiff_t stride, std::int64_t pts);

    std::unique_ptr<ClipWriter> writer_;
    const int width_;
    const int height_;
    int placeX_ = 0;
    int placeY_ = 0;
    int placeW_;
    int placeH_;
    FrameTimes times_;  // the pushing side's alone
    std::vector<std::vector<std::uint32_t>> slots_;
    std::vector<std::int64_t> slotTimes_;  // each slot's time on the clock
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t first_ = 0;   // oldest queued slot
    std::size_t queued_ = 0;  // slots holding frames, the one being encoded included
    bool closing_ = false;
    bool failed_ = false;
    int skipped_ = 0;
    int encoded_ = 0;
    std::thread thread_;
};
