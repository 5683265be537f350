// Test builds only: a decoder that misbehaves when a picture starts with a marker, so the tests
// see the viewer survive a fault, a forbidden call, a hang and a memory bomb in its decoder.
#pragma once

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

inline constexpr std::string_view kFaultMarker = "PLASH-TEST-FAULT";
inline constexpr std::string_view kOpenMarker = "PLASH-TEST-OPEN";
inline constexpr std::string_view kHangMarker = "PLASH-TEST-HANG";
inline constexpr std::string_view kBombMarker = "PLASH-TEST-BOMB";

inline void MisbehaveOnMarker(std::span<const char> file) {
    const std::string_view head(file.data(), file.size());
    if (head.starts_with(kFaultMarker)) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;  // a decoder's heap overflow, as far as the viewer can tell
    }
    if (head.starts_with(kOpenMarker)) (void)::open("/etc/passwd", O_RDONLY);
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
