// The device render: per logical row the cells' offsets, spread over the device columns; per
// device row the two rows around it mixed and the picture sampled. Vector lanes where the
// processor has them, rows of the parts split over the step's pool. The offsets' float products
// have no sum to fuse with, so every path rounds them alike.
#include "engine/device_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/step_threads.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr std::int32_t kHalf = kDeviceWeightOne / 2;

// What one render's rows share.
struct DeviceFrame {
    const DeviceGrid* grid = nullptr;
    const std::int32_t* heights = nullptr;  // cell 0 of the newest generation
    const std::uint32_t* bg = nullptr;
    std::uint32_t* out = nullptr;
    std::uint32_t spare = 0;
    StepRounding rounding = StepRounding::Truncate;
    float factor = 0;  // 2 Disturb - Refract: a cell's refraction factor less the neutral one
    float limitX = 0, limitY = 0;
    const float* columnScale = nullptr;  // per cell column, offset per unit of factor
    const float* rowScale = nullptr;
    std::span<const CellRect> parts;  // device pixels, piled one part under the other
};

// Per thread: a logical row's cell offsets and their spread over the device columns, for the
// two rows a device row lies between.
struct RowScratch {
    std::vector<std::int32_t> cellX, cellY;  // one cell past the part, the last cell repeated
    std::vector<std::int32_t> spreadX[2], spreadY[2];
    std::int32_t row[2] = {-1, -1};  // the logical row held in each spread, -1 for none
};

RowScratch& Scratch() {
    thread_local RowScratch scratch;
    return scratch;
}

inline std::int32_t Mix(std::int32_t a, std::int32_t b, std::int32_t w) {
    return (a * (kDeviceWeightOne - w) + b * w + kHalf) >> kDeviceFixBits;
}

// A position in 1/256 device pixels, already within the canvas, to a pixel.
inline std::int32_t RoundPosition(std::int32_t p, StepRounding rounding) {
    const std::int32_t q = p >> kDeviceFixBits;
    if (rounding == StepRounding::Truncate) return q;
    const std::int32_t rest = p & (kDeviceWeightOne - 1);
    return q + ((rest > kHalf) | ((rest == kHalf) & (q & 1)));
}

// Cell offsets of row y over cells [first, last], and one more holding the last's.
void CellOffsetsPortable(const DeviceFrame& f, std::int32_t y, std::int32_t first,
                         std::int32_t last, std::int32_t* ox, std::int32_t* oy) {
    const std::int32_t* row = f.heights + std::int64_t{y} * f.grid->CellsW;
    const float ys = f.rowScale[y];
    for (std::int32_t x = first; x <= last; ++x) {
        const float a = f.factor - static_cast<float>(row[x]);
        const float dx = a * f.columnScale[x];
        const float dy = a * ys;
        ox[x - first] = static_cast<std::int32_t>(std::clamp(dx, -f.limitX, f.limitX));
        oy[x - first] = static_cast<std::int32_t>(std::clamp(dy, -f.limitY, f.limitY));
    }
    ox[last - first + 1] = ox[last - first];
    oy[last - first + 1] = oy[last - first];
}

// The cell offsets spread over device columns [left, right): each column mixes the two cells
// around its centre.
void SpreadPortable(const DeviceGrid& g, std::int32_t first, std::int32_t left, std::int32_t right,
                    const std::int32_t* ox, const std::int32_t* oy, std::int32_t* sx,
                    std::int32_t* sy) {
    for (std::int32_t x = left; x < right; ++x) {
        const std::int32_t c = g.Columns.cell[x] - first;
        const std::int32_t w = g.Columns.weight[x];
        sx[x - left] = Mix(ox[c], ox[c + 1], w);
        sy[x - left] = Mix(oy[c], oy[c + 1], w);
    }
}

