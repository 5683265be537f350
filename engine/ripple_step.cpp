// The frame step: exact 32-bit lanes with multiply-and-shift division by the frame's constant
// divisors, chosen per processor at run time, rows split over the worker pool; any block of
// cells whose values could leave the 32-bit range is done by the exact wide path instead.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>

#include "engine/field_spans.h"
#include "engine/ripple_field.h"
#include "engine/ripple_step_exact.h"
#include "engine/step_threads.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int kLanes = 8;
// Inputs within +-2^28 keep every sum, difference and product of the fast lanes in 32 bits.
constexpr std::uint32_t kInputBias = 1u << 28;
constexpr int kInputShift = 29;

// floor(n / d) for 0 <= n < 2^31 as (n * magic) >> shift: magic = ceil(2^(31 + l) / d) with
// l = ceil(log2 d) fits in 32 bits and is exact over the whole range.
struct Divider {
    std::uint32_t d = 1;
    std::uint32_t magic = 1u << 31;
    int shift = 31;

    static Divider For(std::uint32_t d) {
        Divider div;
        div.d = d;
        const int l = d <= 1 ? 0 : 32 - std::countl_zero(d - 1);
        div.shift = 31 + l;
        div.magic = static_cast<std::uint32_t>(((std::uint64_t{1} << div.shift) + d - 1) / d);
        return div;
    }
};

// Per-frame constants of the fast lanes.
struct FastFrame {
    StepFrame base;
    Divider decay;    // by k = 100 - Decay, 1 <= k < 2^31
    Divider refract;  // by Refract > 0
    std::int32_t twoDisturb = 0;
    std::int32_t aLimit = 0;  // |a| at most this keeps the sample numerators below 2^31
    // Inputs in [-inBound, inBound) keep every value of the vector lanes exact, the refraction
    // factor within aLimit included; a power of two.
    std::uint32_t inBound = 0;
    int refractLog2 = -1;  // log2 Refract when it is a power of two
    std::int32_t cxR = 0, cyR = 0, cx = 0, cy = 0;
    std::int32_t lastX = 0, lastY = 0, w = 0;
    const FieldSpan* due = nullptr;  // per row, the columns to compute
    FieldSpan* live = nullptr;       // per row, written: the columns left non-zero
    std::uint64_t* tiles = nullptr;  // per row, set: the tiles of cells whose height changed
    std::int32_t tileWords = 0;
    const std::uint32_t* curBounds = nullptr;  // per row, the row bounds of the buffer at CurOff
    std::uint32_t* newBounds = nullptr;        // per row, read, then written: those at PrevOff
};

