// Whole-frame pixel copies of the surfaces (a snapshot into a canvas, a canvas into the window's
// backing store), spread over the step's worker threads.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/qt/qt_surface.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A copy is bound by memory, which a few cores fill: more threads only wait on it, burning CPU.
constexpr int kCopyBands = 8;

struct CopyJob {
    const std::uint32_t* from;
    std::ptrdiff_t fromStride;
    std::uint32_t* to;
    std::ptrdiff_t toStride;
    int width;
    std::uint32_t mask;
};

void CopyRowPlain(const std::uint32_t* from, std::uint32_t* to, int width, std::uint32_t mask) {
    if (mask == 0) {
        std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
        return;
    }
    for (int x = 0; x < width; ++x) to[x] = from[x] | mask;
}

#if defined(__x86_64__) || defined(__i386__)
// A frame is larger than the caches and nothing reads it back soon: streaming stores write it
// without first fetching each line of the target.
__attribute__((target("avx2"))) void CopyRowAvx2(const std::uint32_t* from, std::uint32_t* to,
                                                 int width, std::uint32_t mask) {
    int x = 0;
    // Ahead to the first 32-byte boundary of the target, which the streaming stores need.
    while (x < width && (reinterpret_cast<std::uintptr_t>(to + x) & 31) != 0) {
        to[x] = from[x] | mask;
        ++x;
    }
    const __m256i m = _mm256_set1_epi32(static_cast<std::int32_t>(mask));
    for (; x + 8 <= width; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + x), _mm256_or_si256(v, m));
    }
    for (; x < width; ++x) to[x] = from[x] | mask;
}
#endif

using CopyRow = void (*)(const std::uint32_t*, std::uint32_t*, int, std::uint32_t);

CopyRow PickCopyRow() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) return CopyRowAvx2;
#endif
    return CopyRowPlain;
}

void CopyRows(void* context, std::int64_t first, std::int64_t end) {
    static const CopyRow copyRow = PickCopyRow();
    const auto& job = *static_cast<const CopyJob*>(context);
    for (std::int64_t y = first; y < end; ++y)
        copyRow(job.from + y * job.fromStride, job.to + y * job.toStride, job.width, job.mask);
#if defined(__x86_64__) || defined(__i386__)
    _mm_sfence();  // the streamed rows are seen by whoever waits for this band
#endif
}

}  // namespace

void CopyPixels(const std::uint32_t* from, std::ptrdiff_t fromStride, std::uint32_t* to,
                std::ptrdiff_t toStride, int width, int rows, std::uint32_t mask,
                AfterBands after) {
    if (width <= 0 || rows <= 0) return;
    CopyJob job{from, fromStride, to, toStride, width, mask};
    RunRowBands(rows, width, CopyRows, &job, after, kCopyBands);
}