// Device row y over columns [left, right) from the spreads of the two rows around it.
void SampleRowPortable(const DeviceFrame& f, std::int32_t y, std::int32_t left, std::int32_t right,
                       const std::int32_t* x0, const std::int32_t* x1, const std::int32_t* y0,
                       const std::int32_t* y1, std::int32_t w) {
    const DeviceGrid& g = *f.grid;
    const std::int32_t maxX = (g.DeviceW - 1) << kDeviceFixBits;
    const std::int32_t maxY = (g.DeviceH - 1) << kDeviceFixBits;
    const std::int32_t atY = y << kDeviceFixBits;
    std::uint32_t* out = f.out + std::int64_t{y} * g.DeviceW;
    for (std::int32_t x = left; x < right; ++x) {
        const std::int32_t i = x - left;
        const std::int32_t px = std::clamp((x << kDeviceFixBits) + Mix(x0[i], x1[i], w), 0, maxX);
        const std::int32_t py = std::clamp(atY + Mix(y0[i], y1[i], w), 0, maxY);
        out[x] = f.bg[std::int64_t{RoundPosition(py, f.rounding)} * g.DeviceW +
                      RoundPosition(px, f.rounding)] |
                 f.spare;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define PLASH_HAVE_AVX2_DEVICE 1

__attribute__((target("avx2"))) void CellOffsetsAvx2(const DeviceFrame& f, std::int32_t y,
                                                     std::int32_t first, std::int32_t last,
                                                     std::int32_t* ox, std::int32_t* oy) {
    const std::int32_t* row = f.heights + std::int64_t{y} * f.grid->CellsW;
    const __m256 factor = _mm256_set1_ps(f.factor);
    const __m256 ys = _mm256_set1_ps(f.rowScale[y]);
    const __m256 hiX = _mm256_set1_ps(f.limitX), loX = _mm256_set1_ps(-f.limitX);
    const __m256 hiY = _mm256_set1_ps(f.limitY), loY = _mm256_set1_ps(-f.limitY);
    std::int32_t x = first;
    for (; x + 8 <= last + 1; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256 a = _mm256_sub_ps(factor, _mm256_cvtepi32_ps(v));
        const __m256 dx = _mm256_mul_ps(a, _mm256_loadu_ps(f.columnScale + x));
        const __m256 dy = _mm256_mul_ps(a, ys);
        // max then min, as std::clamp gives for values within the range's float order
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ox + (x - first)),
                            _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(dx, loX), hiX)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(oy + (x - first)),
                            _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(dy, loY), hiY)));
    }
    for (; x <= last; ++x) {
        const float a = f.factor - static_cast<float>(row[x]);
        const float dx = a * f.columnScale[x];
        const float dy = a * f.rowScale[y];
        ox[x - first] = static_cast<std::int32_t>(std::clamp(dx, -f.limitX, f.limitX));
        oy[x - first] = static_cast<std::int32_t>(std::clamp(dy, -f.limitY, f.limitY));
    }
    ox[last - first + 1] = ox[last - first];
    oy[last - first + 1] = oy[last - first];
}

__attribute__((target("avx2"))) inline __m256i MixAvx2(__m256i a, __m256i b, __m256i w) {
    // a (256 - w) + b w as a 256 + (b - a) w: one product a lane; the lanes wrap, and the sum
    // they wrap to is the one that fits.
    const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(a, kDeviceFixBits),
                                         _mm256_mullo_epi32(_mm256_sub_epi32(b, a), w));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kHalf)), kDeviceFixBits);
}

__attribute__((target("avx2"))) void SpreadAvx2(const DeviceGrid& g, std::int32_t first,
                                                std::int32_t left, std::int32_t right,
                                                const std::int32_t* ox, const std::int32_t* oy,
                                                std::int32_t* sx, std::int32_t* sy) {
    const __m256i base = _mm256_set1_epi32(first);
    const std::int32_t* cell = g.Columns.cell.data();
    std::int32_t x = left;
    for (; x + 8 <= right; x += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cell + x));
        const __m256i w =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.Columns.weight.data() + x));
        __m256i ax, bx, ay, by;
        if (cell[x + 7] - cell[x] <= 6) {
            // The eight columns' cells and the ones after them lie in a window of eight cells
            // from the first one: picked from it by lane, where gathers would cost many loads.
            const std::int32_t at = cell[x] - first;
            const __m256i lane = _mm256_sub_epi32(c, _mm256_set1_epi32(cell[x]));
            const __m256i next = _mm256_add_epi32(lane, _mm256_set1_epi32(1));
            const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ox + at));
            const __m256i wy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(oy + at));
            ax = _mm256_permutevar8x32_epi32(wx, lane);
            bx = _mm256_permutevar8x32_epi32(wx, next);
            ay = _mm256_permutevar8x32_epi32(wy, lane);
            by = _mm256_permutevar8x32_epi32(wy, next);
        } else {
            const __m256i i = _mm256_sub_epi32(c, base);
            ax = _mm256_i32gather_epi32(ox, i, 4);
            bx = _mm256_i32gather_epi32(ox + 1, i, 4);
            ay = _mm256_i32gather_epi32(oy, i, 4);
            by = _mm256_i32gather_epi32(oy + 1, i, 4);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sx + (x - left)), MixAvx2(ax, bx, w));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sy + (x - left)), MixAvx2(ay, by, w));
    }
    SpreadPortable(g, first, x, right, ox, oy, sx + (x - left), sy + (x - left));
}

