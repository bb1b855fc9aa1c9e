// The paths of fadeImage(): the serial pass, and rows side by side in SSE2,
// AVX2, NEON and wasm lanes (frame_fade_lanes.inc, included once for each).
#include <cstddef>

#include "appstate.h"
#include "frame.h"
#include "frame_lit.h"
#include "frame_paths.h"
#include "simd.h"

namespace {

// The pass over [begin, end): each pixel from its new left neighbour and its
// old right neighbour and pixel above, in increasing order.
void fadeSerial(uint8_t *image, uint32_t w, uint32_t fade, size_t begin, size_t end) {
    // The order matters: p[-1] must already hold its new value, p[1] and p[w] still their old
    // ones. The reads go beyond the range, to the byte before begin and a full row past the end,
    // so both must be readable.
    for (size_t k = begin; k < end; ++k) {
        uint8_t *p = image + k;
        // With left 10, right 20 and 35 a row on, the sum is 100 and v is 25. The largest sum, 4 *
        // 255, gives 255, so v fits a byte.
        uint32_t v = (p[-1] + p[1] + 2u * p[w]) >> 2;
        // A value below the fade is kept as it is, not cut to 0: with a fade of 3, 25 becomes 22
        // but 2 stays 2.
        if (v >= fade) v -= fade;
        *p = static_cast<uint8_t>(v);
    }
}

[[maybe_unused]] void fadeRowsSerial(uint8_t *image, uint32_t w, uint32_t first, uint32_t count, uint8_t fade) {
    // Rows are not closed at their ends: the left neighbour of column 0 is the last pixel of the
    // row before it in memory. Rows must therefore be done in increasing order. The casts to
    // size_t keep the products from wrapping at 32 bits.
    fadeSerial(image, w, fade, size_t{first} * w, size_t{first + count} * w);
}

// Whether the rows-in-lanes passes apply: they take the pass as whole rows
// and need at least two chunks of 16 columns per row.
[[maybe_unused]] bool lanesFit(const Settings &s) {
    // The product is taken in 64 bits, so a size that wraps at 32 bits cannot match pixelCount by
    // accident.
    return s.imageWidth >= 32 && s.imageHeight >= 1 && uint64_t{s.imageWidth} * s.imageHeight == s.pixelCount;
}

// A fade above 255 never applies to a byte, as a fade of 0.
[[maybe_unused]] uint8_t byteFade(uint32_t fade) { return fade > 255 ? 0 : static_cast<uint8_t>(fade); }

} // namespace

// Fades first and then reads the finished bytes back for the record, which marks every chunk as
// changed. It uses no earlier record, so it works for any picture size.
void fadeImageScalar() {
    const Settings &s = appState.settings;
    fadeSerial(appState.image, s.imageWidth, s.fadeAmount, 0, size_t{s.pixelCount} + 3 * size_t{s.imageWidth});
    // The record from the bytes, where the pass is whole rows.
    if (s.imageWidth == 0 || uint64_t{s.imageWidth} * s.imageHeight != s.pixelCount) {
        // Without whole rows the bytes cannot be assigned to chunks, and the old record no longer
        // describes the faded image, so it must be dropped. The test for width 0 is needed because
        // 0 * height would match a pixelCount of 0.
        forgetLitChunks();
        return;
    }
    uint32_t wordsPerRow = 0;
    uint64_t *changed = nullptr;
    uint64_t *lit = beginLitChunks(s.imageWidth, s.imageHeight + 3, wordsPerRow, changed);
    // The image is already faded here; with no memory only the record is lacking.
    if (!lit) return;
    litChunksFromBytes(appState.image, s.imageWidth, 0, s.imageHeight + 3, lit, changed, wordsPerRow);
    finishLitChunks();
}

