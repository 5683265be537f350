// A prototype of the step in 16-bit lanes, sixteen cells a register, for the viewer's rounding
// (truncation) with Refract a power of two, beside the step, a copy of its 32-bit lanes and the
// floor of the memory traffic, on one saved busy field in interleaved rounds. Blocks whose
// inputs lie within +-B (B a power of two, chosen so that every sum, product and offset fits 16
// bits) run in 16-bit lanes; the others in the 32-bit lanes, then the exact wide path. Two
// storages: the field's own 32-bit heights packed to 16 bits on load, and 16-bit copies of the
// two generations (which halve the heights' traffic). Each kernel also runs without reading
// the picture (the sample index is stored instead), to show the arithmetic's own cost, and the
// picture is read three ways: through the step's queue of prefetched samples, the same asking
// for four lanes of sixteen only, and by vector gathers. Before timing, the 16-bit arithmetic is
// checked against the exact rules for every value it accepts, and every kernel's frames against
// the step's, on the busy water and on water too rough for the 16-bit lanes in many blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bench/pool_threads.h"
#include "bench/rain_pond.h"
#include "bench/saved_water.h"
#include "engine/ripple_field.h"
#include "engine/ripple_step_exact.h"
#include "engine/step_threads.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFramesPerRound = 4;

// The 16-bit copies of the saved heights; every height must fit them.
void Narrowed(const SavedWater& saved, std::vector<std::int16_t>& narrow) {
    narrow.resize(saved.heights.size());
    for (std::size_t i = 0; i < saved.heights.size(); ++i)
        narrow[i] = static_cast<std::int16_t>(saved.heights[i]);
}

bool FitsSixteenBits(const SavedWater& saved) {
    return std::all_of(saved.heights.begin(), saved.heights.end(), [](std::int32_t v) {
        return v >= std::numeric_limits<std::int16_t>::min() &&
               v <= std::numeric_limits<std::int16_t>::max();
    });
}

// What every kernel of a frame shares: buffers of both storages, sizes and the constants.
struct Job {
    StepFrame exact;  // the 32-bit buffers and the parameters, for the exact path
    const std::int16_t* cur16 = nullptr;
    std::int16_t* prev16 = nullptr;
    std::int32_t w = 0, h = 0, cx = 0, cy = 0;
    int refractLog2 = 0;
    // 32-bit lanes, as the step's
    std::uint32_t inBound32 = 0;
    std::uint32_t decayMagic32 = 0;
    int decayShift32 = 0;
    // 16-bit lanes: inputs in [-bound16, bound16)
    std::int32_t bound16 = 0;
    std::uint16_t decayMagic16 = 0;
    int decayShift16 = 0;
    std::int16_t c0 = 0;  // 2 Disturb - Refract: a = Refract + c0 - v
    FieldSpan* live = nullptr;
    std::uint64_t* tiles = nullptr;
    std::int32_t tileWords = 0;
    const std::uint32_t* curBounds = nullptr;
    std::uint32_t* newBounds = nullptr;
    std::atomic<bool>* overflow = nullptr;  // set when a block leaves the 16-bit storage's range
};

std::int64_t ExactOffsetCoordinate(std::int64_t half, std::int64_t last, std::int32_t v,
                                   std::int64_t d, const RippleParams& p) {
    const std::int64_t a = 2 * std::int64_t{p.Disturb} - v;
    const std::int64_t n = half * p.Refract + a * d;
    const std::int64_t q = std::clamp<std::int64_t>(n / p.Refract, -1, half * 2 + 2);
    return std::clamp<std::int64_t>(q, 0, last);
}

