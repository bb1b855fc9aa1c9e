// The paths of stepParticles(). All of them update the particles in array
// order, so that a particle's scan sees the ones before it at their new
// positions, and give the same sums: 32-bit wrapping, as vector lanes add.
#include "cpu.h"
#include "frame_lit.h"
#include "frame_paths.h"
#include "frame_step.h"
#include "simd.h"

void stepParticlesScalar() {
    litChunksBeforePlots();
    const Settings &s = appState.settings;
    Particle *particles = appState.particles;
    const uint32_t n = s.particleCount, distance = s.detectDistance;
    const bool repulsion = inRepulsionPhase();
    for (uint32_t i = 0; i < n; ++i) {
        const Particle captured = particles[i];
        uint32_t sumRow = 0, sumCol = 0, count = 0;
        for (uint32_t j = 0; j < n; ++j) {
            const Particle &o = particles[j];
            if (inDetectWindow(o.row, o.col, captured.row, captured.col, distance)) {
                sumRow += o.row >> 8;
                sumCol += o.col >> 8;
                count += 1;
            }
        }
        finishParticle(particles[i], sumRow, sumCol, count, repulsion);
        if (i + 1 == n) leaveScanScratch(captured, sumRow, sumCol, count);
    }
}

#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)

namespace {

// The positions as the vector scans read them: one array per field, with
// the >> 8 that the sums take already done. It lags the particle array by
// up to two particles (see stepParticlesLanes).
struct ScanCopy {
    alignas(32) uint32_t row[SCAN_SCRATCH_PARTICLES + 8];
    alignas(32) uint32_t col[SCAN_SCRATCH_PARTICLES + 8];
    alignas(32) uint32_t rowHigh[SCAN_SCRATCH_PARTICLES + 8];
    alignas(32) uint32_t colHigh[SCAN_SCRATCH_PARTICLES + 8];
};

struct ScanSums {
    uint32_t sumRow, sumCol, count;
};

void copyParticle(ScanCopy &copy, uint32_t i, const Particle &p) {
    copy.row[i] = p.row;
    copy.col[i] = p.col;
    copy.rowHigh[i] = p.row >> 8;
    copy.colHigh[i] = p.col >> 8;
}

// The sums of a scan that saw `before` where the particle now is `after`.
void correctSums(ScanSums &sums, const Particle &before, const Particle &after, const Particle &captured,
                 uint32_t distance) {
    if (inDetectWindow(before.row, before.col, captured.row, captured.col, distance)) {
        sums.sumRow -= before.row >> 8;
        sums.sumCol -= before.col >> 8;
        sums.count -= 1;
    }
    if (inDetectWindow(after.row, after.col, captured.row, captured.col, distance)) {
        sums.sumRow += after.row >> 8;
        sums.sumCol += after.col >> 8;
        sums.count += 1;
    }
}

// The box test as lanes do it: with bias = 0x80000000, |d| <= D is
// (d + D) ^ bias <= 2D ^ bias as signed values, so one add per axis folds
// the captured position, the distance and the bias together, and one signed
// compare of the larger of the two axes decides. Distances from 2^31 up take
// every particle.
int32_t laneLimit(uint32_t distance) {
    return distance >= 0x80000000u ? 0x7FFFFFFF : static_cast<int32_t>((2 * distance) ^ 0x80000000u);
}

int32_t laneOffset(uint32_t captured, uint32_t distance) {
    return static_cast<int32_t>(distance - captured + 0x80000000u);
}

#if defined(__SSE2__)
uint32_t sumLanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// One lane step of scanPairSse2: four particles against both captures.
struct PairLanes128 {
    __m128i sumRowA, sumColA, outA, sumRowB, sumColB, outB;
};

inline void scanLanes128(const ScanCopy &copy, uint32_t j, __m128i past, __m128i limit, __m128i rowA, __m128i colA,
                         __m128i rowB, __m128i colB, PairLanes128 &l) {
    const __m128i row = _mm_load_si128(reinterpret_cast<const __m128i *>(copy.row + j));
    const __m128i col = _mm_load_si128(reinterpret_cast<const __m128i *>(copy.col + j));
    const __m128i rowHigh = _mm_load_si128(reinterpret_cast<const __m128i *>(copy.rowHigh + j));
    const __m128i colHigh = _mm_load_si128(reinterpret_cast<const __m128i *>(copy.colHigh + j));
    const __m128i oa = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(_mm_add_epi32(row, rowA), limit),
                                                 _mm_cmpgt_epi32(_mm_add_epi32(col, colA), limit)),
                                    past);
    const __m128i ob = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(_mm_add_epi32(row, rowB), limit),
                                                 _mm_cmpgt_epi32(_mm_add_epi32(col, colB), limit)),
                                    past);
    l.sumRowA = _mm_add_epi32(l.sumRowA, _mm_andnot_si128(oa, rowHigh));
    l.sumColA = _mm_add_epi32(l.sumColA, _mm_andnot_si128(oa, colHigh));
    l.outA = _mm_sub_epi32(l.outA, oa);
    l.sumRowB = _mm_add_epi32(l.sumRowB, _mm_andnot_si128(ob, rowHigh));
    l.sumColB = _mm_add_epi32(l.sumColB, _mm_andnot_si128(ob, colHigh));
    l.outB = _mm_sub_epi32(l.outB, ob);
}