template <StepRounding R>
__attribute__((target("avx2"))) inline __m256i RoundAvx2(__m256i p) {
    const __m256i q = _mm256_srai_epi32(p, kDeviceFixBits);
    if constexpr (R == StepRounding::Truncate) {
        return q;
    } else {
        const __m256i half = _mm256_set1_epi32(kHalf);
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i rest = _mm256_and_si256(p, _mm256_set1_epi32(kDeviceWeightOne - 1));
        const __m256i tie = _mm256_and_si256(_mm256_cmpeq_epi32(rest, half),
                                             _mm256_cmpeq_epi32(_mm256_and_si256(q, one), one));
        const __m256i up = _mm256_or_si256(_mm256_cmpgt_epi32(rest, half), tie);
        return _mm256_sub_epi32(q, up);  // a true mask is -1
    }
}

__attribute__((target("avx2"))) inline __m256i Load(const std::int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

template <StepRounding R>
__attribute__((target("avx2"))) void SampleRowAvx2Of(const DeviceFrame& f, std::int32_t y,
                                                     std::int32_t left, std::int32_t right,
                                                     const std::int32_t* x0, const std::int32_t* x1,
                                                     const std::int32_t* y0, const std::int32_t* y1,
                                                     std::int32_t weight) {
    const DeviceGrid& g = *f.grid;
    const __m256i w = _mm256_set1_epi32(weight);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i maxX = _mm256_set1_epi32((g.DeviceW - 1) << kDeviceFixBits);
    const __m256i maxY = _mm256_set1_epi32((g.DeviceH - 1) << kDeviceFixBits);
    const __m256i atY = _mm256_set1_epi32(y << kDeviceFixBits);
    const __m256i lane = _mm256_setr_epi32(0, 256, 512, 768, 1024, 1280, 1536, 1792);
    const __m256i stride = _mm256_set1_epi32(g.DeviceW);
    const __m256i own = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Locals, so the stores need not make the compiler read them again.
    const std::uint32_t* const bg = f.bg;
    const std::uint32_t spare = f.spare;
    std::uint32_t* out = f.out + std::int64_t{y} * g.DeviceW;
    thread_local std::vector<std::int32_t> places;
    if (places.size() < static_cast<std::size_t>(right - left))
        places.resize(static_cast<std::size_t>(right - left));
    std::int32_t* index = places.data();
    std::int32_t x = left;
    for (; x + 8 <= right; x += 8) {
        const std::int32_t i = x - left;
        const __m256i ax = Load(x0 + i), bx = Load(x1 + i), ay = Load(y0 + i), by = Load(y1 + i);
        __m256i at;
        if (_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(ax, bx), _mm256_or_si256(ay, by)),
                               _mm256_set1_epi32(-1))) {
            // Calm water around all eight: each samples its own place.
            at = _mm256_add_epi32(_mm256_set1_epi32(y * g.DeviceW + x), own);
        } else {
            const __m256i atX = _mm256_add_epi32(_mm256_set1_epi32(x << kDeviceFixBits), lane);
            const __m256i px = _mm256_min_epi32(
                _mm256_max_epi32(_mm256_add_epi32(atX, MixAvx2(ax, bx, w)), zero), maxX);
            const __m256i py = _mm256_min_epi32(
                _mm256_max_epi32(_mm256_add_epi32(atY, MixAvx2(ay, by, w)), zero), maxY);
            at = _mm256_add_epi32(_mm256_mullo_epi32(RoundAvx2<R>(py), stride), RoundAvx2<R>(px));
        }
        // The samples are asked for as soon as their places are known and read once the row's
        // places are all known: in rough water they fall on many lines of a picture larger
        // than the caches, and a read at once would wait on each.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + i), at);
        _mm_prefetch(reinterpret_cast<const char*>(bg + index[i]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(bg + index[i + 7]), _MM_HINT_T0);
    }
    const std::int32_t blocks = x - left;
    for (std::int32_t j = 0; j < blocks; ++j) out[left + j] = bg[index[j]] | spare;
    const std::int32_t i = x - left;
    SampleRowPortable(f, y, x, right, x0 + i, x1 + i, y0 + i, y1 + i, weight);
}