// Fails (with a reason) for frames the prototype does not cover.
const char* MakeJob(const RippleField& field, const RippleParams& p, Job& j) {
    j.w = field.DisplayW;
    j.h = field.DisplayH;
    j.cx = j.w / 2;
    j.cy = j.h / 2;
    const std::int64_t k = 100 - std::int64_t{p.Decay};
    if (k < 2 || !std::has_single_bit(static_cast<std::uint32_t>(p.Refract)) || p.Refract < 2 ||
        p.Refract > (1 << 15))
        return "the prototype takes 2 <= 100 - Decay and Refract a power of two up to 2^15";
    if (j.w % 16 != 0) return "the prototype takes whole blocks of sixteen cells a row";
    j.refractLog2 = std::countr_zero(static_cast<std::uint32_t>(p.Refract));
    // 32-bit lanes as the step sets them up.
    const int l = 32 - std::countl_zero(static_cast<std::uint32_t>(k - 1));
    j.decayShift32 = 31 + l;
    j.decayMagic32 = static_cast<std::uint32_t>(((std::uint64_t{1} << j.decayShift32) + k - 1) / k);
    const std::int64_t centreR = std::max(j.cx, j.cy) * std::int64_t{p.Refract};
    const std::int64_t reach =
        std::max<std::int64_t>(1, std::max(std::max<std::int64_t>(j.cx, j.w - 1 - j.cx),
                                           std::max<std::int64_t>(j.cy, j.h - 1 - j.cy)));
    const std::int64_t aLimit = std::min<std::int64_t>(
        (std::numeric_limits<std::int32_t>::max() - centreR) / reach, 1 << 30);
    const std::int64_t spare = (aLimit - std::abs(2 * std::int64_t{p.Disturb})) / 3;
    if (spare < 1) return "no room for the 32-bit lanes";
    j.inBound32 =
        std::bit_floor(static_cast<std::uint32_t>(std::min<std::int64_t>(spare, 1 << 28)));

    // 16-bit lanes: |v| < 3 B, so |c0 - v| <= |c0| + 3 B; the offset (c0 - v) d / Refract must
    // fit 16 bits, and |e| + k - 1 (the rounded-up quotient's numerator) must too.
    const std::int64_t c0 = 2 * std::int64_t{p.Disturb} - p.Refract;
    std::int64_t b = 1 << 12;
    while (b > 0 && ((std::abs(c0) + 3 * b) * reach >= (std::int64_t{1} << (15 + j.refractLog2)) ||
                     std::abs(c0) + 3 * b >= (1 << 15) || 3 * b + k - 1 >= (1 << 16)))
        b /= 2;
    if (b < 64) return "the parameters leave the 16-bit lanes too little room";
    j.bound16 = static_cast<std::int32_t>(b);
    j.c0 = static_cast<std::int16_t>(c0);
    // floor(n / k) as (n * magic) >> (16 + shift), the largest shift whose magic fits 16 bits;
    // checked below for every numerator the lanes can meet.
    int shift = 0;
    while (((std::uint64_t{1} << (17 + shift)) + k - 1) / k < (1u << 16)) ++shift;
    j.decayShift16 = shift;
    j.decayMagic16 = static_cast<std::uint16_t>(((std::uint64_t{1} << (16 + shift)) + k - 1) / k);
    return nullptr;
}

__attribute__((target("avx2"))) inline __m256i Load(const void* at) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}
__attribute__((target("avx2"))) inline void Store(void* at, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(at), v);
}

// Sixteen 32-bit heights from at, as 16-bit lanes in order; out-of-range ones saturate, which
// the range test then rejects.
__attribute__((target("avx2"))) inline __m256i LoadNarrow(const std::int32_t* at) {
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(Load(at), Load(at + 8)), 0xD8);
}

// The damped new height of sixteen cells from e, for |e| < 3 B: trunc(e (k - 1) / k) as
// |e| - ceil(|e| / k) with the sign of e, the quotient by multiply-high.
__attribute__((target("avx2"))) inline __m256i Damp16(__m256i e, __m256i kLess1, __m256i magic,
                                                      __m128i shift) {
    const __m256i mag = _mm256_abs_epi16(e);
    const __m256i q =
        _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(mag, kLess1), magic), shift);
    return _mm256_sign_epi16(_mm256_sub_epi16(mag, q), e);
}

// The sample coordinate along one axis: own + floor(f d / Refract), clamped to [0, last], where
// f = c0 - v; the 32-bit product taken as its two halves and shifted across them.
__attribute__((target("avx2"))) inline __m256i Coordinate16(__m256i f, __m256i d, __m256i own,
                                                            __m256i last, __m128i left,
                                                            __m128i right) {
    const __m256i lo = _mm256_mullo_epi16(f, d), hi = _mm256_mulhi_epi16(f, d);
    const __m256i q = _mm256_or_si256(_mm256_sll_epi16(hi, left), _mm256_srl_epi16(lo, right));
    return _mm256_min_epi16(_mm256_max_epi16(_mm256_adds_epi16(own, q), _mm256_setzero_si256()),
                            last);
}

// The background samples of the blocks computed last, read some blocks later (as the step's).
template <int Lanes, unsigned Lead, int PrefetchEvery = 1>
class Samples {
  public:
    explicit Samples(const std::uint32_t* bg) : bg_(bg) {}
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;
    ~Samples() {
        while (tail_ != head_) Pop();
    }
    __attribute__((target("avx2"))) void Push(const __m256i* at, std::uint32_t* out) {
        Entry& e = ring_[head_ % kSize];
        for (int n = 0; n < Lanes / 8; ++n) Store(e.at + 8 * n, at[n]);
        e.out = out;
        for (int j = 0; j < Lanes; j += PrefetchEvery)
            _mm_prefetch(reinterpret_cast<const char*>(bg_ + e.at[j]), _MM_HINT_T0);
        if (++head_ - tail_ > Lead) Pop();
    }

  private:
    static constexpr unsigned kSize = 2 * Lead;
    struct Entry {
        alignas(32) std::int32_t at[Lanes];
        std::uint32_t* out;
    };
    void Pop() {
        const Entry& e = ring_[tail_++ % kSize];
        for (int j = 0; j < Lanes; ++j) e.out[j] = bg_[e.at[j]];
    }
    const std::uint32_t* bg_;
    unsigned head_ = 0, tail_ = 0;
    Entry ring_[kSize];
};
using Samples8 = Samples<8, 16>;
using Samples16 = Samples<16, 8>;
// Four lanes of sixteen asked for ahead: neighbouring cells mostly sample one line.
using SparseSamples16 = Samples<16, 8, 5>;

