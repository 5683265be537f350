// The step beside the floor of its memory traffic and beside an independent exact step, on one
// saved busy field in interleaved rounds, so that every figure is a ratio taken in the same run
// on the same water: the floor makes the step's loads and stores per cell (two generations of
// heights read, one written, a picture sample read, a pixel written) with next to no arithmetic,
// through the same pool; the independent step computes every cell in AVX2 with its quotients
// taken in double precision, the way such a step is usually written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/pool_threads.h"
#include "bench/rain_pond.h"
#include "bench/saved_water.h"
#include "engine/ripple_field.h"
#include "engine/step_threads.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLASH_BENCH_AVX2 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Frames each kernel steps from the saved field in a round, after one untimed frame: the pool's
// workers fall asleep while the field is put back, and waking them is timed on its own
// (BM_PoolEmptyFrameAfterPause), so the frames timed here are the kernels' own.
constexpr int kFramesPerRound = 4;

struct RowsJob {
    const std::int32_t* cur;
    std::int32_t* prev;
    const std::uint32_t* bg;
    std::uint32_t* out;
    std::int32_t w, h;
};

RowsJob JobOf(RippleField& field) {
    return {field.Heights.data() + field.CurOff,
            field.Heights.data() + field.PrevOff,
            field.BgPixels,
            field.OutPixels,
            field.DisplayW,
            field.DisplayH};
}

#ifdef PLASH_BENCH_AVX2
__attribute__((target("avx2"))) inline __m256i Load(const void* at) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}
__attribute__((target("avx2"))) inline void Store(void* at, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(at), v);
}

// The floor: per cell the four neighbours and the old value loaded, a new value stored, the
// cell's own background pixel loaded and stored; eight cells a block as the step's lanes.
__attribute__((target("avx2"))) void FloorRows(void* context, std::int64_t first,
                                               std::int64_t end) {
    const RowsJob& j = *static_cast<const RowsJob*>(context);
    const std::int64_t w = j.w;
    const std::int64_t stop = end * w;
    std::int64_t i = first * w;
    for (; i + 8 <= stop; i += 8) {
        const __m256i s =
            _mm256_add_epi32(_mm256_add_epi32(Load(j.cur + i - w), Load(j.cur + i + w)),
                             _mm256_add_epi32(Load(j.cur + i - 1), Load(j.cur + i + 1)));
        Store(j.prev + i, _mm256_sub_epi32(_mm256_srai_epi32(s, 1), Load(j.prev + i)));
        Store(j.out + i, Load(j.bg + i));
    }
    for (; i < stop; ++i) {
        const std::int32_t s = j.cur[i - w] + j.cur[i + w] + j.cur[i - 1] + j.cur[i + 1];
        j.prev[i] = (s >> 1) - j.prev[i];
        j.out[i] = j.bg[i];
    }
}

// The constants of the independent step for the viewer's rounding at the default parameters:
// v = trunc(e (k - 1) / k), the sample at trunc((W\2 Refract + a dx) / Refract), clamped.
struct IndependentJob {
    RowsJob rows;
    double k, kLess1, refract;
    std::int32_t twoDisturb, cx, cy, cxR, cyR;
};

// floor(n / d) for 0 <= n < 2^52: the product with the reciprocal is within one of it, and one
// exact correction each way makes it exact.
__attribute__((target("avx2"))) inline __m256d FloorQuotient(__m256d n, __m256d d,
                                                             __m256d inverse) {
    __m256d q = _mm256_floor_pd(_mm256_mul_pd(n, inverse));
    const __m256d r = _mm256_sub_pd(n, _mm256_mul_pd(q, d));
    q = _mm256_add_pd(q, _mm256_and_pd(_mm256_cmp_pd(r, d, _CMP_GE_OQ), _mm256_set1_pd(1)));
    return _mm256_sub_pd(
        q, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_set1_pd(1)));
}