__attribute__((target("avx2"))) void SampleRowAvx2(const DeviceFrame& f, std::int32_t y,
                                                   std::int32_t left, std::int32_t right,
                                                   const std::int32_t* x0, const std::int32_t* x1,
                                                   const std::int32_t* y0, const std::int32_t* y1,
                                                   std::int32_t w) {
    if (f.rounding == StepRounding::Truncate)
        SampleRowAvx2Of<StepRounding::Truncate>(f, y, left, right, x0, x1, y0, y1, w);
    else
        SampleRowAvx2Of<StepRounding::NearestEven>(f, y, left, right, x0, x1, y0, y1, w);
}
#endif

struct Lanes {
    void (*cellOffsets)(const DeviceFrame&, std::int32_t, std::int32_t, std::int32_t, std::int32_t*,
                        std::int32_t*);
    void (*spread)(const DeviceGrid&, std::int32_t, std::int32_t, std::int32_t, const std::int32_t*,
                   const std::int32_t*, std::int32_t*, std::int32_t*);
    void (*sampleRow)(const DeviceFrame&, std::int32_t, std::int32_t, std::int32_t,
                      const std::int32_t*, const std::int32_t*, const std::int32_t*,
                      const std::int32_t*, std::int32_t);
};

std::atomic<bool> portableOnly{false};

Lanes PickLanes() {
#ifdef PLASH_HAVE_AVX2_DEVICE
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !portableOnly.load(std::memory_order_relaxed))
        return {CellOffsetsAvx2, SpreadAvx2, SampleRowAvx2};
#endif
    return {CellOffsetsPortable, SpreadPortable, SampleRowPortable};
}

// Rows [first, end) of one part's device pixels.
void RenderPartRows(const DeviceFrame& f, const Lanes& lanes, const CellRect& part,
                    std::int32_t first, std::int32_t end) {
    const DeviceGrid& g = *f.grid;
    RowScratch& s = Scratch();
    const std::int32_t left = part.left, right = part.right;
    const std::int32_t cellFirst = g.Columns.cell[left];
    const std::int32_t cellLast = std::min(g.Columns.cell[right - 1] + 1, g.CellsW - 1);
    const auto width = static_cast<std::size_t>(right - left);
    // One cell past the part, and room for a window of eight cells from any of them.
    const auto cells = static_cast<std::size_t>(cellLast - cellFirst + 2 + 8);
    if (s.cellX.size() < cells) {
        s.cellX.resize(cells);
        s.cellY.resize(cells);
    }
    for (int k = 0; k < 2; ++k) {
        if (s.spreadX[k].size() < width) {
            s.spreadX[k].resize(width);
            s.spreadY[k].resize(width);
        }
        s.row[k] = -1;
    }
    const auto holding = [&](std::int32_t row) {
        return s.row[0] == row ? 0 : (s.row[1] == row ? 1 : -1);
    };
    const auto spread = [&](int k, std::int32_t row) {
        lanes.cellOffsets(f, row, cellFirst, cellLast, s.cellX.data(), s.cellY.data());
        lanes.spread(g, cellFirst, left, right, s.cellX.data(), s.cellY.data(), s.spreadX[k].data(),
                     s.spreadY[k].data());
        s.row[k] = row;
    };
    for (std::int32_t y = first; y < end; ++y) {
        // Each logical row is spread once while the device rows between it and the next last.
        const std::int32_t top = g.Rows.cell[y];
        const std::int32_t below = std::min(top + 1, g.CellsH - 1);
        int a = holding(top);
        if (a < 0) {
            a = s.row[0] == below ? 1 : 0;
            spread(a, top);
        }
        int b = a;
        if (below != top) {
            b = holding(below);
            if (b < 0) {
                b = 1 - a;
                spread(b, below);
            }
        }
        lanes.sampleRow(f, y, left, right, s.spreadX[a].data(), s.spreadX[b].data(),
                        s.spreadY[a].data(), s.spreadY[b].data(), g.Rows.weight[y]);
    }
}

struct RenderJob {
    DeviceFrame frame;
    Lanes lanes;
};