// What a row's blocks gather for the step's bookkeeping: the live span, the changed tiles and
// the bound of the new heights (the 32-bit lanes' in a vector).
struct RowState {
    FieldSpan live;
    std::uint32_t bound = 0;
    std::uint64_t* tiles;
    __m256i bound32{};
    __attribute__((target("avx2"))) std::uint32_t Bound() const {
        const __m128i h4 =
            _mm_or_si128(_mm256_castsi256_si128(bound32), _mm256_extracti128_si256(bound32, 1));
        const __m128i h2 = _mm_or_si128(h4, _mm_unpackhi_epi64(h4, h4));
        const __m128i h1 = _mm_or_si128(h2, _mm_srli_epi64(h2, 32));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(h1)) | bound;
    }
    void Note(bool nonZero, bool changed, std::int32_t x, std::int32_t lanes) {
        if (nonZero) {
            if (live.Empty()) live.first = x;
            live.end = x + lanes;
        }
        if (changed) {
            const auto a = static_cast<std::uint32_t>(x) / kChangedTile;
            const auto b = static_cast<std::uint32_t>(x + lanes - 1) / kChangedTile;
            for (std::uint32_t t = a; t <= b; ++t) tiles[t / 64] |= std::uint64_t{1} << (t % 64);
        }
    }
};

// A copy of the step's 32-bit block for this rounding, Refract a power of two: eight cells from
// index i, false with nothing written when an input leaves the exact range.
template <bool Fetch>
__attribute__((target("avx2"))) inline bool Block32(const Job& j, std::ptrdiff_t i, std::int32_t x,
                                                    bool checked, Samples8& samples,
                                                    RowState& row) {
    const std::ptrdiff_t w = j.w;
    const StepFrame& f = j.exact;
    const std::int32_t* c = f.cur + i;
    std::int32_t* p = f.prev + i;
    const __m256i up = Load(c - w), down = Load(c + w), left = Load(c - 1), right = Load(c + 1);
    const __m256i old = Load(p);
    if (checked) {
        const __m256i bias = _mm256_set1_epi32(static_cast<std::int32_t>(j.inBound32));
        const __m256i range = _mm256_or_si256(
            _mm256_or_si256(
                _mm256_or_si256(_mm256_add_epi32(up, bias), _mm256_add_epi32(down, bias)),
                _mm256_or_si256(_mm256_add_epi32(left, bias), _mm256_add_epi32(right, bias))),
            _mm256_add_epi32(old, bias));
        const __m256i mask = _mm256_set1_epi32(static_cast<std::int32_t>(~(2 * j.inBound32 - 1)));
        if (!_mm256_testz_si256(range, mask)) return false;
    }
    const __m256i s = _mm256_add_epi32(_mm256_add_epi32(up, down), _mm256_add_epi32(left, right));
    const __m256i half = _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_srli_epi32(s, 31)), 1);
    const __m256i e = _mm256_sub_epi32(half, old);
    const __m256i mag = _mm256_abs_epi32(e);
    const __m256i n = _mm256_add_epi32(
        mag, _mm256_set1_epi32(static_cast<std::int32_t>(100 - f.params.Decay - 1)));
    const __m256i magic = _mm256_set1_epi32(static_cast<std::int32_t>(j.decayMagic32));
    const __m128i shift = _mm_cvtsi32_si128(j.decayShift32);
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(n, magic), shift);
    const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), magic), shift);
    const __m256i q = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    const __m256i t = _mm256_sub_epi32(mag, q);
    const __m256i v = _mm256_sign_epi32(t, e);
    Store(p, v);
    const __m256i zero = _mm256_setzero_si256();
    row.bound32 = _mm256_or_si256(row.bound32, t);  // |v|: t is 0 where e is
    const bool changed = _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, Load(c))) != -1;
    row.Note(!_mm256_testz_si256(v, v), changed, x, 8);
    const __m256i fa = _mm256_sub_epi32(_mm256_set1_epi32(2 * f.params.Disturb), v);
    const __m256i refract = _mm256_set1_epi32(f.params.Refract);
    std::uint32_t* out = f.out + i;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(fa, refract)) == -1) {
        Store(out, Load(f.bg + i));
        return true;
    }
    const __m128i rs = _mm_cvtsi32_si128(j.refractLog2);
    const __m256i dx =
        _mm256_add_epi32(_mm256_set1_epi32(x - j.cx), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i dy = _mm256_set1_epi32(static_cast<std::int32_t>(i / w) - j.cy);
    const __m256i nx = _mm256_max_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(j.cx * f.params.Refract), _mm256_mullo_epi32(fa, dx)),
        zero);
    const __m256i ny = _mm256_max_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(j.cy * f.params.Refract), _mm256_mullo_epi32(fa, dy)),
        zero);
    const __m256i px = _mm256_min_epi32(_mm256_srl_epi32(nx, rs), _mm256_set1_epi32(j.w - 1));
    const __m256i py = _mm256_min_epi32(_mm256_srl_epi32(ny, rs), _mm256_set1_epi32(j.h - 1));
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(py, _mm256_set1_epi32(j.w)), px);
    if constexpr (Fetch)
        samples.Push(&at, out);
    else
        Store(out, at);
    return true;
}