namespace {

// A lane path's fade: the serial pass where its lanes do not fit the
// picture, otherwise `fadeLanes` (frame_fade_lanes.inc, the path's
// instance) with its record of lit chunks. The record before it, where
// there is one, tells it the black chunks.
template <typename FadeLanes> [[maybe_unused]] uint32_t fadeInLanes(FadeLanes fadeLanes) {
    const Settings &s = appState.settings;
    if (!lanesFit(s)) {
        fadeImageScalar();
        return 0;
    }
    const uint32_t rows = s.imageHeight + 3;
    const uint8_t fade = byteFade(s.fadeAmount);
    // Must be fetched before litChunksWanted(), which calls forgetLitChunks() when this fade goes
    // unrecorded; after that the answer would be null and the black chunks could not be passed
    // over.
    const uint64_t *input = litChunksBeforeFade(s.imageWidth, rows);
    if (!litChunksWanted())
        return fadeLanes(appState.image, s.imageWidth, rows, fade, nullptr, nullptr, litWordsPerRow(s.imageWidth), input);
    uint32_t wordsPerRow = 0;
    uint64_t *changed = nullptr;
    uint64_t *lit = beginLitChunks(s.imageWidth, rows, wordsPerRow, changed);
    if (!lit) input = nullptr; // its words went with the old block
    const uint32_t serial = fadeLanes(appState.image, s.imageWidth, rows, fade, lit, changed, wordsPerRow, input);
    // Swaps the two records, so it has to wait until fadeLanes has finished reading input.
    if (lit) finishLitChunks();
    return serial;
}

} // namespace

#if defined(__SSE2__)

namespace {

// 16 bytes at a time, for the row summaries and the row ends.
namespace x86half {
using Half = __m128i;
inline Half hload(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void hstore(uint8_t *p, Half v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
inline Half hor(Half a, Half b) { return _mm_or_si128(a, b); }
// Comparing with zero sets each zero byte to 0xFF, and movemask gathers one bit per byte, so
// 0xFFFF means that all 16 are zero.
inline bool hallzero(Half a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF; }
} // namespace x86half

namespace sse2lanes {
using namespace x86half;

using Vec = __m128i;
// How many 16-byte halves a Vec has. The shared lane code is compiled inside each of these
// namespaces, so they must all offer the same names with the same meaning; a change to one
// operation belongs in the other namespaces too.
constexpr int HALVES = 1;

// Takes two addresses only to match the AVX2 form; with one half the second is ignored. Unlike
// vstore2, it does not test for null.
inline Vec vload2(const uint8_t *lo, const uint8_t *) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(lo)); }
inline void vstore2(uint8_t *lo, uint8_t *, Vec v) {
    // A null address means this lane is not to be written.
    if (lo) _mm_storeu_si128(reinterpret_cast<__m128i *>(lo), v);
}
// Needs a 16-byte aligned address, as does vstoreArray; the Run forms take any address, so image
// rows of any width must go through those.
inline Vec vloadArray(const uint8_t *p) { return _mm_load_si128(reinterpret_cast<const __m128i *>(p)); }
inline Vec vloadRun(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void vstoreRun(uint8_t *p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
inline void vstoreArray(uint8_t *p, Vec v) { _mm_store_si128(reinterpret_cast<__m128i *>(p), v); }
inline Vec vzero() { return _mm_setzero_si128(); }
inline Vec vones() { return _mm_set1_epi8(-1); }
inline Vec vbyte(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
// Sets the first n bytes to 0xFF and the rest to 0: n = 3 gives bytes 0 to 2, n = 16 the whole
// register. The comparison is signed, so n must not go above 127.
inline Vec vbyteMaskBelow(uint32_t n) {
    return _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                          _mm_set1_epi8(static_cast<char>(n)));
}
inline Vec vor(Vec a, Vec b) { return _mm_or_si128(a, b); }
inline Vec vand(Vec a, Vec b) { return _mm_and_si128(a, b); }
// Inverts the first operand, not the second: ~a & b. The NEON and wasm forms swap their arguments
// to keep this order.
inline Vec vandnot(Vec a, Vec b) { return _mm_andnot_si128(a, b); }
inline Vec vnot(Vec a) { return _mm_xor_si128(a, vones()); }
// Rounds up, where the serial pass rounds down once at the end. Averaging 1 and 0 gives 1, and
// that with 0 gives 1 again, but (1 + 0 + 2 * 0) >> 2 is 0. Two plain averages therefore do not
// replace the serial formula.
inline Vec vavg(Vec a, Vec b) { return _mm_avg_epu8(a, b); }
inline Vec vmax(Vec a, Vec b) { return _mm_max_epu8(a, b); }
inline Vec vmin(Vec a, Vec b) { return _mm_min_epu8(a, b); }
inline Vec vadd8(Vec a, Vec b) { return _mm_add_epi8(a, b); }
inline Vec vcmpeq8(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
// Moves every byte one place down: byte 1 lands in byte 0, the old byte 0 is lost and byte 15
// becomes 0.
inline Vec vsrl1(Vec a) { return _mm_srli_si128(a, 1); }
// The unpacks interleave their operands: the lo form gives a0 b0 a1 b1 and so on from the low
// eight bytes, the hi form the same from the high eight. Applied at widths 8, 16, 32 and 64 in
// turn, they can transpose a block of 16 by 16 bytes, turning rows into lanes and back.
inline Vec vunpacklo8(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
inline Vec vunpackhi8(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
inline Vec vunpacklo16(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); }
inline Vec vunpackhi16(Vec a, Vec b) { return _mm_unpackhi_epi16(a, b); }
inline Vec vunpacklo32(Vec a, Vec b) { return _mm_unpacklo_epi32(a, b); }
inline Vec vunpackhi32(Vec a, Vec b) { return _mm_unpackhi_epi32(a, b); }
inline Vec vunpacklo64(Vec a, Vec b) { return _mm_unpacklo_epi64(a, b); }
inline Vec vunpackhi64(Vec a, Vec b) { return _mm_unpackhi_epi64(a, b); }
inline bool vallones(Vec a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, vones())) == 0xFFFF; }
// Bit 0 is set when at least one byte differs from 0xFF, so the argument has to be a mask in which
// 0xFF marks the bytes that are not lit. Passing pixel values would give a wrong answer.
inline unsigned vlitHalves(Vec a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, vones())) != 0xFFFF; }

#include "frame_fade_lanes.inc"

} // namespace sse2lanes
} // namespace