inline std::uint32_t U(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
inline std::int32_t S(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

inline std::uint32_t Quotient(std::uint32_t n, const Divider& div) {
    return static_cast<std::uint32_t>((std::uint64_t{n} * div.magic) >> div.shift);
}

// n / d rounded as asked, for 0 <= n < 2^31; truncation is the floor here.
template <StepRounding R>
inline std::uint32_t RoundQuotient(std::uint32_t n, const Divider& div) {
    const std::uint32_t q = Quotient(n, div);
    if constexpr (R == StepRounding::Truncate) {
        return q;
    } else {
        const std::uint32_t twiceRest = 2 * (n - q * div.d);
        return q + ((twiceRest > div.d) | ((twiceRest == div.d) & (q & 1)));
    }
}

// The columns of one row's newest heights that are not zero, gathered as the row is computed.
struct LiveColumns {
    FieldSpan span;
    // Cells [first, end) of the row were just computed; a block counts as a whole.
    void Note(const std::int32_t* row, std::int32_t first, std::int32_t end) {
        std::int32_t any = 0;
        for (std::int32_t x = first; x < end; ++x) any |= row[x];
        NoteBlock(any != 0, first, end);
    }
    void NoteBlock(bool nonZero, std::int32_t first, std::int32_t end) {
        if (!nonZero) return;
        if (span.Empty()) span.first = first;
        span.end = end;
    }
};

// The OR of the magnitudes of heights [first, end) of a row.
inline std::uint32_t BoundOf(const std::int32_t* row, std::int32_t first, std::int32_t end) {
    std::uint32_t bound = 0;
    for (std::int32_t x = first; x < end; ++x) bound |= Magnitude(row[x]);
    return bound;
}

// Marks every tile that cells [first, end) of a row touch (tile bits of that row), end > first.
// A block of the lanes touches one tile or two.
inline void MarkTiles(std::uint64_t* row, std::int32_t first, std::int32_t end) {
    const auto a = static_cast<std::uint32_t>(first) / kChangedTile;
    const auto b = static_cast<std::uint32_t>(end - 1) / kChangedTile;
    for (std::uint32_t t = a; t <= b; ++t) row[t / 64] |= std::uint64_t{1} << (t % 64);
}

// Marks the tiles of cells [first, end) that hold a cell whose new height differs from the one
// last drawn, each tile judged by its own cells: a span may be a whole row of the exact path.
inline void NoteChanged(std::uint64_t* tiles, const std::int32_t* drawn, const std::int32_t* now,
                        std::int32_t first, std::int32_t end) {
    while (first < end) {
        const std::int32_t tileEnd = std::min(end, (first / kChangedTile + 1) * kChangedTile);
        std::int32_t differ = 0;
        for (std::int32_t x = first; x < tileEnd; ++x) differ |= drawn[x] ^ now[x];
        if (differ != 0) MarkTiles(tiles, first, tileEnd);
        first = tileEnd;
    }
}

// One row's cells [x0, x0 + lanes), lanes at most kLanes: all computed in 32 bits with wrapping,
// then kept only when every input and the refraction factor lay in the exact range.
template <StepRounding Damping, StepRounding Sample>
__attribute__((always_inline)) inline bool FastBlock(const FastFrame& f, std::int32_t y,
                                                     std::int32_t x0, std::int32_t dy,
                                                     int lanes = kLanes) {
    const std::int32_t w = f.w;
    const std::int64_t i0 = std::int64_t{y} * w + x0;
    const std::int32_t* c = f.base.cur + i0;
    std::int32_t* p = f.base.prev + i0;
    std::int32_t v[kLanes];
    std::int32_t idx[kLanes];
    std::uint32_t bad = 0;
    for (int j = 0; j < lanes; ++j) {
        const std::int32_t up = c[j - w], down = c[j + w], left = c[j - 1], right = c[j + 1];
        const std::int32_t old = p[j];
        bad |= ((U(up) + kInputBias) | (U(down) + kInputBias) | (U(left) + kInputBias) |
                (U(right) + kInputBias) | (U(old) + kInputBias)) >>
               kInputShift;
        const std::uint32_t s = U(up) + U(down) + U(left) + U(right);
        const std::int32_t half = S(s + (s >> 31)) >> 1;  // toward zero
        const std::int32_t e = S(U(half) - U(old));
        const std::int32_t sign = e >> 31;
        const std::uint32_t mag = (U(e) ^ U(sign)) - U(sign);
        // |e| (k - 1) / k = |e| - q - b / k with |e| = q k + b.
        const std::uint32_t q = Quotient(mag, f.decay);
        const std::uint32_t b = mag - q * f.decay.d;
        const std::uint32_t some = b != 0;
        std::uint32_t t = mag - q - some;
        if constexpr (Damping == StepRounding::NearestEven) {
            const std::uint32_t twiceB = 2 * b;
            // the fraction (k - b) / k above t: up when over a half, on a half when t is odd
            t += some & ((twiceB < f.decay.d) | ((twiceB == f.decay.d) & (t & 1)));
        }
        v[j] = S((t ^ U(sign)) - U(sign));
        const std::int32_t a = S(U(f.twoDisturb) - U(v[j]));
        bad |= (U(a) + U(f.aLimit)) > 2 * U(f.aLimit);
        const std::int32_t nx = S(U(f.cxR) + U(a) * U(x0 + j - f.cx));
        const std::int32_t ny = S(U(f.cyR) + U(a) * U(dy));
        // A negative numerator gives a coordinate of at most 0, which clamps to 0 either way.
        const std::uint32_t px = RoundQuotient<Sample>(U(std::max(nx, 0)), f.refract);
        const std::uint32_t py = RoundQuotient<Sample>(U(std::max(ny, 0)), f.refract);
        idx[j] = S(std::min(py, U(f.lastY)) * U(w) + std::min(px, U(f.lastX)));
    }
    if (bad != 0) return false;
    for (int j = 0; j < lanes; ++j) p[j] = v[j];
    for (int j = 0; j < lanes; ++j) f.base.out[i0 + j] = f.base.bg[idx[j]];
    if (f.base.mirror != nullptr) {
        std::uint32_t* mirror = f.base.mirror + std::int64_t{y} * f.base.mirrorStride + x0;
        for (int j = 0; j < lanes; ++j) mirror[j] = f.base.out[i0 + j] | f.base.mirrorSpare;
    }
    return true;
}

// The cells [x, end) of a row left after its whole blocks, fewer than kLanes: in the fast lanes
// too where they fit them, since the exact path's wide division costs many times as much.
template <StepRounding Damping, StepRounding Sample>
__attribute__((always_inline)) inline void TailCells(const FastFrame& f, std::int64_t y,
                                                     std::int32_t x, std::int32_t end) {
    if (end <= x) return;
    const auto row = static_cast<std::int32_t>(y);
    if (!FastBlock<Damping, Sample>(f, row, x, row - f.cy, end - x)) ExactCells(f.base, y, x, end);
}

template <StepRounding Damping, StepRounding Sample>
__attribute__((always_inline)) inline void FastRowsBody(const FastFrame& f, std::int64_t first,
                                                        std::int64_t end) {
    for (std::int64_t y = first; y < end; ++y) {
        const auto row = static_cast<std::int32_t>(y);
        const std::int32_t dy = row - f.cy;
        const FieldSpan due = f.due[y];
        LiveColumns live;
        const std::int32_t* drawn = f.base.cur + y * f.w;
        const std::int32_t* now = f.base.prev + y * f.w;
        std::uint64_t* tiles = f.tiles + y * f.tileWords;
        std::int32_t x = due.first;
        for (; x + kLanes <= due.end; x += kLanes) {
            if (!FastBlock<Damping, Sample>(f, row, x, dy)) ExactCells(f.base, y, x, x + kLanes);
            live.Note(now, x, x + kLanes);
            NoteChanged(tiles, drawn, now, x, x + kLanes);
        }
        TailCells<Damping, Sample>(f, y, x, due.end);
        live.Note(now, x, due.end);
        NoteChanged(tiles, drawn, now, x, due.end);
        f.live[y] = live.span;
        f.newBounds[y] = BoundOf(now, due.first, due.end);
    }
}

using FastRows = void (*)(const FastFrame&, std::int64_t, std::int64_t);

template <StepRounding Damping, StepRounding Sample>
void FastRowsPortable(const FastFrame& f, std::int64_t first, std::int64_t end) {
    FastRowsBody<Damping, Sample>(f, first, end);
}

#if defined(__x86_64__) || defined(__i386__)
#define PLASH_HAVE_AVX2_PATH 1

// floor(n / d) in eight lanes: the 32 x 32 -> 64-bit products of even and odd lanes, shifted.
__attribute__((target("avx2"))) inline __m256i QuotientAvx2(__m256i n, __m256i magic,
                                                            __m128i shift) {
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(n, magic), shift);
    const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), magic), shift);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// Rounds the quotient q of n by d to nearest, ties to even; 2 * (n - q d) stays below 2^31.
