// Decoders started ahead of the picture they decode: spawned with posix_spawn (never fork of a
// program with threads) and sandboxed while the viewer does other things, each then waits on a
// socket for its picture file and canvas block. One decoder decodes one picture and ends; the
// next is started as one is handed its files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "pictures/picture_bounds.h"

// A descriptor that closes itself.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

// A decoder process and the viewer's ends of what it was given.
struct DecoderProcess {
    pid_t pid = -1;
    Fd process;  // its pidfd; -1 on kernels without them
    // Where its files go, held until the decoder is reaped: a decoder that finds it hung up when
    // it starts knows its viewer is gone.
    Fd socket;
    Fd report;                                        // the read end of its report pipe
    std::chrono::steady_clock::time_point spawned{};  // when posix_spawn was called
    std::chrono::steady_clock::time_point started{};  // when it returned
};

// A decoder of that program for those pictures, waiting for its files: the one started ahead
// when it is still alive, else one started now. False when none could be started.
bool TakeDecoder(const std::string& program, PictureKinds kinds, DecoderProcess& decoder);
// Hands the decoder its picture file and canvas block. False when the decoder is gone (it died
// while it waited).
bool HandFiles(DecoderProcess& decoder, int picture, int canvas);
// Kills the decoder and reaps it.
void EndDecoder(DecoderProcess& decoder);
// Starts a decoder for the next picture, unless one is waiting already.
void StartWarmDecoder(const std::string& program, PictureKinds kinds);
// Ends the waiting decoder, if any (tests, and to leave no process behind).
void StopWarmDecoder();
// The waiting decoder's process id, or -1 (tests).
pid_t WarmDecoderId();