// Rows [first, end) of the parts' device pixels laid one under the other.
void RenderPiledRows(void* context, std::int64_t first, std::int64_t end) {
    const auto& job = *static_cast<const RenderJob*>(context);
    std::int64_t partTop = 0;
    for (const CellRect& part : job.frame.parts) {
        const std::int64_t rows = part.bottom - part.top;
        const std::int64_t from = std::max(first, partTop);
        const std::int64_t to = std::min(end, partTop + rows);
        if (from < to)
            RenderPartRows(job.frame, job.lanes, part,
                           static_cast<std::int32_t>(part.top + (from - partTop)),
                           static_cast<std::int32_t>(part.top + (to - partTop)));
        partTop += rows;
        if (partTop >= end) break;
    }
}

void LayAxis(DeviceAxis& axis, std::int32_t cells, std::int32_t device) {
    axis.cell.resize(static_cast<std::size_t>(device));
    axis.weight.resize(static_cast<std::size_t>(device));
    const std::int64_t last = std::int64_t{cells - 1} << kDeviceFixBits;
    for (std::int32_t d = 0; d < device; ++d) {
        // The centre of device pixel d in cells, from the centre of cell 0:
        // ((2d + 1) cells - device) / (2 device), floored in 1/256.
        const std::int64_t num = ((2 * std::int64_t{d} + 1) * cells - device) * kDeviceWeightOne;
        const std::int64_t at = std::clamp<std::int64_t>(num < 0 ? 0 : num / (2 * device), 0, last);
        axis.cell[static_cast<std::size_t>(d)] = static_cast<std::int32_t>(at >> kDeviceFixBits);
        axis.weight[static_cast<std::size_t>(d)] =
            static_cast<std::int32_t>(at & (kDeviceWeightOne - 1));
    }
}

}  // namespace

std::int32_t DeviceLength(std::int32_t logical, double ratio) {
    const double d = std::round(logical * ratio);
    return d >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(d);
}

void ResetDeviceGrid(DeviceGrid& grid, std::int32_t cellsW, std::int32_t cellsH,
                     std::int32_t deviceW, std::int32_t deviceH) {
    grid = DeviceGrid{};
    if (cellsW <= 0 || cellsH <= 0 || deviceW <= 0 || deviceH <= 0 || deviceW > kMaxDeviceSide ||
        deviceH > kMaxDeviceSide)
        return;
    grid.CellsW = cellsW;
    grid.CellsH = cellsH;
    grid.DeviceW = deviceW;
    grid.DeviceH = deviceH;
    LayAxis(grid.Columns, cellsW, deviceW);
    LayAxis(grid.Rows, cellsH, deviceH);
}

CellRect DevicePixelsOf(const CellRect& cells, std::int32_t cellsW, std::int32_t cellsH,
                        std::int32_t deviceW, std::int32_t deviceH) {
    if (cells.Empty() || cellsW <= 0 || cellsH <= 0 || deviceW <= 0 || deviceH <= 0) return {};
    const auto down = [](std::int64_t v, std::int32_t n, std::int32_t d) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v * d / n, 0, d));
    };
    const auto up = [](std::int64_t v, std::int32_t n, std::int32_t d) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>((v * d + n - 1) / n, 0, d));
    };
    const std::int64_t l = std::max(cells.left, 0), t = std::max(cells.top, 0);
    const std::int64_t r = std::min(cells.right, cellsW), b = std::min(cells.bottom, cellsH);
    if (r <= l || b <= t) return {};
    return {down(l, cellsW, deviceW), down(t, cellsH, deviceH), up(r, cellsW, deviceW),
            up(b, cellsH, deviceH)};
}

CellRect DevicePixelsOf(const DeviceGrid& g, const CellRect& cells) {
    if (g.Empty()) return {};
    return DevicePixelsOf(cells, g.CellsW, g.CellsH, g.DeviceW, g.DeviceH);
}

CellRect DeviceReachOf(const DeviceGrid& g, const CellRect& cells) {
    if (g.Empty() || cells.Empty()) return {};
    return {std::max(cells.left - 1, 0), std::max(cells.top - 1, 0),
            std::min(cells.right + 1, g.CellsW), std::min(cells.bottom + 1, g.CellsH)};
}