__attribute__((target("avx2"))) inline __m256i Narrow(__m256d lo, __m256d hi) {
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

__attribute__((target("avx2"))) inline __m256d Low(__m256i v) {
    return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
}
__attribute__((target("avx2"))) inline __m256d High(__m256i v) {
    return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
}

// trunc((centre + a d) / Refract) for the eight lanes of a block, of its two halves each. A
// negative numerator truncates to a coordinate of at most 0, which clamps to 0: taken as 0.
__attribute__((target("avx2"))) inline __m256i SampleCoordinate(__m256d centre, __m256d aLow,
                                                                __m256d aHigh, __m256d dLow,
                                                                __m256d dHigh, __m256d refract,
                                                                __m256d inverseR) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d lo = _mm256_max_pd(_mm256_add_pd(centre, _mm256_mul_pd(aLow, dLow)), zero);
    const __m256d hi = _mm256_max_pd(_mm256_add_pd(centre, _mm256_mul_pd(aHigh, dHigh)), zero);
    return Narrow(FloorQuotient(lo, refract, inverseR), FloorQuotient(hi, refract, inverseR));
}

// Every cell of the rows, eight at a time: the benchmark's widths are whole blocks.
__attribute__((target("avx2"))) void IndependentRows(void* context, std::int64_t first,
                                                     std::int64_t end) {
    const IndependentJob& f = *static_cast<const IndependentJob*>(context);
    const RowsJob& j = f.rows;
    const std::int64_t w = j.w;
    const __m256d k = _mm256_set1_pd(f.k), kLess1 = _mm256_set1_pd(f.kLess1);
    const __m256d inverseK = _mm256_set1_pd(1 / f.k);
    const __m256d refract = _mm256_set1_pd(f.refract), inverseR = _mm256_set1_pd(1 / f.refract);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lastX = _mm256_set1_epi32(j.w - 1), lastY = _mm256_set1_epi32(j.h - 1);
    const __m256i zeroI = _mm256_setzero_si256();
    for (std::int64_t y = first; y < end; ++y) {
        const __m256d dy = _mm256_set1_pd(static_cast<double>(y - f.cy));
        for (std::int64_t x0 = 0; x0 < w; x0 += 8) {
            const std::int64_t i = y * w + x0;
            const __m256i s =
                _mm256_add_epi32(_mm256_add_epi32(Load(j.cur + i - w), Load(j.cur + i + w)),
                                 _mm256_add_epi32(Load(j.cur + i - 1), Load(j.cur + i + 1)));
            const __m256i half =
                _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_srli_epi32(s, 31)), 1);
            const __m256i e = _mm256_sub_epi32(half, Load(j.prev + i));
            const __m256i mag = _mm256_abs_epi32(e);
            const __m256i t = Narrow(FloorQuotient(_mm256_mul_pd(Low(mag), kLess1), k, inverseK),
                                     FloorQuotient(_mm256_mul_pd(High(mag), kLess1), k, inverseK));
            const __m256i v = _mm256_sign_epi32(t, e);
            const __m256i a = _mm256_sub_epi32(_mm256_set1_epi32(f.twoDisturb), v);
            const __m256i dx =
                _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(x0 - f.cx)), lane);
            const __m256d cxR = _mm256_set1_pd(f.cxR), cyR = _mm256_set1_pd(f.cyR);
            const __m256d aLow = Low(a), aHigh = High(a);
            const __m256i px = _mm256_max_epi32(
                _mm256_min_epi32(
                    SampleCoordinate(cxR, aLow, aHigh, Low(dx), High(dx), refract, inverseR),
                    lastX),
                zeroI);
            const __m256i py = _mm256_max_epi32(
                _mm256_min_epi32(SampleCoordinate(cyR, aLow, aHigh, dy, dy, refract, inverseR),
                                 lastY),
                zeroI);
            Store(j.prev + i, v);
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(py, _mm256_set1_epi32(j.w)), px);
            Store(j.out + i, _mm256_i32gather_epi32(reinterpret_cast<const int*>(j.bg), at, 4));
        }
    }
}
#endif

// One frame of a kernel over every row of the field, through the step's pool as the step is.
void FrameThroughPool(Pond& pond, RowTask task, void* context) {
    RunRowBands(pond.field.DisplayH, pond.field.DisplayW, task, context);
}

enum Kernel : int { kStep, kFloor, kIndependent, kKernels };
constexpr std::array<const char*, kKernels> kKernelNames{"step", "floor", "independent"};