// One pass over the copy for two captured particles at once, four lanes wide.
// SSE2 has no signed 32-bit max, so each axis is compared on its own.
void scanPairSse2(const ScanCopy &copy, uint32_t n, uint32_t distance, const Particle &p, const Particle &q,
                  ScanSums &a, ScanSums &b) {
    const __m128i limit = _mm_set1_epi32(laneLimit(distance));
    const __m128i rowA = _mm_set1_epi32(laneOffset(p.row, distance)), colA = _mm_set1_epi32(laneOffset(p.col, distance));
    const __m128i rowB = _mm_set1_epi32(laneOffset(q.row, distance)), colB = _mm_set1_epi32(laneOffset(q.col, distance));
    const __m128i zero = _mm_setzero_si128();
    PairLanes128 l = {zero, zero, zero, zero, zero, zero};
    const uint32_t whole = n & ~3u;
    for (uint32_t j = 0; j < whole; j += 4) scanLanes128(copy, j, zero, limit, rowA, colA, rowB, colB, l);
    uint32_t end = whole;
    if (whole < n) {
        // Lanes past the last particle count as outside.
        const __m128i past =
            _mm_cmplt_epi32(_mm_set1_epi32(static_cast<int32_t>(n - whole) - 1), _mm_setr_epi32(0, 1, 2, 3));
        scanLanes128(copy, whole, past, limit, rowA, colA, rowB, colB, l);
        end += 4;
    }
    a = {sumLanes(l.sumRowA), sumLanes(l.sumColA), end - sumLanes(l.outA)};
    b = {sumLanes(l.sumRowB), sumLanes(l.sumColB), end - sumLanes(l.outB)};
}

#endif // __SSE2__

#if defined(__ARM_NEON)
// One lane step of scanPairNeon: four particles against both captures.
struct PairLanesNeon {
    uint32x4_t sumRowA, sumColA, inA, sumRowB, sumColB, inB;
};

inline void scanLanesNeon(const ScanCopy &copy, uint32_t j, uint32x4_t present, int32x4_t limit, int32x4_t rowA,
                          int32x4_t colA, int32x4_t rowB, int32x4_t colB, PairLanesNeon &l) {
    const int32x4_t row = vreinterpretq_s32_u32(vld1q_u32(copy.row + j));
    const int32x4_t col = vreinterpretq_s32_u32(vld1q_u32(copy.col + j));
    const uint32x4_t rowHigh = vld1q_u32(copy.rowHigh + j);
    const uint32x4_t colHigh = vld1q_u32(copy.colHigh + j);
    const uint32x4_t ia =
        vandq_u32(vcleq_s32(vmaxq_s32(vaddq_s32(row, rowA), vaddq_s32(col, colA)), limit), present);
    const uint32x4_t ib =
        vandq_u32(vcleq_s32(vmaxq_s32(vaddq_s32(row, rowB), vaddq_s32(col, colB)), limit), present);
    l.sumRowA = vaddq_u32(l.sumRowA, vandq_u32(ia, rowHigh));
    l.sumColA = vaddq_u32(l.sumColA, vandq_u32(ia, colHigh));
    l.inA = vsubq_u32(l.inA, ia);
    l.sumRowB = vaddq_u32(l.sumRowB, vandq_u32(ib, rowHigh));
    l.sumColB = vaddq_u32(l.sumColB, vandq_u32(ib, colHigh));
    l.inB = vsubq_u32(l.inB, ib);
}