void DeviceChangedParts(const RippleField& field, const DeviceGrid& grid,
                        std::vector<CellRect>& parts) {
    parts.clear();
    const CellRect& changed = field.Changed;
    if (grid.Empty() || grid.CellsW != field.DisplayW || grid.CellsH != field.DisplayH ||
        field.ChangedPartCount == 0 || changed.Empty())
        return;
    // Rows of a band share one span: a ring's rows differ little, and each part costs a few
    // rows of its own beyond its band. A band's device pixels read the cells of the rows one
    // above and one below it, so its span takes in the changes of those rows, and the bands
    // tile the rows without overlapping.
    constexpr std::int32_t kBand = 8;
    const std::int32_t first = std::max(changed.top - 1, 0);
    const std::int32_t end = std::min(changed.bottom + 1, grid.CellsH);
    for (std::int32_t top = first; top < end; top += kBand) {
        const std::int32_t bottom = std::min(top + kBand, end);
        FieldSpan columns;
        for (std::int32_t y = std::max(top - 1, changed.top);
             y < std::min(bottom + 1, changed.bottom); ++y)
            columns = Union(columns, field.DueSpans[static_cast<std::size_t>(y)]);
        if (!columns.Empty())
            parts.push_back({std::max(columns.first - 1, 0), top,
                             std::min(columns.end + 1, grid.CellsW), bottom});
    }
}

void SetDeviceRenderPortable(bool on) {
    portableOnly.store(on, std::memory_order_relaxed);
}

void RenderDevice(const RippleField& field, const RippleParams& params, StepVariant variant,
                  const DeviceGrid& grid, const std::uint32_t* bg, std::uint32_t* out,
                  std::span<const CellRect> parts, std::uint32_t spare) {
    if (grid.Empty() || grid.CellsW != field.DisplayW || grid.CellsH != field.DisplayH ||
        bg == nullptr || out == nullptr || parts.empty())
        return;
    // The device pixels of the parts, piled.
    thread_local std::vector<CellRect> pile;
    pile.clear();
    std::int64_t rows = 0, pixels = 0;
    for (const CellRect& part : parts) {
        const CellRect d = DevicePixelsOf(grid, part);
        if (d.Empty()) continue;
        pile.push_back(d);
        rows += d.bottom - d.top;
        pixels += std::int64_t{d.bottom - d.top} * (d.right - d.left);
    }
    if (rows == 0) return;
    if (params.Refract == 0) {
        // No finite sample position: every pixel shows the top-left one.
        for (const CellRect& d : pile)
            for (std::int32_t y = d.top; y < d.bottom; ++y)
                std::fill(out + std::int64_t{y} * grid.DeviceW + d.left,
                          out + std::int64_t{y} * grid.DeviceW + d.right, bg[0] | spare);
        return;
    }
    // Per cell column and row, the device offset a unit of refraction factor gives:
    // (x - W\2) / Refract cells, in 1/256 of a device pixel.
    thread_local std::vector<float> columnScale, rowScale;
    columnScale.resize(static_cast<std::size_t>(grid.CellsW));
    rowScale.resize(static_cast<std::size_t>(grid.CellsH));
    const double unitX = double{kDeviceWeightOne} * grid.DeviceW /
                         (static_cast<double>(params.Refract) * grid.CellsW);
    const double unitY = double{kDeviceWeightOne} * grid.DeviceH /
                         (static_cast<double>(params.Refract) * grid.CellsH);
    for (std::int32_t x = 0; x < grid.CellsW; ++x)
        columnScale[static_cast<std::size_t>(x)] =
            static_cast<float>((x - grid.CellsW / 2) * unitX);
    for (std::int32_t y = 0; y < grid.CellsH; ++y)
        rowScale[static_cast<std::size_t>(y)] = static_cast<float>((y - grid.CellsH / 2) * unitY);

    RenderJob job;
    DeviceFrame& f = job.frame;
    f.grid = &grid;
    f.heights = field.Heights.data() + field.PrevOff;
    f.bg = bg;
    f.out = out;
    f.spare = spare;
    f.rounding = variant.sample;
    f.factor = static_cast<float>(2 * std::int64_t{params.Disturb} - params.Refract);
    f.limitX = static_cast<float>(grid.DeviceW * kDeviceWeightOne);
    f.limitY = static_cast<float>(grid.DeviceH * kDeviceWeightOne);
    f.columnScale = columnScale.data();
    f.rowScale = rowScale.data();
    f.parts = pile;
    job.lanes = PickLanes();
    RunRowBands(rows, pixels / rows, RenderPiledRows, &job, AfterBands::Sleep);
}