// Eight cells in the 32-bit lanes, or exactly when they do not fit them.
template <bool Fetch>
__attribute__((target("avx2"))) inline void Cells32(const Job& j, std::int64_t y, std::int32_t x,
                                                    bool checked, Samples8& samples,
                                                    RowState& row) {
    const std::ptrdiff_t i = y * j.w + x;
    if (Block32<Fetch>(j, i, x, checked, samples, row)) return;
    ExactCells(j.exact, y, x, x + 8);
    bool nonZero = false, changed = false;
    for (int n = 0; n < 8; ++n) {
        nonZero |= j.exact.prev[i + n] != 0;
        changed |= j.exact.prev[i + n] != j.exact.cur[i + n];
        row.bound |= Magnitude(j.exact.prev[i + n]);
    }
    row.Note(nonZero, changed, x, 8);
}

// The row bounds of every input of row y's cells.
inline std::uint32_t InputBound(const Job& j, std::int64_t y) {
    return (y > 0 ? j.curBounds[y - 1] : 0) | j.curBounds[y] |
           (y + 1 < j.h ? j.curBounds[y + 1] : 0) | j.newBounds[y];
}

// The step's 32-bit lanes over rows [first, end).
template <bool Fetch>
__attribute__((target("avx2"))) void Rows32(void* context, std::int64_t first, std::int64_t end) {
    const Job& j = *static_cast<const Job*>(context);
    Samples8 samples(j.exact.bg);
    for (std::int64_t y = first; y < end; ++y) {
        const bool checked = InputBound(j, y) >= j.inBound32;
        RowState row{{}, 0, j.tiles + y * j.tileWords};
        for (std::int32_t x = 0; x < j.w; x += 8) Cells32<Fetch>(j, y, x, checked, samples, row);
        j.live[y] = row.live;
        j.newBounds[y] = row.Bound();
    }
}

// How a kernel reads the picture: not at all (the sample's index is stored instead), through
// the step's queue of prefetched samples, or by vector gathers at once.
enum class Fetch { kNone, kQueue, kSparseQueue, kGather };