// Four lanes wide, both axes in one compare of their maximum as in AVX2;
// the masks select the particles inside, so the count adds up directly.
void scanPairNeon(const ScanCopy &copy, uint32_t n, uint32_t distance, const Particle &p, const Particle &q,
                  ScanSums &a, ScanSums &b) {
    const int32x4_t limit = vdupq_n_s32(laneLimit(distance));
    const int32x4_t rowA = vdupq_n_s32(laneOffset(p.row, distance)), colA = vdupq_n_s32(laneOffset(p.col, distance));
    const int32x4_t rowB = vdupq_n_s32(laneOffset(q.row, distance)), colB = vdupq_n_s32(laneOffset(q.col, distance));
    const uint32x4_t zero = vdupq_n_u32(0), all = vdupq_n_u32(0xFFFFFFFFu);
    PairLanesNeon l = {zero, zero, zero, zero, zero, zero};
    const uint32_t whole = n & ~3u;
    for (uint32_t j = 0; j < whole; j += 4) scanLanesNeon(copy, j, all, limit, rowA, colA, rowB, colB, l);
    if (whole < n) {
        // Lanes past the last particle count as outside.
        static const uint32_t lanes[4] = {0, 1, 2, 3};
        const uint32x4_t present = vcltq_u32(vld1q_u32(lanes), vdupq_n_u32(n - whole));
        scanLanesNeon(copy, whole, present, limit, rowA, colA, rowB, colB, l);
    }
    a = {vaddvq_u32(l.sumRowA), vaddvq_u32(l.sumColA), vaddvq_u32(l.inA)};
    b = {vaddvq_u32(l.sumRowB), vaddvq_u32(l.sumColB), vaddvq_u32(l.inB)};
}
#endif // __ARM_NEON

#if defined(__wasm_simd128__)
uint32_t sumLanesWasm(v128_t v) {
    v = wasm_i32x4_add(v, wasm_i32x4_shuffle(v, v, 2, 3, 0, 1));
    v = wasm_i32x4_add(v, wasm_i32x4_shuffle(v, v, 1, 0, 3, 2));
    return static_cast<uint32_t>(wasm_i32x4_extract_lane(v, 0));
}

// One lane step of scanPairWasm: four particles against both captures.
struct PairLanesWasm {
    v128_t sumRowA, sumColA, inA, sumRowB, sumColB, inB;
};

__attribute__((always_inline)) inline void scanLanesWasm(const ScanCopy &copy, uint32_t j, v128_t present,
                                                         v128_t limit, v128_t rowA, v128_t colA, v128_t rowB,
                                                         v128_t colB, PairLanesWasm &l) {
    const v128_t row = wasm_v128_load(copy.row + j);
    const v128_t col = wasm_v128_load(copy.col + j);
    const v128_t rowHigh = wasm_v128_load(copy.rowHigh + j);
    const v128_t colHigh = wasm_v128_load(copy.colHigh + j);
    const v128_t ia = wasm_v128_and(
        wasm_i32x4_le(wasm_i32x4_max(wasm_i32x4_add(row, rowA), wasm_i32x4_add(col, colA)), limit), present);
    const v128_t ib = wasm_v128_and(
        wasm_i32x4_le(wasm_i32x4_max(wasm_i32x4_add(row, rowB), wasm_i32x4_add(col, colB)), limit), present);
    l.sumRowA = wasm_i32x4_add(l.sumRowA, wasm_v128_and(ia, rowHigh));
    l.sumColA = wasm_i32x4_add(l.sumColA, wasm_v128_and(ia, colHigh));
    l.inA = wasm_i32x4_sub(l.inA, ia);
    l.sumRowB = wasm_i32x4_add(l.sumRowB, wasm_v128_and(ib, rowHigh));
    l.sumColB = wasm_i32x4_add(l.sumColB, wasm_v128_and(ib, colHigh));
    l.inB = wasm_i32x4_sub(l.inB, ib);
}

// Four lanes wide as NEON, both axes in one compare of their maximum.
void scanPairWasm(const ScanCopy &copy, uint32_t n, uint32_t distance, const Particle &p, const Particle &q,
                  ScanSums &a, ScanSums &b) {
    const v128_t limit = wasm_i32x4_splat(laneLimit(distance));
    const v128_t rowA = wasm_i32x4_splat(laneOffset(p.row, distance));
    const v128_t colA = wasm_i32x4_splat(laneOffset(p.col, distance));
    const v128_t rowB = wasm_i32x4_splat(laneOffset(q.row, distance));
    const v128_t colB = wasm_i32x4_splat(laneOffset(q.col, distance));
    const v128_t zero = wasm_i32x4_const_splat(0), all = wasm_i32x4_const_splat(-1);
    PairLanesWasm l = {zero, zero, zero, zero, zero, zero};
    const uint32_t whole = n & ~3u;
    for (uint32_t j = 0; j < whole; j += 4) scanLanesWasm(copy, j, all, limit, rowA, colA, rowB, colB, l);
    if (whole < n) {
        // Lanes past the last particle count as outside.
        const v128_t present = wasm_u32x4_lt(wasm_u32x4_const(0, 1, 2, 3), wasm_u32x4_splat(n - whole));
        scanLanesWasm(copy, whole, present, limit, rowA, colA, rowB, colB, l);
    }
    a = {sumLanesWasm(l.sumRowA), sumLanesWasm(l.sumColA), sumLanesWasm(l.inA)};
    b = {sumLanesWasm(l.sumRowB), sumLanesWasm(l.sumColB), sumLanesWasm(l.inB)};
}
#endif // __wasm_simd128__