void StepFrame(Pond& pond, Kernel kernel) {
    RippleField& field = pond.field;
    if (kernel == kStep) {
        StepField(field, kDefaultRippleParams, kViewerStep);
        return;
    }
#ifdef PLASH_BENCH_AVX2
    std::swap(field.CurOff, field.PrevOff);
    if (kernel == kFloor) {
        RowsJob job = JobOf(field);
        FrameThroughPool(pond, FloorRows, &job);
        return;
    }
    const RippleParams& p = kDefaultRippleParams;
    IndependentJob job{JobOf(field),
                       100.0 - p.Decay,
                       99.0 - p.Decay,
                       static_cast<double>(p.Refract),
                       2 * p.Disturb,
                       field.DisplayW / 2,
                       field.DisplayH / 2,
                       field.DisplayW / 2 * p.Refract,
                       field.DisplayH / 2 * p.Refract};
    FrameThroughPool(pond, IndependentRows, &job);
#endif
}

// One round per iteration: each kernel in turn (the order turning every round) steps its frames
// from the saved field. The iteration's time is the step's; the counters give each kernel's
// median time a frame and, per round, the step's time over the others', as median and range.
void BM_StepAgainstFloor(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the floor and the independent step need AVX2");
        return;
    }
    const int threads = UsePoolThreads(state.range(1));
    Pond pond(kSizes[state.range(0)], kBusy);
    if (pond.field.DisplayW % 8 != 0) {
        state.SkipWithError("the independent step takes whole blocks of eight cells a row");
        return;
    }
    const SavedWater saved(pond);

    // The independent step must be exact on this water: it is held to the step, which the tests
    // hold to the reference.
    std::vector<std::int32_t> heights[2];
    std::vector<std::uint32_t> pixels[2];
    for (Kernel kernel : {kStep, kIndependent}) {
        saved.Restore(pond);
        for (int frame = 0; frame <= kFramesPerRound; ++frame) StepFrame(pond, kernel);
        heights[kernel == kStep ? 0 : 1] = pond.field.Heights;
        pixels[kernel == kStep ? 0 : 1] = pond.out.words;
    }
    if (heights[0] != heights[1] || pixels[0] != pixels[1]) {
        state.SkipWithError("the independent step differs from the step");
        return;
    }
    saved.Restore(pond);
    StepField(pond.field, kDefaultRippleParams, kViewerStep);
    std::int64_t due = 0;
    for (const FieldSpan& span : pond.field.DueSpans) due += std::max(span.end - span.first, 0);

    std::array<std::vector<double>, kKernels> times;
    std::vector<double> overFloor, overIndependent;
    int round = 0;
    for (auto _ : state) {
        std::array<double, kKernels> seconds{};
        for (int n = 0; n < kKernels; ++n) {
            const auto kernel = static_cast<Kernel>((n + round) % kKernels);
            saved.Restore(pond);
            StepFrame(pond, kernel);
            const auto start = Clock::now();
            for (int frame = 0; frame < kFramesPerRound; ++frame) StepFrame(pond, kernel);
            seconds[kernel] =
                std::chrono::duration<double>(Clock::now() - start).count() / kFramesPerRound;
            times[kernel].push_back(seconds[kernel]);
        }
        ++round;
        overFloor.push_back(seconds[kStep] / seconds[kFloor]);
        overIndependent.push_back(seconds[kStep] / seconds[kIndependent]);
        state.SetIterationTime(seconds[kStep]);
    }
    for (int kernel = 0; kernel < kKernels; ++kernel)
        state.counters[std::string(kKernelNames[kernel]) + "_ms"] = Median(times[kernel]) * 1e3;
    const auto [floorLo, floorHi] = std::minmax_element(overFloor.begin(), overFloor.end());
    state.counters["x_floor"] = Median(overFloor);
    state.counters["x_floor_lo"] = *floorLo;
    state.counters["x_floor_hi"] = *floorHi;
    state.counters["x_independent"] = Median(overIndependent);
    state.counters["due"] = static_cast<double>(due) / static_cast<double>(pond.Cells());
    state.counters["threads"] = threads;
    SetStepThreads(0);
}

// Full HD and 4K at one thread, two, four, eight and one a core.
void RoundArgs(benchmark::internal::Benchmark* b) {
    for (int size : {1, 2}) {
        std::vector<int> counts{1, 2, 4, 8, AllCores()};
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
        for (int threads : counts)
            if (threads <= AllCores()) b->Args({size, threads});
    }
    b->ArgNames({"size", "threads"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_StepAgainstFloor)->Apply(RoundArgs)->Iterations(60);

}  // namespace