// The 16-bit lanes over rows [first, end), from 32-bit heights (Narrow false) or from 16-bit
// copies (Narrow true, which every height must fit).
template <bool Narrow, Fetch Reads>
__attribute__((target("avx2"))) void Rows16(void* context, std::int64_t first, std::int64_t end) {
    const Job& j = *static_cast<const Job*>(context);
    const std::ptrdiff_t w = j.w;
    const StepFrame& f = j.exact;
    Samples8 samples8(f.bg);
    Samples16 samples16(f.bg);
    SparseSamples16 sparse16(f.bg);
    const __m256i bias = _mm256_set1_epi16(static_cast<std::int16_t>(j.bound16));
    const __m256i mask = _mm256_set1_epi16(static_cast<std::int16_t>(~(2 * j.bound16 - 1)));
    const __m256i kLess1 = _mm256_set1_epi16(static_cast<std::int16_t>(99 - f.params.Decay));
    const __m256i magic = _mm256_set1_epi16(static_cast<std::int16_t>(j.decayMagic16));
    const __m128i dShift = _mm_cvtsi32_si128(j.decayShift16);
    const __m128i left = _mm_cvtsi32_si128(16 - j.refractLog2);
    const __m128i right = _mm_cvtsi32_si128(j.refractLog2);
    const __m256i c0 = _mm256_set1_epi16(j.c0);
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i lastX = _mm256_set1_epi16(static_cast<std::int16_t>(j.w - 1));
    const __m256i lastY = _mm256_set1_epi16(static_cast<std::int16_t>(j.h - 1));
    const __m256i w16 = _mm256_set1_epi16(static_cast<std::int16_t>(j.w));
    const __m256i zero = _mm256_setzero_si256();
    for (std::int64_t y = first; y < end; ++y) {
        const std::uint32_t inputs = InputBound(j, y);
        const bool checked = inputs >= static_cast<std::uint32_t>(j.bound16);
        const bool checked32 = inputs >= j.inBound32;
        const __m256i dy = _mm256_set1_epi16(static_cast<std::int16_t>(y - j.cy));
        const __m256i ownY = _mm256_set1_epi16(static_cast<std::int16_t>(y));
        RowState row{{}, 0, j.tiles + y * j.tileWords};
        __m256i bound = zero;
        for (std::int32_t x = 0; x < j.w; x += 16) {
            const std::ptrdiff_t i = y * w + x;
            __m256i up, down, lt, rt, old, drawn;
            if constexpr (Narrow) {
                const std::int16_t* c = j.cur16 + i;
                up = Load(c - w), down = Load(c + w), lt = Load(c - 1), rt = Load(c + 1);
                old = Load(j.prev16 + i);
                drawn = Load(c);
            } else {
                const std::int32_t* c = f.cur + i;
                up = LoadNarrow(c - w), down = LoadNarrow(c + w), lt = LoadNarrow(c - 1),
                rt = LoadNarrow(c + 1);
                old = LoadNarrow(f.prev + i);
            }
            if (checked) {
                const __m256i range = _mm256_or_si256(
                    _mm256_or_si256(
                        _mm256_or_si256(_mm256_add_epi16(up, bias), _mm256_add_epi16(down, bias)),
                        _mm256_or_si256(_mm256_add_epi16(lt, bias), _mm256_add_epi16(rt, bias))),
                    _mm256_add_epi16(old, bias));
                if (!_mm256_testz_si256(range, mask)) {
                    if constexpr (Narrow) {
                        // 16-bit storage has no wider lanes to fall back to: the frame is void.
                        j.overflow->store(true, std::memory_order_relaxed);
                        continue;
                    } else {
                        constexpr bool kReads = Reads != Fetch::kNone;
                        Cells32<kReads>(j, y, x, checked32, samples8, row);
                        Cells32<kReads>(j, y, x + 8, checked32, samples8, row);
                        continue;
                    }
                }
            }
            const __m256i s =
                _mm256_add_epi16(_mm256_add_epi16(up, down), _mm256_add_epi16(lt, rt));
            const __m256i half =
                _mm256_srai_epi16(_mm256_add_epi16(s, _mm256_srli_epi16(s, 15)), 1);
            const __m256i v = Damp16(_mm256_sub_epi16(half, old), kLess1, magic, dShift);
            bool changed;
            if constexpr (Narrow) {
                Store(j.prev16 + i, v);
                changed = _mm256_movemask_epi8(_mm256_cmpeq_epi16(v, drawn)) != -1;
            } else {
                const __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v));
                const __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1));
                Store(f.prev + i, lo);
                Store(f.prev + i + 8, hi);
                changed = _mm256_movemask_epi8(
                              _mm256_and_si256(_mm256_cmpeq_epi32(lo, Load(f.cur + i)),
                                               _mm256_cmpeq_epi32(hi, Load(f.cur + i + 8)))) != -1;
            }
            bound = _mm256_or_si256(bound, _mm256_abs_epi16(v));
            row.Note(!_mm256_testz_si256(v, v), changed, x, 16);
            const __m256i fa = _mm256_sub_epi16(c0, v);
            std::uint32_t* out = f.out + i;
            if (_mm256_testz_si256(fa, fa)) {  // every cell samples its own pixel
                Store(out, Load(f.bg + i));
                Store(out + 8, Load(f.bg + i + 8));
                continue;
            }
            const __m256i ownX =
                _mm256_add_epi16(_mm256_set1_epi16(static_cast<std::int16_t>(x)), lane);
            const __m256i dx =
                _mm256_sub_epi16(ownX, _mm256_set1_epi16(static_cast<std::int16_t>(j.cx)));
            const __m256i px = Coordinate16(fa, dx, ownX, lastX, left, right);
            const __m256i py = Coordinate16(fa, dy, ownY, lastY, left, right);
            // py w + px in 32 bits: the unpacks take lanes 0-3 and 8-11, then 4-7 and 12-15.
            const __m256i rowLo = _mm256_mullo_epi16(py, w16), rowHi = _mm256_mulhi_epu16(py, w16);
            const __m256i a = _mm256_add_epi32(_mm256_unpacklo_epi16(rowLo, rowHi),
                                               _mm256_unpacklo_epi16(px, zero));
            const __m256i b = _mm256_add_epi32(_mm256_unpackhi_epi16(rowLo, rowHi),
                                               _mm256_unpackhi_epi16(px, zero));
            const __m256i at[2] = {_mm256_permute2x128_si256(a, b, 0x20),
                                   _mm256_permute2x128_si256(a, b, 0x31)};
            if constexpr (Reads == Fetch::kQueue) {
                samples16.Push(at, out);
            } else if constexpr (Reads == Fetch::kSparseQueue) {
                sparse16.Push(at, out);
            } else if constexpr (Reads == Fetch::kGather) {
                const auto* bg = reinterpret_cast<const int*>(f.bg);
                Store(out, _mm256_i32gather_epi32(bg, at[0], 4));
                Store(out + 8, _mm256_i32gather_epi32(bg, at[1], 4));
            } else {
                Store(out, at[0]);
                Store(out + 8, at[1]);
            }
        }
        const __m128i h8 =
            _mm_or_si128(_mm256_castsi256_si128(bound), _mm256_extracti128_si256(bound, 1));
        const __m128i h4 = _mm_or_si128(h8, _mm_unpackhi_epi64(h8, h8));
        const __m128i h2 = _mm_or_si128(h4, _mm_srli_epi64(h4, 32));
        const __m128i h1 = _mm_or_si128(h2, _mm_srli_epi32(h2, 16));
        j.live[y] = row.live;
        j.newBounds[y] = (static_cast<std::uint32_t>(_mm_cvtsi128_si32(h1)) & 0xffff) | row.Bound();
    }
}