#if defined(PARTICLES_HAVE_AVX2)
PARTICLES_AVX2_BEGIN

namespace {
namespace avx2lanes {
using namespace x86half;

using Vec = __m256i;
// Each register holds two separate 16-byte halves. The byte shift and the unpacks below work
// inside each half and carry nothing across, so the code written for one SSE2 block handles two at
// once.
constexpr int HALVES = 2;

// The halves come from unrelated addresses, lo into the low 16 bytes and hi into the high 16; both
// must be readable.
inline Vec vload2(const uint8_t *lo, const uint8_t *hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(lo))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(hi)), 1);
}
inline void vstore2(uint8_t *lo, uint8_t *hi, Vec v) {
    // Each half has its own null test, so one can be written while the other is left out.
    if (lo) _mm_storeu_si128(reinterpret_cast<__m128i *>(lo), _mm256_castsi256_si128(v));
    if (hi) _mm_storeu_si128(reinterpret_cast<__m128i *>(hi), _mm256_extracti128_si256(v, 1));
}
// Needs 32-byte alignment here, twice that of the SSE2 form, so arrays used with it must be
// aligned to the size of Vec.
inline Vec vloadArray(const uint8_t *p) { return _mm256_load_si256(reinterpret_cast<const __m256i *>(p)); }
inline Vec vloadRun(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
inline void vstoreRun(uint8_t *p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }
inline void vstoreArray(uint8_t *p, Vec v) { _mm256_store_si256(reinterpret_cast<__m256i *>(p), v); }
inline Vec vzero() { return _mm256_setzero_si256(); }
inline Vec vones() { return _mm256_set1_epi8(-1); }
inline Vec vbyte(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
// n counts within each half, not across the register: n = 3 sets bytes 0 to 2 and 16 to 18.
inline Vec vbyteMaskBelow(uint32_t n) {
    const __m128i half = _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                        _mm_set1_epi8(static_cast<char>(n)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(half), half, 1);
}
inline Vec vor(Vec a, Vec b) { return _mm256_or_si256(a, b); }
inline Vec vand(Vec a, Vec b) { return _mm256_and_si256(a, b); }
inline Vec vandnot(Vec a, Vec b) { return _mm256_andnot_si256(a, b); }
inline Vec vnot(Vec a) { return _mm256_xor_si256(a, vones()); }
inline Vec vavg(Vec a, Vec b) { return _mm256_avg_epu8(a, b); }
inline Vec vmax(Vec a, Vec b) { return _mm256_max_epu8(a, b); }
inline Vec vmin(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
inline Vec vadd8(Vec a, Vec b) { return _mm256_add_epi8(a, b); }
inline Vec vcmpeq8(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
// Byte 16 does not move into byte 15; both halves get a 0 at their own top.
inline Vec vsrl1(Vec a) { return _mm256_srli_si256(a, 1); }
inline Vec vunpacklo8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
inline Vec vunpackhi8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
inline Vec vunpacklo16(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
inline Vec vunpackhi16(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
inline Vec vunpacklo32(Vec a, Vec b) { return _mm256_unpacklo_epi32(a, b); }
inline Vec vunpackhi32(Vec a, Vec b) { return _mm256_unpackhi_epi32(a, b); }
inline Vec vunpacklo64(Vec a, Vec b) { return _mm256_unpacklo_epi64(a, b); }
inline Vec vunpackhi64(Vec a, Vec b) { return _mm256_unpackhi_epi64(a, b); }
// testc is 1 when ones & ~a is zero, that is, when no bit of a is clear.
inline bool vallones(Vec a) { return _mm256_testc_si256(a, vones()) != 0; }
inline unsigned vlitHalves(Vec a) {
    const auto m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, vones())));
    // Bit 0 answers for the low half and bit 1 for the high. With m = 0xFFFF7FFF the low half has
    // a byte other than 0xFF and the high half has none, so the result is 1; with 0x7FFFFFFF it is
    // 2.
    return unsigned{(m & 0xFFFFu) != 0xFFFFu} | unsigned{(m >> 16) != 0xFFFFu} << 1;
}

#include "frame_fade_lanes.inc"

} // namespace avx2lanes
} // namespace

PARTICLES_AVX2_END
#endif

uint32_t fadeImageSse2() {
    return fadeInLanes(sse2lanes::fadeLanes);
}

uint32_t fadeImageAvx2() {
#if defined(PARTICLES_HAVE_AVX2)
    return fadeInLanes(avx2lanes::fadeLanes);
#else
    // A build without the AVX2 lanes still has this entry point, and it gives the same bytes
    // through SSE2.
    return fadeImageSse2();
#endif
}

#else // no SSE2

// The entry points exist in every build, so fadeImage() can name them all without conditions of
// its own; here they come down to the serial pass.
uint32_t fadeImageSse2() {
    fadeImageScalar();
    return 0;
}
uint32_t fadeImageAvx2() { return fadeImageSse2(); }

#endif

#if defined(__ARM_NEON)

namespace {
namespace neonlanes {

// One 16-byte register of rows, as the SSE2 lanes; the x86 byte shuffles
// are NEON's zips and the byte shift an extract against zero.
using Vec = uint8x16_t;
using Half = uint8x16_t;
constexpr int HALVES = 1;

inline Half hload(const uint8_t *p) { return vld1q_u8(p); }
inline void hstore(uint8_t *p, Half v) { vst1q_u8(p, v); }
inline Half hor(Half a, Half b) { return vorrq_u8(a, b); }
// The largest of the 16 bytes is 0 only when all of them are.
inline bool hallzero(Half a) { return vmaxvq_u8(a) == 0; }

inline Vec vload2(const uint8_t *lo, const uint8_t *) { return vld1q_u8(lo); }
inline void vstore2(uint8_t *lo, uint8_t *, Vec v) {
    if (lo) vst1q_u8(lo, v);
}
// vld1q_u8 accepts any address, so the Array and Run forms are the same here; the difference still
// matters to the x86 lanes.
inline Vec vloadArray(const uint8_t *p) { return vld1q_u8(p); }
inline Vec vloadRun(const uint8_t *p) { return vld1q_u8(p); }
inline void vstoreRun(uint8_t *p, Vec v) { vst1q_u8(p, v); }
inline void vstoreArray(uint8_t *p, Vec v) { vst1q_u8(p, v); }
inline Vec vzero() { return vdupq_n_u8(0); }
inline Vec vones() { return vdupq_n_u8(0xFF); }
inline Vec vbyte(uint8_t b) { return vdupq_n_u8(b); }
inline Vec vbyteMaskBelow(uint32_t n) {
    static const uint8_t lanes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Unsigned, unlike the x86 comparison, but the same for every n up to 127.
    return vcltq_u8(vld1q_u8(lanes), vdupq_n_u8(static_cast<uint8_t>(n)));
}
inline Vec vor(Vec a, Vec b) { return vorrq_u8(a, b); }
inline Vec vand(Vec a, Vec b) { return vandq_u8(a, b); }
inline Vec vandnot(Vec a, Vec b) { return vbicq_u8(b, a); } // ~a & b
inline Vec vnot(Vec a) { return vmvnq_u8(a); }
inline Vec vavg(Vec a, Vec b) { return vrhaddq_u8(a, b); } // (a + b + 1) >> 1, as pavgb
inline Vec vmax(Vec a, Vec b) { return vmaxq_u8(a, b); }
inline Vec vmin(Vec a, Vec b) { return vminq_u8(a, b); }
inline Vec vadd8(Vec a, Vec b) { return vaddq_u8(a, b); }
inline Vec vcmpeq8(Vec a, Vec b) { return vceqq_u8(a, b); }
// Takes 16 bytes starting at byte 1 of a followed by zeros, which matches the x86 byte shift.
inline Vec vsrl1(Vec a) { return vextq_u8(a, vdupq_n_u8(0), 1); }
inline Vec vunpacklo8(Vec a, Vec b) { return vzip1q_u8(a, b); }
inline Vec vunpackhi8(Vec a, Vec b) { return vzip2q_u8(a, b); }
inline Vec vunpacklo16(Vec a, Vec b) {
    // The reinterprets change only the type, not the bits; the zip then moves pairs of bytes as
    // one unit.
    return vreinterpretq_u8_u16(vzip1q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
}
inline Vec vunpackhi16(Vec a, Vec b) {
    return vreinterpretq_u8_u16(vzip2q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
}
inline Vec vunpacklo32(Vec a, Vec b) {
    return vreinterpretq_u8_u32(vzip1q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
}
inline Vec vunpackhi32(Vec a, Vec b) {
    return vreinterpretq_u8_u32(vzip2q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
}
inline Vec vunpacklo64(Vec a, Vec b) {
    return vreinterpretq_u8_u64(vzip1q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
}
inline Vec vunpackhi64(Vec a, Vec b) {
    return vreinterpretq_u8_u64(vzip2q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
}
// If the smallest byte is 0xFF, all are.
inline bool vallones(Vec a) { return vminvq_u8(a) == 0xFF; }
inline unsigned vlitHalves(Vec a) { return vminvq_u8(a) != 0xFF; }

#include "frame_fade_lanes.inc"

} // namespace neonlanes
} // namespace

uint32_t fadeImageNeon() {
    return fadeInLanes(neonlanes::fadeLanes);
}

#else

uint32_t fadeImageNeon() {
    fadeImageScalar();
    return 0;
}

#endif

#if defined(__wasm_simd128__)

namespace {
namespace wasmlanes {

// One 16-byte register of rows, as the SSE2 lanes; the byte shuffles are
// wasm's one general shuffle, and the tests of a whole register any_true.
using Vec = v128_t;
using Half = v128_t;
// As with SSE2 and NEON, the second address of vload2 and vstore2 goes unused.
constexpr int HALVES = 1;

inline Half hload(const uint8_t *p) { return wasm_v128_load(p); }
inline void hstore(uint8_t *p, Half v) { wasm_v128_store(p, v); }
inline Half hor(Half a, Half b) { return wasm_v128_or(a, b); }
inline bool hallzero(Half a) { return !wasm_v128_any_true(a); }

inline Vec vload2(const uint8_t *lo, const uint8_t *) { return wasm_v128_load(lo); }
// Never under a branch: V8 computes a value used only under branches in
// each of them, and the 15 lanes' conditional stores would each redo the
// transpose back to rows. Lanes not written store to a spare.
inline void vstore2(uint8_t *lo, uint8_t *, Vec v) {
    // Only a place for unwanted stores: nothing here reads it, and each such store overwrites the
    // last.
    alignas(16) static uint8_t unwritten[16];
    wasm_v128_store(lo ? lo : unwritten, v);
}
inline Vec vloadArray(const uint8_t *p) { return wasm_v128_load(p); }
inline Vec vloadRun(const uint8_t *p) { return wasm_v128_load(p); }
inline void vstoreRun(uint8_t *p, Vec v) { wasm_v128_store(p, v); }
inline void vstoreArray(uint8_t *p, Vec v) { wasm_v128_store(p, v); }
inline Vec vzero() { return wasm_i8x16_const_splat(0); }
inline Vec vones() { return wasm_i8x16_const_splat(-1); }
inline Vec vbyte(uint8_t b) { return wasm_u8x16_splat(b); }
inline Vec vbyteMaskBelow(uint32_t n) {
    return wasm_u8x16_lt(wasm_u8x16_const(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         wasm_u8x16_splat(static_cast<uint8_t>(n)));
}
inline Vec vor(Vec a, Vec b) { return wasm_v128_or(a, b); }
inline Vec vand(Vec a, Vec b) { return wasm_v128_and(a, b); }
inline Vec vandnot(Vec a, Vec b) { return wasm_v128_andnot(b, a); } // ~a & b
inline Vec vnot(Vec a) { return wasm_v128_not(a); }
inline Vec vavg(Vec a, Vec b) { return wasm_u8x16_avgr(a, b); } // (a + b + 1) >> 1, as pavgb
inline Vec vmax(Vec a, Vec b) { return wasm_u8x16_max(a, b); }
inline Vec vmin(Vec a, Vec b) { return wasm_u8x16_min(a, b); }
inline Vec vadd8(Vec a, Vec b) { return wasm_i8x16_add(a, b); }
inline Vec vcmpeq8(Vec a, Vec b) { return wasm_i8x16_eq(a, b); }
inline Vec vsrl1(Vec a) {
    // Indices from 16 up pick from the second operand, so the final 16 brings in a zero as byte
    // 15.
    return wasm_i8x16_shuffle(a, wasm_i8x16_const_splat(0), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
}
inline Vec vunpacklo8(Vec a, Vec b) {
    return wasm_i8x16_shuffle(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline Vec vunpackhi8(Vec a, Vec b) {
    return wasm_i8x16_shuffle(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
// Here the indices count lanes of the given width: among 16-bit lanes 8 is the first of b, among
// 32-bit lanes it is 4 and among 64-bit lanes 2.
inline Vec vunpacklo16(Vec a, Vec b) { return wasm_i16x8_shuffle(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
inline Vec vunpackhi16(Vec a, Vec b) { return wasm_i16x8_shuffle(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
inline Vec vunpacklo32(Vec a, Vec b) { return wasm_i32x4_shuffle(a, b, 0, 4, 1, 5); }
inline Vec vunpackhi32(Vec a, Vec b) { return wasm_i32x4_shuffle(a, b, 2, 6, 3, 7); }
inline Vec vunpacklo64(Vec a, Vec b) { return wasm_i64x2_shuffle(a, b, 0, 2); }
inline Vec vunpackhi64(Vec a, Vec b) { return wasm_i64x2_shuffle(a, b, 1, 3); }
// any_true looks for a set bit, so the value is inverted first: no set bit in ~a means that a is
// all ones.
inline bool vallones(Vec a) { return !wasm_v128_any_true(wasm_v128_not(a)); }
inline unsigned vlitHalves(Vec a) { return wasm_v128_any_true(wasm_v128_not(a)); }

#include "frame_fade_lanes.inc"

} // namespace wasmlanes
} // namespace

uint32_t fadeImageWasm() {
    return fadeInLanes(wasmlanes::fadeLanes);
}

#else

uint32_t fadeImageWasm() {
    // The serial pass makes its own record of lit chunks, so callers of litChunks() need not know
    // which path ran.
    fadeImageScalar();
    return 0;
}

#endif