__attribute__((target("avx2"))) inline __m256i RoundUpAvx2(__m256i n, __m256i q, __m256i d) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i twiceRest = _mm256_slli_epi32(_mm256_sub_epi32(n, _mm256_mullo_epi32(q, d)), 1);
    const __m256i tie = _mm256_and_si256(_mm256_cmpeq_epi32(twiceRest, d),
                                         _mm256_cmpeq_epi32(_mm256_and_si256(q, one), one));
    const __m256i up = _mm256_or_si256(_mm256_cmpgt_epi32(twiceRest, d), tie);
    return _mm256_sub_epi32(q, up);  // a true mask is -1
}

__attribute__((target("avx2"))) inline __m256i Load(const std::int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The frame's constants in registers, so that the stores of a block make the compiler reload
// nothing.
struct Avx2Frame {
    __m256i bias, inMask, k, kLess1, decayMagic, twoDisturb, refract, refractMagic;
    __m256i cxR, cyR, lastX, lastY, w, lane, zero, one, mirrorSpare;
    __m128i decayShift, refractShift;
};

__attribute__((target("avx2"))) inline Avx2Frame MakeAvx2Frame(const FastFrame& f) {
    Avx2Frame a;
    a.bias = _mm256_set1_epi32(S(f.inBound));
    a.inMask = _mm256_set1_epi32(S(~(2 * f.inBound - 1)));
    a.k = _mm256_set1_epi32(S(f.decay.d));
    a.kLess1 = _mm256_set1_epi32(S(f.decay.d - 1));
    a.decayMagic = _mm256_set1_epi32(S(f.decay.magic));
    a.twoDisturb = _mm256_set1_epi32(f.twoDisturb);
    a.refract = _mm256_set1_epi32(S(f.refract.d));
    a.refractMagic = _mm256_set1_epi32(S(f.refract.magic));
    a.cxR = _mm256_set1_epi32(f.cxR);
    a.cyR = _mm256_set1_epi32(f.cyR);
    a.lastX = _mm256_set1_epi32(f.lastX);
    a.lastY = _mm256_set1_epi32(f.lastY);
    a.w = _mm256_set1_epi32(f.w);
    a.lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    a.zero = _mm256_setzero_si256();
    a.one = _mm256_set1_epi32(1);
    a.mirrorSpare = _mm256_set1_epi32(S(f.base.mirrorSpare));
    a.decayShift = _mm_cvtsi32_si128(f.decay.shift);
    a.refractShift = _mm_cvtsi32_si128(f.refractLog2 >= 0 ? f.refractLog2 : f.refract.shift);
    return a;
}

// n / Refract rounded as asked, for 0 <= n < 2^31; a shift when Refract is a power of two.
template <StepRounding Sample, bool Pow2>
__attribute__((target("avx2"))) inline __m256i SampleAvx2(__m256i n, const Avx2Frame& a) {
    __m256i q;
    if constexpr (Pow2)
        q = _mm256_srl_epi32(n, a.refractShift);
    else
        q = QuotientAvx2(n, a.refractMagic, a.refractShift);
    if constexpr (Sample == StepRounding::NearestEven) q = RoundUpAvx2(n, q, a.refract);
    return q;
}

// The background samples of the blocks computed last, asked for as soon as their positions are
// known and read some blocks later. In rough water a block's samples fall anywhere in a picture
// far larger than the caches; read at once, each waits on memory and one thread keeps too few
// reads under way, while a thread that asks ahead has many in flight and its work goes on.
class SampleQueue {
  public:
    SampleQueue(const std::uint32_t* bg, std::uint32_t mirrorSpare)
        : bg_(bg), mirrorSpare_(mirrorSpare) {}
    SampleQueue(const SampleQueue&) = delete;
    SampleQueue& operator=(const SampleQueue&) = delete;
    ~SampleQueue() { Drain(); }

    // out[j] = bg[at[j]] for the eight lanes, and the same with the spare byte set into the
    // mirror unless it is null, done kLead blocks later (or by Drain).
    __attribute__((target("avx2"))) void Push(__m256i at, std::uint32_t* out,
                                              std::uint32_t* mirror) {
        Entry& e = ring_[head_ % kSize];
        _mm256_store_si256(reinterpret_cast<__m256i*>(e.at), at);
        e.out = out;
        e.mirror = mirror;
        // Every lane: in rough water neighbouring cells sample lines far apart.
        for (int j = 0; j < kLanes; ++j)
            _mm_prefetch(reinterpret_cast<const char*>(bg_ + e.at[j]), _MM_HINT_T0);
        if (++head_ - tail_ > kLead) Pop();
    }
    void Drain() {
        while (tail_ != head_) Pop();
    }

  private:
    // Blocks between asking for a sample and reading it: measured on a fully stirred 4K field,
    // 8 to 32 did alike, further went no faster.
    static constexpr unsigned kLead = 16;
    static constexpr unsigned kSize = 32;  // a power of two above kLead
    static_assert(kSize > kLead && std::has_single_bit(kSize));
    struct Entry {
        alignas(32) std::int32_t at[kLanes];
        std::uint32_t* out;
        std::uint32_t* mirror;
    };
    // Plain loads: on the processors measured the vector gather was no faster.
    void Pop() {
        const Entry& e = ring_[tail_++ % kSize];
        if (e.mirror == nullptr) {
            for (int j = 0; j < kLanes; ++j) e.out[j] = bg_[e.at[j]];
            return;
        }
        for (int j = 0; j < kLanes; ++j) {
            const std::uint32_t pixel = bg_[e.at[j]];
            e.out[j] = pixel;
            e.mirror[j] = pixel | mirrorSpare_;
        }
    }

    const std::uint32_t* bg_;
    std::uint32_t mirrorSpare_;
    unsigned head_ = 0, tail_ = 0;
    Entry ring_[kSize];
};

// Cells [i, i + 8) of one row, x0 their first column; false, with nothing written, when an input
// lies outside the range the lanes are exact for. Tells whether any new height is non-zero.
// Their pixels go to the mirror too (from its block's first pixel, null for none) when they may
// differ from the ones drawn last.
template <StepRounding Damping, StepRounding Sample, bool Pow2>
__attribute__((target("avx2"))) inline bool FastBlockAvx2(const Avx2Frame& a, const StepFrame& f,
                                                          std::ptrdiff_t i, std::int32_t dx0,
                                                          __m256i dy, std::uint32_t* mirror,
                                                          SampleQueue& samples, bool checked,
                                                          __m256i& bound, bool& nonZero,
                                                          bool& changed) {
    const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(f.w);
    const std::int32_t* c = f.cur + i;
    std::int32_t* p = f.prev + i;
    const __m256i up = Load(c - w), down = Load(c + w), left = Load(c - 1), right = Load(c + 1);
    const __m256i old = Load(p);
    // Inputs in [-B, B), B a power of two: adding B sets no bit of the mask. Rows whose bounds
    // already say so skip the test.
    if (checked) {
        const __m256i range = _mm256_or_si256(
            _mm256_or_si256(
                _mm256_or_si256(_mm256_add_epi32(up, a.bias), _mm256_add_epi32(down, a.bias)),
                _mm256_or_si256(_mm256_add_epi32(left, a.bias), _mm256_add_epi32(right, a.bias))),
            _mm256_add_epi32(old, a.bias));
        if (!_mm256_testz_si256(range, a.inMask)) return false;
    }

    const __m256i s = _mm256_add_epi32(_mm256_add_epi32(up, down), _mm256_add_epi32(left, right));
    const __m256i half = _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_srli_epi32(s, 31)), 1);
    const __m256i e = _mm256_sub_epi32(half, old);
    const __m256i mag = _mm256_abs_epi32(e);
    __m256i t;
    if constexpr (Damping == StepRounding::Truncate) {
        // floor(|e| (k - 1) / k) = |e| - ceil(|e| / k)
        t = _mm256_sub_epi32(
            mag, QuotientAvx2(_mm256_add_epi32(mag, a.kLess1), a.decayMagic, a.decayShift));
    } else {
        // |e| (k - 1) / k = |e| - q - b / k with |e| = q k + b, then rounded up from t when the
        // fraction (k - b) / k is over a half, or on a half with t odd.
        const __m256i q = QuotientAvx2(mag, a.decayMagic, a.decayShift);
        const __m256i b = _mm256_sub_epi32(mag, _mm256_mullo_epi32(q, a.k));
        const __m256i some = _mm256_xor_si256(_mm256_cmpeq_epi32(b, a.zero), _mm256_set1_epi32(-1));
        t = _mm256_add_epi32(_mm256_sub_epi32(mag, q), some);
        const __m256i twiceB = _mm256_slli_epi32(b, 1);
        const __m256i tie = _mm256_and_si256(_mm256_cmpeq_epi32(twiceB, a.k),
                                             _mm256_cmpeq_epi32(_mm256_and_si256(t, a.one), a.one));
        t = _mm256_sub_epi32(
            t, _mm256_and_si256(_mm256_or_si256(_mm256_cmpgt_epi32(a.k, twiceB), tie), some));
    }
    const __m256i v = _mm256_sign_epi32(t, e);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    bound = _mm256_or_si256(bound, t);  // |v|: t is 0 where e is
    nonZero = !_mm256_testz_si256(v, v);
    // The pixel drawn last follows the height the last step left, now in the older buffer.
    changed = _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, Load(c))) != -1;
    const __m256i fa = _mm256_sub_epi32(a.twoDisturb, v);
    std::uint32_t* out = f.out + i;
    if (!changed && !f.mirrorEvery) mirror = nullptr;

    // A factor equal to Refract samples every cell's own pixel: calm water at neutral settings.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(fa, a.refract)) == -1) {
        const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.bg + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), own);
        if (mirror != nullptr)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(mirror),
                                _mm256_or_si256(own, a.mirrorSpare));
        return true;
    }
    const __m256i dx = _mm256_add_epi32(_mm256_set1_epi32(dx0), a.lane);
    const __m256i nx =
        _mm256_max_epi32(_mm256_add_epi32(a.cxR, _mm256_mullo_epi32(fa, dx)), a.zero);
    const __m256i ny =
        _mm256_max_epi32(_mm256_add_epi32(a.cyR, _mm256_mullo_epi32(fa, dy)), a.zero);
    const __m256i px = _mm256_min_epi32(SampleAvx2<Sample, Pow2>(nx, a), a.lastX);
    const __m256i py = _mm256_min_epi32(SampleAvx2<Sample, Pow2>(ny, a), a.lastY);
    samples.Push(_mm256_add_epi32(_mm256_mullo_epi32(py, a.w), px), out, mirror);
    return true;
}