#if defined(PARTICLES_HAVE_AVX2)
PARTICLES_AVX2_BEGIN

uint32_t sumLanes256(__m256i v) {
    return sumLanes(_mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// One lane step of scanPairAvx2: eight particles against both captures.
struct PairLanes256 {
    __m256i sumRowA, sumColA, outA, sumRowB, sumColB, outB;
};

__attribute__((always_inline)) inline void scanLanes256(const ScanCopy &copy, uint32_t j, __m256i past, __m256i limit,
                                                        __m256i rowA, __m256i colA, __m256i rowB, __m256i colB,
                                                        PairLanes256 &l) {
    const __m256i row = _mm256_load_si256(reinterpret_cast<const __m256i *>(copy.row + j));
    const __m256i col = _mm256_load_si256(reinterpret_cast<const __m256i *>(copy.col + j));
    const __m256i rowHigh = _mm256_load_si256(reinterpret_cast<const __m256i *>(copy.rowHigh + j));
    const __m256i colHigh = _mm256_load_si256(reinterpret_cast<const __m256i *>(copy.colHigh + j));
    const __m256i oa = _mm256_or_si256(
        _mm256_cmpgt_epi32(_mm256_max_epi32(_mm256_add_epi32(row, rowA), _mm256_add_epi32(col, colA)), limit), past);
    const __m256i ob = _mm256_or_si256(
        _mm256_cmpgt_epi32(_mm256_max_epi32(_mm256_add_epi32(row, rowB), _mm256_add_epi32(col, colB)), limit), past);
    l.sumRowA = _mm256_add_epi32(l.sumRowA, _mm256_andnot_si256(oa, rowHigh));
    l.sumColA = _mm256_add_epi32(l.sumColA, _mm256_andnot_si256(oa, colHigh));
    l.outA = _mm256_sub_epi32(l.outA, oa);
    l.sumRowB = _mm256_add_epi32(l.sumRowB, _mm256_andnot_si256(ob, rowHigh));
    l.sumColB = _mm256_add_epi32(l.sumColB, _mm256_andnot_si256(ob, colHigh));
    l.outB = _mm256_sub_epi32(l.outB, ob);
}

// The same, eight lanes wide, both axes in one compare of their maximum.
__attribute__((noinline)) void scanPairAvx2(const ScanCopy &copy, uint32_t n, uint32_t distance, const Particle &p,
                                            const Particle &q, ScanSums &a, ScanSums &b) {
    const __m256i limit = _mm256_set1_epi32(laneLimit(distance));
    const __m256i rowA = _mm256_set1_epi32(laneOffset(p.row, distance));
    const __m256i colA = _mm256_set1_epi32(laneOffset(p.col, distance));
    const __m256i rowB = _mm256_set1_epi32(laneOffset(q.row, distance));
    const __m256i colB = _mm256_set1_epi32(laneOffset(q.col, distance));
    const __m256i zero = _mm256_setzero_si256();
    PairLanes256 l = {zero, zero, zero, zero, zero, zero};
    const uint32_t whole = n & ~7u;
    for (uint32_t j = 0; j < whole; j += 8) scanLanes256(copy, j, zero, limit, rowA, colA, rowB, colB, l);
    uint32_t end = whole;
    if (whole < n) {
        // Lanes past the last particle count as outside.
        const __m256i past = _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                _mm256_set1_epi32(static_cast<int32_t>(n - whole) - 1));
        scanLanes256(copy, whole, past, limit, rowA, colA, rowB, colB, l);
        end += 8;
    }
    a = {sumLanes256(l.sumRowA), sumLanes256(l.sumColA), end - sumLanes256(l.outA)};
    b = {sumLanes256(l.sumRowB), sumLanes256(l.sumColB), end - sumLanes256(l.outB)};
}

PARTICLES_AVX2_END
#endif

// Two particles per pass over the copy. The copy lags behind the particle
// array: a pass for particles i and i + 1 still sees i - 2 and i - 1 where
// they were, because their new positions are written only after the pass
// has read them; the sums are then corrected for those two (and the second
// particle's for particle i). Nothing in a pass waits for the previous
// particles' arithmetic, and each pass reads the copy once for two
// particles and pays the loop's exit once for both.
enum class LaneSet { sse2, avx2, neon, wasm };

template <LaneSet LANES>
bool stepParticlesLanes() {
    litChunksBeforePlots();
    const Settings &s = appState.settings;
    const uint32_t n = s.particleCount;
    if (n > SCAN_SCRATCH_PARTICLES) {
        stepParticlesScalar();
        return false;
    }
    Particle *particles = appState.particles;
    const uint32_t distance = s.detectDistance;
    const bool repulsion = inRepulsionPhase();

    ScanCopy copy;
    for (uint32_t i = 0; i < n; ++i) copyParticle(copy, i, particles[i]);
    for (uint32_t i = n; i < ((n + 7) & ~7u); ++i) copyParticle(copy, i, Particle{});

    Particle pendingBefore[2], pendingAfter[2];
    uint32_t pending = 0;
    for (uint32_t i = 0; i < n; i += 2) {
        const bool two = i + 1 < n;
        const Particle p = particles[i];
        const Particle q = two ? particles[i + 1] : p;
        ScanSums a, b;
#if defined(PARTICLES_HAVE_AVX2)
        if (LANES == LaneSet::avx2) scanPairAvx2(copy, n, distance, p, q, a, b);
        else scanPairSse2(copy, n, distance, p, q, a, b);
#elif defined(__SSE2__)
        scanPairSse2(copy, n, distance, p, q, a, b);
#elif defined(__ARM_NEON)
        scanPairNeon(copy, n, distance, p, q, a, b);
#else
        scanPairWasm(copy, n, distance, p, q, a, b);
#endif
        for (uint32_t k = 0; k < pending; ++k) {
            const uint32_t at = i - pending + k;
            copyParticle(copy, at, pendingAfter[k]);
            particles[at] = pendingAfter[k];
            correctSums(a, pendingBefore[k], pendingAfter[k], p, distance);
            correctSums(b, pendingBefore[k], pendingAfter[k], q, distance);
        }
        Particle pNew = p;
        finishParticle(pNew, a.sumRow, a.sumCol, a.count, repulsion);
        if (!two) {
            particles[i] = pNew;
            leaveScanScratch(p, a.sumRow, a.sumCol, a.count);
            return true;
        }
        correctSums(b, p, pNew, q, distance);
        Particle qNew = q;
        finishParticle(qNew, b.sumRow, b.sumCol, b.count, repulsion);
        pendingBefore[0] = p;
        pendingAfter[0] = pNew;
        pendingBefore[1] = q;
        pendingAfter[1] = qNew;
        pending = 2;
        if (i + 2 == n) leaveScanScratch(q, b.sumRow, b.sumCol, b.count);
    }
    for (uint32_t k = 0; k < pending; ++k) particles[n - pending + k] = pendingAfter[k];
    return true;
}

} // namespace

