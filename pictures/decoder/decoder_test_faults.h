// Test builds only: a decoder that misbehaves when a picture starts with a marker, so the tests
// see the viewer survive a fault, a forbidden call, a hang, a memory bomb, a block emptied
// under its mapping and a picture size that lies in its decoder.
#pragma once

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "pictures/decoder_protocol.h"

inline constexpr std::string_view kFaultMarker = "PLASH-TEST-FAULT";
inline constexpr std::string_view kOpenMarker = "PLASH-TEST-OPEN";
inline constexpr std::string_view kHangMarker = "PLASH-TEST-HANG";
inline constexpr std::string_view kBombMarker = "PLASH-TEST-BOMB";
inline constexpr std::string_view kShrinkMarker = "PLASH-TEST-SHRINK";
inline constexpr std::string_view kLieMarker = "PLASH-TEST-LIE";

// Reports a picture large enough that the viewer maps its block's pages while it decodes, sizes
// the block for it, waits until the viewer has mapped it, then empties the block and reports the
// picture decoded: the viewer must look at the block's size again and not read past its end.
[[noreturn]] inline void ShrinkTheBlockUnderTheViewer() {
    constexpr char kSize[] = "size 2000 2000 2000 2000\n";
    (void)::write(kDecoderReportFd, kSize, sizeof kSize - 1);
    (void)::ftruncate(kDecoderCanvasFd, off_t{4} * 2000 * 2000);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t until = now.tv_sec + 1;
    while (now.tv_sec < until) ::clock_gettime(CLOCK_MONOTONIC, &now);
    (void)::ftruncate(kDecoderCanvasFd, 0);
    constexpr char kDone[] = "done 0 0 0 0 0 0 0\n";
    (void)::write(kDecoderReportFd, kDone, sizeof kDone - 1);
    std::_Exit(kDecoderDecoded);
}

// Fills a block of 64 x 64 and reports it decoded from a picture of 32 x 32, smaller than the
// block: a picture's own size is never smaller than what it was decoded into.
[[noreturn]] inline void LieAboutThePictureSize() {
    constexpr char kSize[] = "size 64 64 32 32\n";
    (void)::write(kDecoderReportFd, kSize, sizeof kSize - 1);
    (void)::ftruncate(kDecoderCanvasFd, off_t{4} * 64 * 64);
    constexpr char kDone[] = "done 0 0 0 0 0 0 0\n";
    (void)::write(kDecoderReportFd, kDone, sizeof kDone - 1);
    std::_Exit(kDecoderDecoded);
}

inline void MisbehaveOnMarker(std::span<const char> file) {
    const std::string_view head(file.data(), file.size());
    if (head.starts_with(kFaultMarker)) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;  // a decoder's heap overflow, as far as the viewer can tell
    }
    if (head.starts_with(kOpenMarker)) (void)::open("/etc/passwd", O_RDONLY);
    if (head.starts_with(kShrinkMarker)) ShrinkTheBlockUnderTheViewer();
    if (head.starts_with(kLieMarker)) LieAboutThePictureSize();
    if (head.starts_with(kHangMarker)) {
        volatile unsigned spin = 0;
        for (;;) spin = spin + 1u;
    }
    if (head.starts_with(kBombMarker)) {
        // Far more than any picture's bound, asked for as the image readers ask.
        auto* bomb = static_cast<char*>(std::malloc(std::size_t{8} << 30));
        if (bomb == nullptr) throw std::bad_alloc();
        for (std::size_t at = 0; at < (std::size_t{8} << 30); at += 4096) bomb[at] = 1;
        std::abort();
    }
}