template <StepRounding Damping, StepRounding Sample, bool Pow2>
__attribute__((target("avx2"))) void FastRowsAvx2Of(const FastFrame& fast, std::int64_t first,
                                                    std::int64_t end) {
    const Avx2Frame a = MakeAvx2Frame(fast);
    const StepFrame f = fast.base;
    const std::int32_t w = fast.w;
    const std::int64_t h = f.h;
    SampleQueue samples(f.bg, f.mirrorSpare);
    for (std::int64_t y = first; y < end; ++y) {
        const __m256i dy = _mm256_set1_epi32(static_cast<std::int32_t>(y) - fast.cy);
        const std::ptrdiff_t row = y * w;
        const FieldSpan due = fast.due[y];
        // Every input of the row's cells: its own row and the two beside it in the newer buffer
        // (the guard rows beyond the field are zero), its own in the older.
        const std::uint32_t inputs = (y > 0 ? fast.curBounds[y - 1] : 0) | fast.curBounds[y] |
                                     (y + 1 < h ? fast.curBounds[y + 1] : 0) | fast.newBounds[y];
        const bool checked = inputs >= fast.inBound;
        __m256i bound = _mm256_setzero_si256();
        std::uint32_t slowBound = 0;
        LiveColumns live;
        std::uint64_t* tiles = fast.tiles + y * fast.tileWords;
        std::uint32_t* mirror = f.mirror != nullptr ? f.mirror + y * f.mirrorStride : nullptr;
        std::int32_t x = due.first;
        for (; x + kLanes <= due.end; x += kLanes) {
            bool nonZero = false;
            bool changed = false;
            if (FastBlockAvx2<Damping, Sample, Pow2>(a, f, row + x, x - fast.cx, dy,
                                                     mirror != nullptr ? mirror + x : nullptr,
                                                     samples, checked, bound, nonZero, changed)) {
                live.NoteBlock(nonZero, x, x + kLanes);
                if (changed) MarkTiles(tiles, x, x + kLanes);
            } else {
                ExactCells(f, y, x, x + kLanes);
                live.Note(f.prev + row, x, x + kLanes);
                NoteChanged(tiles, f.cur + row, f.prev + row, x, x + kLanes);
                slowBound |= BoundOf(f.prev + row, x, x + kLanes);
            }
        }
        TailCells<Damping, Sample>(fast, y, x, due.end);
        live.Note(f.prev + row, x, due.end);
        NoteChanged(tiles, f.cur + row, f.prev + row, x, due.end);
        fast.live[y] = live.span;
        const __m128i half =
            _mm_or_si128(_mm256_castsi256_si128(bound), _mm256_extracti128_si256(bound, 1));
        const __m128i quarter = _mm_or_si128(half, _mm_unpackhi_epi64(half, half));
        const __m128i one = _mm_or_si128(quarter, _mm_srli_epi64(quarter, 32));
        fast.newBounds[y] =
            U(_mm_cvtsi128_si32(one)) | slowBound | BoundOf(f.prev + row, x, due.end);
    }
}