#if defined(__SSE2__)
bool stepParticlesSse2() { return stepParticlesLanes<LaneSet::sse2>(); }

bool stepParticlesAvx2() {
#if defined(PARTICLES_HAVE_AVX2)
    return stepParticlesLanes<LaneSet::avx2>();
#else
    return stepParticlesSse2();
#endif
}
#else
bool stepParticlesSse2() {
    stepParticlesScalar();
    return false;
}
bool stepParticlesAvx2() { return stepParticlesSse2(); }
#endif

#if defined(__ARM_NEON)
bool stepParticlesNeon() { return stepParticlesLanes<LaneSet::neon>(); }
#else
bool stepParticlesNeon() {
    stepParticlesScalar();
    return false;
}
#endif

#if defined(__wasm_simd128__)
bool stepParticlesWasm() { return stepParticlesLanes<LaneSet::wasm>(); }
#else
bool stepParticlesWasm() {
    stepParticlesScalar();
    return false;
}
#endif

#else // no vectors: every path is the scalar one

bool stepParticlesSse2() {
    stepParticlesScalar();
    return false;
}
bool stepParticlesAvx2() { return stepParticlesSse2(); }
bool stepParticlesNeon() { return stepParticlesSse2(); }
bool stepParticlesWasm() { return stepParticlesSse2(); }

#endif