// The floor with 16-bit heights: the same loads and stores as the 16-bit storage's step.
__attribute__((target("avx2"))) void Floor16(void* context, std::int64_t first, std::int64_t end) {
    const Job& j = *static_cast<const Job*>(context);
    const std::int64_t w = j.w;
    for (std::int64_t i = first * w; i < end * w; i += 16) {
        const std::int16_t* c = j.cur16 + i;
        const __m256i s = _mm256_add_epi16(_mm256_add_epi16(Load(c - w), Load(c + w)),
                                           _mm256_add_epi16(Load(c - 1), Load(c + 1)));
        Store(j.prev16 + i, _mm256_sub_epi16(_mm256_srai_epi16(s, 1), Load(j.prev16 + i)));
        Store(j.exact.out + i, Load(j.exact.bg + i));
        Store(j.exact.out + i + 8, Load(j.exact.bg + i + 8));
    }
}

// The floor of the field's own storage, as the step's floor benchmark makes it.
__attribute__((target("avx2"))) void Floor32(void* context, std::int64_t first, std::int64_t end) {
    const Job& j = *static_cast<const Job*>(context);
    const std::int64_t w = j.w;
    for (std::int64_t i = first * w; i < end * w; i += 8) {
        const std::int32_t* c = j.exact.cur + i;
        const __m256i s = _mm256_add_epi32(_mm256_add_epi32(Load(c - w), Load(c + w)),
                                           _mm256_add_epi32(Load(c - 1), Load(c + 1)));
        Store(j.exact.prev + i, _mm256_sub_epi32(_mm256_srai_epi32(s, 1), Load(j.exact.prev + i)));
        Store(j.exact.out + i, Load(j.exact.bg + i));
    }
}

// Checks the 16-bit arithmetic against the exact rules for every value the lanes accept: the
// damping for every e with |e| < 3 B, and both coordinates for every new height |v| < 3 B at
// every distance from the centre the field has.
__attribute__((target("avx2"))) bool ArithmeticExact(const Job& j, const RippleParams& p) {
    const std::int32_t b3 = 3 * j.bound16;
    const __m256i kLess1 = _mm256_set1_epi16(static_cast<std::int16_t>(99 - p.Decay));
    const __m256i magic = _mm256_set1_epi16(static_cast<std::int16_t>(j.decayMagic16));
    const __m128i dShift = _mm_cvtsi32_si128(j.decayShift16);
    const std::int64_t k = 100 - p.Decay;
    alignas(32) std::int16_t lanes[16];
    for (std::int32_t e0 = -b3; e0 < b3; e0 += 16) {
        for (int n = 0; n < 16; ++n) lanes[n] = static_cast<std::int16_t>(std::min(e0 + n, b3 - 1));
        Store(lanes, Damp16(Load(lanes), kLess1, magic, dShift));
        for (int n = 0; n < 16; ++n)
            if (lanes[n] != std::min(e0 + n, b3 - 1) * (k - 1) / k) return false;
    }
    const __m128i left = _mm_cvtsi32_si128(16 - j.refractLog2);
    const __m128i right = _mm_cvtsi32_si128(j.refractLog2);
    for (const bool across : {true, false}) {
        const std::int32_t half = across ? j.cx : j.cy, last = (across ? j.w : j.h) - 1;
        const __m256i lastV = _mm256_set1_epi16(static_cast<std::int16_t>(last));
        for (std::int32_t v = -b3 + 1; v < b3; ++v) {
            const __m256i fa = _mm256_set1_epi16(static_cast<std::int16_t>(j.c0 - v));
            for (std::int32_t own0 = 0; own0 <= last; own0 += 16) {
                alignas(32) std::int16_t own[16], d[16];
                for (int n = 0; n < 16; ++n) {
                    own[n] = static_cast<std::int16_t>(std::min(own0 + n, last));
                    d[n] = static_cast<std::int16_t>(own[n] - half);
                }
                Store(lanes, Coordinate16(fa, Load(d), Load(own), lastV, left, right));
                for (int n = 0; n < 16; ++n)
                    if (lanes[n] != ExactOffsetCoordinate(half, last, v, d[n], p)) return false;
            }
        }
    }
    return true;
}

enum Kernel : int {
    kStep,
    kFloor,
    kLanes32,
    kLanes16,
    kNarrow16,
    kFloor16,
    kLanes32NoFetch,
    kLanes16NoFetch,
    kNarrow16NoFetch,
    kLanes16Gather,
    kNarrow16Gather,
    kLanes16Sparse,
    kKernels
};
constexpr std::array<const char*, kKernels> kNames{"step",
                                                   "floor",
                                                   "lanes32",
                                                   "lanes16",
                                                   "narrow16",
                                                   "floor16",
                                                   "lanes32_nofetch",
                                                   "lanes16_nofetch",
                                                   "narrow16_nofetch",
                                                   "lanes16_gather",
                                                   "narrow16_gather",
                                                   "lanes16_sparse"};