template <StepRounding Damping, StepRounding Sample>
__attribute__((target("avx2"))) void FastRowsAvx2(const FastFrame& f, std::int64_t first,
                                                  std::int64_t end) {
    if (f.refractLog2 >= 0)
        FastRowsAvx2Of<Damping, Sample, true>(f, first, end);
    else
        FastRowsAvx2Of<Damping, Sample, false>(f, first, end);
}
#endif

std::atomic<bool> portableOnly{false};

template <StepRounding Damping, StepRounding Sample>
FastRows Pick() {
#ifdef PLASH_HAVE_AVX2_PATH
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !portableOnly.load(std::memory_order_relaxed)) return FastRowsAvx2<Damping, Sample>;
#endif
    return FastRowsPortable<Damping, Sample>;
}

FastRows PickRows(StepVariant variant) {
    using enum StepRounding;
    if (variant.damping == Truncate)
        return variant.sample == Truncate ? Pick<Truncate, Truncate>()
                                          : Pick<Truncate, NearestEven>();
    return variant.sample == Truncate ? Pick<NearestEven, Truncate>()
                                      : Pick<NearestEven, NearestEven>();
}

// The fast lanes serve every frame whose divisors and sizes fit them; the others run exactly.
bool MakeFastFrame(const StepFrame& base, FastFrame& f) {
    const RippleParams& p = base.params;
    const std::int64_t k = 100 - std::int64_t{p.Decay};
    constexpr std::int64_t kMaxSide = 1 << 15;
    // Divisors up to 2^30 keep twice a remainder within 31 bits in the rounding tests.
    constexpr std::int64_t kMaxDivisor = std::int64_t{1} << 30;
    if (k < 1 || k > kMaxDivisor || p.Refract <= 0 || p.Refract > kMaxDivisor ||
        p.Disturb < -(1 << 20) || p.Disturb > (1 << 20) || base.w > kMaxSide || base.h > kMaxSide)
        return false;
    const std::int64_t centreR = std::max(base.halfW, base.halfH) * std::int64_t{p.Refract};
    const std::int64_t reach =
        std::max<std::int64_t>(1, std::max(std::max(base.halfW, base.w - 1 - base.halfW),
                                           std::max(base.halfH, base.h - 1 - base.halfH)));
    const std::int64_t room = std::numeric_limits<std::int32_t>::max() - centreR;
    if (room <= 0) return false;
    f.base = base;
    f.decay = Divider::For(static_cast<std::uint32_t>(k));
    f.refract = Divider::For(static_cast<std::uint32_t>(p.Refract));
    f.twoDisturb = 2 * p.Disturb;
    f.aLimit = static_cast<std::int32_t>(std::min<std::int64_t>(room / reach, 1 << 30));
    // |v| <= |e| < 3 B, so |a| <= |2 Disturb| + 3 B must stay within aLimit.
    const std::int64_t spare = (f.aLimit - std::abs(std::int64_t{f.twoDisturb})) / 3;
    if (spare < 1) return false;
    f.inBound =
        std::bit_floor(static_cast<std::uint32_t>(std::min<std::int64_t>(spare, kInputBias)));
    f.refractLog2 = std::has_single_bit(f.refract.d) ? std::countr_zero(f.refract.d) : -1;
    f.cx = static_cast<std::int32_t>(base.halfW);
    f.cy = static_cast<std::int32_t>(base.halfH);
    f.cxR = static_cast<std::int32_t>(base.halfW * p.Refract);
    f.cyR = static_cast<std::int32_t>(base.halfH * p.Refract);
    f.lastX = static_cast<std::int32_t>(base.w - 1);
    f.lastY = static_cast<std::int32_t>(base.h - 1);
    f.w = static_cast<std::int32_t>(base.w);
    return true;
}

}  // namespace

