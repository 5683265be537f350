// Test builds only: a decoder that misbehaves when a picture starts with a marker, so the tests
// see the viewer survive a fault, a forbidden call, a hang, a memory bomb, a block emptied under
// its mapping, a picture size that lies in its decoder, and every way of looking at a file by its
// path, see a decoder that spins or waits for ever end with its viewer, and see the water move
// while a picture takes long.
#pragma once

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "pictures/decoder_protocol.h"

inline constexpr std::string_view kFaultMarker = "PLASH-TEST-FAULT";
inline constexpr std::string_view kOpenMarker = "PLASH-TEST-OPEN";
inline constexpr std::string_view kHangMarker = "PLASH-TEST-HANG";
inline constexpr std::string_view kBlockMarker = "PLASH-TEST-BLOCK";
inline constexpr std::string_view kBombMarker = "PLASH-TEST-BOMB";
inline constexpr std::string_view kShrinkMarker = "PLASH-TEST-SHRINK";
inline constexpr std::string_view kLieMarker = "PLASH-TEST-LIE";
// Followed by a picture, which is decoded after a while: a load that takes long.
inline constexpr std::string_view kSlowMarker = "PLASH-TEST-SLOW\n";
inline constexpr int kSlowMilliseconds = 1500;
// Followed by the name of a call of kPathCalls.
inline constexpr std::string_view kPathMarker = "PLASH-TEST-PATH ";

// Calls that look a file up by its path, each asked directly (not through the C library, which
// may choose another call) about a file every system has. The filter must stop each one: the
// decoder goes on only when a call came back, whatever it gave.
struct PathCall {
    std::string_view name;
    long (*call)();
};
inline constexpr char kSomeFile[] = "/etc/passwd";
inline struct stat pathStat {};
inline char pathBytes[256];
inline const PathCall kPathCalls[] = {
    // The flags that an fstat through newfstatat carries, with a path instead of "".
    {"newfstatat",
     [] { return ::syscall(SYS_newfstatat, AT_FDCWD, kSomeFile, &pathStat, AT_EMPTY_PATH); }},
    // An absolute path makes the descriptor count for nothing.
    {"newfstatat-on-its-picture",
     [] {
         return ::syscall(SYS_newfstatat, kDecoderPictureFd, kSomeFile, &pathStat, AT_EMPTY_PATH);
     }},
    {"newfstatat-no-flags",
     [] { return ::syscall(SYS_newfstatat, AT_FDCWD, kSomeFile, &pathStat, 0); }},
    {"statx",
     [] {
         return ::syscall(SYS_statx, AT_FDCWD, kSomeFile, AT_EMPTY_PATH,
                          unsigned{STATX_BASIC_STATS}, pathBytes);
     }},
#ifdef SYS_stat
    {"stat", [] { return ::syscall(SYS_stat, kSomeFile, &pathStat); }},
    {"lstat", [] { return ::syscall(SYS_lstat, kSomeFile, &pathStat); }},
    {"access", [] { return ::syscall(SYS_access, kSomeFile, F_OK); }},
    {"readlink", [] { return ::syscall(SYS_readlink, "/proc/self/exe", pathBytes, 255); }},
    {"open", [] { return ::syscall(SYS_open, kSomeFile, O_PATH); }},
#endif
    {"faccessat2", [] { return ::syscall(SYS_faccessat2, AT_FDCWD, kSomeFile, F_OK, 0); }},
    {"readlinkat",
     [] { return ::syscall(SYS_readlinkat, AT_FDCWD, "/proc/self/exe", pathBytes, 255); }},
    {"openat", [] { return ::syscall(SYS_openat, AT_FDCWD, kSomeFile, O_PATH); }},
    {"statfs", [] { return ::syscall(SYS_statfs, kSomeFile, pathBytes); }},
    {"getxattr", [] { return ::syscall(SYS_getxattr, kSomeFile, "user.x", pathBytes, 255); }},
    {"chdir", [] { return ::syscall(SYS_chdir, "/etc"); }},
};

// Reports a picture large enough that the viewer maps its block's pages while it decodes, sizes
// the block for it, waits until the viewer has mapped it, then empties the block and reports the
// picture decoded: the viewer must look at the block's size again and not read past its end.
// A fault's own writes may fail, and nothing is left to do then; the fortified C library
// warns about a result cast away, not about one handed on.
inline void Unchecked(long long) {}

[[noreturn]] inline void ShrinkTheBlockUnderTheViewer() {
    constexpr char kSize[] = "size 2000 2000 2000 2000\n";
    Unchecked(::write(kDecoderReportFd, kSize, sizeof kSize - 1));
    Unchecked(::ftruncate(kDecoderCanvasFd, off_t{4} * 2000 * 2000));
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t until = now.tv_sec + 1;
    while (now.tv_sec < until) ::clock_gettime(CLOCK_MONOTONIC, &now);
    Unchecked(::ftruncate(kDecoderCanvasFd, 0));
    constexpr char kDone[] = "done 0 0 0 0 0 0 0\n";
    Unchecked(::write(kDecoderReportFd, kDone, sizeof kDone - 1));
    std::_Exit(kDecoderDecoded);
}

// Fills a block of 64 x 64 and reports it decoded from a picture of 32 x 32, smaller than the
// block: a picture's own size is never smaller than what it was decoded into.
[[noreturn]] inline void LieAboutThePictureSize() {
    constexpr char kSize[] = "size 64 64 32 32\n";
    Unchecked(::write(kDecoderReportFd, kSize, sizeof kSize - 1));
    Unchecked(::ftruncate(kDecoderCanvasFd, off_t{4} * 64 * 64));
    constexpr char kDone[] = "done 0 0 0 0 0 0 0\n";
    Unchecked(::write(kDecoderReportFd, kDone, sizeof kDone - 1));
    std::_Exit(kDecoderDecoded);
}

// What the decoder then decodes: the file, or for a slow one the picture after its marker.
inline std::span<const char> MisbehaveOnMarker(std::span<const char> file) {
    const std::string_view head(file.data(), file.size());
    if (head.starts_with(kSlowMarker)) {
        // A wait that uses no processor time, with the one call the sandbox has for it.
        static int never = 0;
        timespec wait{kSlowMilliseconds / 1000, (kSlowMilliseconds % 1000) * 1000000L};
        (void)::syscall(SYS_futex, &never, FUTEX_WAIT_PRIVATE, 0, &wait);
        return file.subspan(kSlowMarker.size());
    }
    if (head.starts_with(kFaultMarker)) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;  // a decoder's heap overflow, as far as the viewer can tell
    }
    if (head.starts_with(kOpenMarker)) (void)::open("/etc/passwd", O_RDONLY);
    if (head.starts_with(kShrinkMarker)) ShrinkTheBlockUnderTheViewer();
    if (head.starts_with(kLieMarker)) LieAboutThePictureSize();
    if (head.starts_with(kPathMarker)) {
        const std::string_view name =
            head.substr(kPathMarker.size(), head.find('\n') - kPathMarker.size());
        for (const PathCall& path : kPathCalls) {
            if (path.name == name) (void)path.call();
        }
    }
    if (head.starts_with(kBlockMarker)) {
        // Waits without using the processor, so no processor limit ever ends it.
        static int never = 0;
        for (;;) (void)::syscall(SYS_futex, &never, FUTEX_WAIT_PRIVATE, 0, nullptr);
    }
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
    return file;
}