constexpr std::array<RowTask, kKernels> kTasks{nullptr,  // the step itself
                                               Floor32,
                                               Rows32<true>,
                                               Rows16<false, Fetch::kQueue>,
                                               Rows16<true, Fetch::kQueue>,
                                               Floor16,
                                               Rows32<false>,
                                               Rows16<false, Fetch::kNone>,
                                               Rows16<true, Fetch::kNone>,
                                               Rows16<false, Fetch::kGather>,
                                               Rows16<true, Fetch::kGather>,
                                               Rows16<false, Fetch::kSparseQueue>};
// Whether a kernel keeps its heights in the 16-bit copies.
constexpr bool IsNarrow(Kernel k) {
    return k == kNarrow16 || k == kFloor16 || k == kNarrow16NoFetch || k == kNarrow16Gather;
}

struct Bench {
    Pond& pond;
    std::vector<std::int16_t> narrow;
    std::atomic<bool> overflow{false};

    void Restore(const SavedWater& saved) {
        saved.Restore(pond);
        Narrowed(saved, narrow);
    }

    void Frame(Kernel kernel) {
        RippleField& field = pond.field;
        if (kernel == kStep) {
            StepField(field, kDefaultRippleParams, kViewerStep);
            return;
        }
        std::swap(field.CurOff, field.PrevOff);
        Job j;
        MakeJob(field, kDefaultRippleParams, j);
        j.exact.cur = field.Heights.data() + field.CurOff;
        j.exact.prev = field.Heights.data() + field.PrevOff;
        j.exact.bg = field.BgPixels;
        j.exact.out = field.OutPixels;
        j.exact.w = field.DisplayW;
        j.exact.h = field.DisplayH;
        j.exact.halfW = j.cx;
        j.exact.halfH = j.cy;
        j.exact.params = kDefaultRippleParams;
        j.exact.variant = kViewerStep;
        j.cur16 = narrow.data() + field.CurOff;
        j.prev16 = narrow.data() + field.PrevOff;
        j.live = LiveSpansOf(field, BufferAt(field, field.PrevOff));
        j.tiles = field.RowTiles.data();
        j.tileWords = field.TileWords;
        j.curBounds = RowBoundsOf(field, BufferAt(field, field.CurOff));
        j.newBounds = RowBoundsOf(field, BufferAt(field, field.PrevOff));
        j.overflow = &overflow;
        RunRowBands(field.DisplayH, field.DisplayW, kTasks[kernel], &j);
    }
};

// Whether the kernel's frames from the saved water are the step's, heights and pixels.
bool SameAsStep(Bench& bench, const SavedWater& saved, Kernel kernel,
                const std::vector<std::int32_t>& heights,
                const std::vector<std::uint32_t>& pixels) {
    bench.Restore(saved);
    for (int frame = 0; frame <= kFramesPerRound; ++frame) bench.Frame(kernel);
    std::vector<std::int32_t> got = bench.pond.field.Heights;
    if (IsNarrow(kernel)) std::copy(bench.narrow.begin(), bench.narrow.end(), got.begin());
    return got == heights && bench.pond.out.words == pixels;
}

// The way out of the 16-bit lanes: the busy water's heights made twelve times as high, so that
// many blocks leave their range and take the 32-bit lanes, must still give the step's frames.
// Fails with the kernel that differs.
const char* RoughWaterDiffers(Size size) {
    Pond pond(size, kBusy);
    for (std::int32_t& v : pond.field.Heights) v *= 12;
    std::fill(pond.field.RowBounds.begin(), pond.field.RowBounds.end(), ~std::uint32_t{0});
    const SavedWater saved(pond);
    Bench bench{pond, {}, {}};
    bench.Restore(saved);
    for (int frame = 0; frame <= kFramesPerRound; ++frame) bench.Frame(kStep);
    const std::vector<std::int32_t> heights = pond.field.Heights;
    const std::vector<std::uint32_t> pixels = pond.out.words;
    for (const Kernel kernel : {kLanes32, kLanes16, kLanes16Gather, kLanes16Sparse})
        if (!SameAsStep(bench, saved, kernel, heights, pixels)) return kNames[kernel];
    return nullptr;
}

constexpr Size kLaneSizes[] = {{256, 128}, {1920, 1080}, {3840, 2160}};