void SetStepPortable(bool on) {
    portableOnly.store(on, std::memory_order_relaxed);
}

void StepField(RippleField& field, const RippleParams& params, StepVariant variant) {
    std::swap(field.CurOff, field.PrevOff);
    StepFrame base;
    base.cur = field.Heights.data() + field.CurOff;
    base.prev = field.Heights.data() + field.PrevOff;
    base.bg = field.BgPixels;
    base.out = field.OutPixels;
    base.mirror = field.MirrorPixels;
    base.mirrorStride = field.MirrorStride;
    base.mirrorSpare = field.MirrorSpare;
    base.w = field.DisplayW;
    base.h = field.DisplayH;
    base.halfW = base.w / 2;
    base.halfH = base.h / 2;
    base.params = params;
    base.variant = variant;
    field.ChangedPartCount = 0;
    if (base.w <= 0 || base.h <= 0) return;

    const FieldSpan rows = PlanDueSpans(field, params, variant);
    if (rows.Empty()) return;
    // A step that draws every cell afresh has named the whole field as changed already.
    base.mirrorEvery = field.ChangedPartCount != 0;
    const FieldSpan* due = field.DueSpans.data();
    FieldSpan* live = LiveSpansOf(field, BufferAt(field, field.PrevOff));
    const std::uint32_t* curBounds = RowBoundsOf(field, BufferAt(field, field.CurOff));
    std::uint32_t* newBounds = RowBoundsOf(field, BufferAt(field, field.PrevOff));
    // The split follows the cells due, not the field's width.
    const std::int64_t dueWidth =
        std::max<std::int64_t>(field.Changed.right - field.Changed.left, 1);
    const std::int64_t top = rows.first;
    // A frame written into a window's image as well leaves the pool nothing more to do this
    // tick; otherwise the copy of the frame comes next.
    const AfterBands after = base.mirror != nullptr ? AfterBands::Sleep : AfterBands::Watch;
    FastFrame fast;
    if (MakeFastFrame(base, fast)) {
        fast.due = due;
        fast.live = live;
        fast.tiles = field.RowTiles.data();
        fast.tileWords = field.TileWords;
        fast.curBounds = curBounds;
        fast.newBounds = newBounds;
        const FastRows run = PickRows(variant);
        ForRowBands(
            rows.end - top, dueWidth,
            [&](std::int64_t first, std::int64_t end) { run(fast, top + first, top + end); },
            after);
    } else {
        ForRowBands(
            rows.end - top, dueWidth,
            [&](std::int64_t first, std::int64_t end) {
                for (std::int64_t y = top + first; y < top + end; ++y) {
                    ExactCells(base, y, due[y].first, due[y].end);
                    LiveColumns columns;
                    columns.Note(base.prev + y * base.w, due[y].first, due[y].end);
                    live[y] = columns.span;
                    newBounds[y] = BoundOf(base.prev + y * base.w, due[y].first, due[y].end);
                    if (!due[y].Empty())
                        NoteChanged(field.RowTiles.data() + y * field.TileWords,
                                    base.cur + y * base.w, base.prev + y * base.w, due[y].first,
                                    due[y].end);
                }
            },
            after);
    }
    RecordLiveRows(field, rows);
    RecordChangedParts(field, rows);
}
