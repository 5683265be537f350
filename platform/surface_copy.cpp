// Pixel copies of the surfaces (a snapshot into a canvas, a canvas into the window's
// backing store), whole frames or the parts a step changed, spread over the step's worker
// threads.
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

// The parts a step changed were just written and are read again by the next copy: plain stores
// keep them in the cache, where streaming ones would send each line to memory.
__attribute__((target("avx2"))) void CopyRowCachedAvx2(const std::uint32_t* from, std::uint32_t* to,
                                                       int width, std::uint32_t mask) {
    const __m256i m = _mm256_set1_epi32(static_cast<std::int32_t>(mask));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), _mm256_or_si256(v, m));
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

CopyRow PickCachedCopyRow() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) return CopyRowCachedAvx2;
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

struct PartsJob {
    const std::uint32_t* from;  // the pixel at (0, 0) of the parts' coordinates
    std::ptrdiff_t fromStride;
    std::uint32_t* to;  // the pixel of the target at clip's top-left
    std::ptrdiff_t toStride;
    QRect clip;  // where both images have pixels, in the parts' coordinates
    std::span<const CellRect> parts;
    std::uint32_t mask;
};

// Rows [first, end) of the parts laid one under the other, each cut to the clip.
void CopyPartRows(void* context, std::int64_t first, std::int64_t end) {
    static const CopyRow copyRow = PickCachedCopyRow();
    const auto& job = *static_cast<const PartsJob*>(context);
    std::int64_t partTop = 0;  // the first row of the part in the pile
    for (const CellRect& part : job.parts) {
        const std::int64_t rows = std::max(part.bottom - part.top, 0);
        const std::int64_t from = std::max(first, partTop);
        const std::int64_t to = std::min(end, partTop + rows);
        const int left = std::max(part.left, job.clip.left());
        const int right = std::min(part.right, job.clip.left() + job.clip.width());
        for (std::int64_t i = from; i < to && right > left; ++i) {
            const std::int64_t y = part.top + (i - partTop);
            if (y < job.clip.top() || y >= job.clip.top() + job.clip.height()) continue;
            copyRow(job.from + y * job.fromStride + left,
                    job.to + (y - job.clip.top()) * job.toStride + (left - job.clip.left()),
                    right - left, job.mask);
        }
        partTop += rows;
        if (partTop >= end) break;
    }
}

}  // namespace

void CopyPixelParts(const std::uint32_t* from, std::ptrdiff_t fromStride, std::uint32_t* to,
                    std::ptrdiff_t toStride, const QRect& clip, std::span<const CellRect> parts,
                    std::uint32_t mask, AfterBands after) {
    if (clip.isEmpty() || parts.empty()) return;
    std::int64_t rows = 0;
    std::int64_t cells = 0;
    for (const CellRect& part : parts) {
        const std::int64_t height = std::max(part.bottom - part.top, 0);
        rows += height;
        cells += height * std::max(part.right - part.left, 0);
    }
    if (rows == 0) return;
    PartsJob job{from, fromStride, to, toStride, clip, parts, mask};
    RunRowBands(rows, cells / rows, CopyPartRows, &job, after, kCopyBands);
}

void CopyPixels(const std::uint32_t* from, std::ptrdiff_t fromStride, std::uint32_t* to,
                std::ptrdiff_t toStride, int width, int rows, std::uint32_t mask,
                AfterBands after) {
    if (width <= 0 || rows <= 0) return;
    CopyJob job{from, fromStride, to, toStride, width, mask};
    RunRowBands(rows, width, CopyRows, &job, after, kCopyBands);
}