// One round per iteration: every kernel in turn (the order turning each round) steps its frames
// from the saved field. Counters: each kernel's median time a frame, and per round its time over
// the floor of the field's own storage (median, low, high); the narrow kernels also over the
// floor of 16-bit heights.
void BM_StepLanes16(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the prototype needs AVX2");
        return;
    }
    const int threads = UsePoolThreads(state.range(1));
    Pond pond(kLaneSizes[state.range(0)], kBusy);
    Job probe;
    if (const char* why = MakeJob(pond.field, kDefaultRippleParams, probe)) {
        state.SkipWithError(why);
        return;
    }
    // Checked once a size: every height at every distance takes a while at 4K.
    static std::vector<std::int64_t> checkedSizes;
    const std::int64_t sizeKey = std::int64_t{probe.w} << 32 | probe.h;
    const bool known =
        std::find(checkedSizes.begin(), checkedSizes.end(), sizeKey) != checkedSizes.end();
    if (!known && !ArithmeticExact(probe, kDefaultRippleParams)) {
        state.SkipWithError("the 16-bit arithmetic differs from the exact rules");
        return;
    }
    if (!known) {
        if (const char* kernel = RoughWaterDiffers(kLaneSizes[state.range(0)])) {
            state.SkipWithError(
                (std::string(kernel) + " differs from the step on rough water").c_str());
            return;
        }
        checkedSizes.push_back(sizeKey);
    }
    const SavedWater saved(pond);
    if (!FitsSixteenBits(saved)) {
        state.SkipWithError("the saved water has heights beyond 16 bits");
        return;
    }
    Bench bench{pond, {}, {}};

    // Every kernel that computes the step must leave the step's heights and pixels.
    bench.Restore(saved);
    for (int frame = 0; frame <= kFramesPerRound; ++frame) bench.Frame(kStep);
    const std::vector<std::int32_t> heights = pond.field.Heights;
    const std::vector<std::uint32_t> pixels = pond.out.words;
    for (int n = kLanes32; n < kKernels; ++n) {
        const auto kernel = static_cast<Kernel>(n);
        if (kernel == kFloor16 || (kernel >= kLanes32NoFetch && kernel <= kNarrow16NoFetch))
            continue;
        if (!SameAsStep(bench, saved, kernel, heights, pixels)) {
            state.SkipWithError((std::string(kNames[kernel]) + " differs from the step").c_str());
            return;
        }
    }
    // The blocks outside the 16-bit lanes' range on the saved water.
    std::int64_t wide = 0, blocks = 0;
    {
        const RippleField& f = pond.field;
        for (std::int64_t y = 0; y < f.DisplayH; ++y)
            for (std::int64_t x = 0; x < f.DisplayW; x += 16, ++blocks) {
                bool fits = true;
                for (std::int64_t n = 0; n < 16; ++n)
                    for (const std::ptrdiff_t at :
                         {saved.curOff + y * f.DisplayW + x + n - f.DisplayW,
                          saved.curOff + y * f.DisplayW + x + n + f.DisplayW,
                          saved.curOff + y * f.DisplayW + x + n - 1,
                          saved.curOff + y * f.DisplayW + x + n + 1,
                          saved.prevOff + y * f.DisplayW + x + n}) {
                        const std::int32_t v = saved.heights[static_cast<std::size_t>(at)];
                        fits &= v >= -probe.bound16 && v < probe.bound16;
                    }
                wide += !fits;
            }
    }

    std::array<std::vector<double>, kKernels> times;
    std::array<std::vector<double>, kKernels> overFloor;
    std::array<std::vector<double>, kKernels> overFloor16;
    int round = 0;
    for (auto _ : state) {
        std::array<double, kKernels> seconds{};
        for (int n = 0; n < kKernels; ++n) {
            const auto kernel = static_cast<Kernel>((n + round) % kKernels);
            bench.Restore(saved);
            bench.Frame(kernel);
            const auto start = Clock::now();
            for (int frame = 0; frame < kFramesPerRound; ++frame) bench.Frame(kernel);
            seconds[kernel] =
                std::chrono::duration<double>(Clock::now() - start).count() / kFramesPerRound;
            times[kernel].push_back(seconds[kernel]);
        }
        ++round;
        for (int k = 0; k < kKernels; ++k) {
            overFloor[k].push_back(seconds[k] / seconds[kFloor]);
            overFloor16[k].push_back(seconds[k] / seconds[kFloor16]);
        }
        state.SetIterationTime(seconds[kLanes16]);
        if (bench.overflow.load()) {
            state.SkipWithError("a block left the 16-bit storage's range");
            break;
        }
    }
    for (int k = 0; k < kKernels; ++k) {
        const std::string name = kNames[k];
        state.counters[name + "_ms"] = Median(times[k]) * 1e3;
        if (k == kFloor) continue;
        const auto [lo, hi] = std::minmax_element(overFloor[k].begin(), overFloor[k].end());
        state.counters[name + "_xf"] = Median(overFloor[k]);
        state.counters[name + "_xf_lo"] = *lo;
        state.counters[name + "_xf_hi"] = *hi;
        if (IsNarrow(static_cast<Kernel>(k)) && k != kFloor16)
            state.counters[name + "_xf16"] = Median(overFloor16[k]);
    }
    state.counters["wide_blocks"] = static_cast<double>(wide) / static_cast<double>(blocks);
    state.counters["threads"] = threads;
    SetStepThreads(0);
}

// In cache (256 x 128), Full HD and 4K, at one thread, two and one a core.
void LaneArgs(benchmark::internal::Benchmark* b) {
    for (int size : {0, 1, 2}) {
        std::vector<int> counts{1, 2, AllCores()};
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
        for (int threads : counts) b->Args({size, threads});
    }
    b->ArgNames({"size", "threads"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_StepLanes16)->Apply(LaneArgs)->Iterations(40);

}  // namespace
#endif
