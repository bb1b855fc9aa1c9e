// The stretch's operations on 16 bytes at a time, in the instruction set the
// layer is built for: SSE2, NEON, or plain C++ where there is neither. The
// conversion (zoom_rows.cpp) stores four pixels a `Quad`; the record of what
// the window shows (shown_cells.cpp) tests chunks of 16 cells and 16 flags.
// Everything else of the stretch is written once, over these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/simd.h"

namespace w32x::lanes {

#ifdef __SSE2__
constexpr bool HAVE_QUADS = true;
using Quad = __m128i;
inline Quad quadOf(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
}
inline Quad quadOf(uint32_t c) { return _mm_set1_epi32(static_cast<int>(c)); }
// STREAM: around the cache, `at` 16-byte aligned.
template <bool STREAM> inline void storeQuad(uint32_t *at, Quad value) {
    if constexpr (STREAM) _mm_stream_si128(reinterpret_cast<__m128i *>(at), value);
    else _mm_storeu_si128(reinterpret_cast<__m128i *>(at), value);
}
// Streamed stores are ordered before what follows them.
inline void finishStreaming() { _mm_sfence(); }
constexpr bool CAN_STREAM = true;

inline bool zero16(const uint8_t *a) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}
inline bool same16(const uint8_t *a, const uint8_t *b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
}
inline bool zero64(const uint8_t *a) {
    const auto *v = reinterpret_cast<const __m128i *>(a);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// Flags are bytes 0 or 1. Bit i: a[i] or b[i] is set.
inline unsigned eitherSet16(const uint8_t *a, const uint8_t *b) {
    const __m128i flags = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(b)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(flags, _mm_setzero_si128())));
}
// Bit i: a[i] or b[i] is set, or c[i] is not.
inline unsigned eitherSetOrClear16(const uint8_t *a, const uint8_t *b, const uint8_t *c) {
    const auto load = [](const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const __m128i loud = _mm_or_si128(_mm_or_si128(load(a), load(b)), _mm_xor_si128(load(c), _mm_set1_epi8(1)));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(loud, _mm_setzero_si128()))) & 0xFFFFu;
}
// Whether the masks above pay: without vectors a plain loop over the flags
// does as well.
constexpr bool FLAG_MASKS = true;

#elif defined(__ARM_NEON)
constexpr bool HAVE_QUADS = true;
using Quad = uint32x4_t;
inline Quad quadOf(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t values[4] = {a, b, c, d};
    return vld1q_u32(values);
}
inline Quad quadOf(uint32_t c) { return vdupq_n_u32(c); }
// NEON's intrinsics have no store that goes around the cache: every target
// is written through it.
template <bool> inline void storeQuad(uint32_t *at, Quad value) { vst1q_u32(at, value); }
inline void finishStreaming() {}
constexpr bool CAN_STREAM = false;

inline bool zero16(const uint8_t *a) { return vmaxvq_u8(vld1q_u8(a)) == 0; }
inline bool same16(const uint8_t *a, const uint8_t *b) { return vminvq_u8(vceqq_u8(vld1q_u8(a), vld1q_u8(b))) == 0xFF; }
inline bool zero64(const uint8_t *a) {
    const uint8x16_t any = vorrq_u8(vorrq_u8(vld1q_u8(a), vld1q_u8(a + 16)), vorrq_u8(vld1q_u8(a + 32), vld1q_u8(a + 48)));
    return vmaxvq_u8(any) == 0;
}
constexpr bool FLAG_MASKS = false;

#else
constexpr bool HAVE_QUADS = false;
inline void finishStreaming() {}
constexpr bool CAN_STREAM = false;

inline bool zero16(const uint8_t *a) {
    uint64_t x[2];
    std::memcpy(x, a, sizeof x);
    return (x[0] | x[1]) == 0;
}
inline bool same16(const uint8_t *a, const uint8_t *b) { return std::memcmp(a, b, 16) == 0; }
inline bool zero64(const uint8_t *a) { return zero16(a) && zero16(a + 16) && zero16(a + 32) && zero16(a + 48); }
constexpr bool FLAG_MASKS = false;
#endif

#ifndef __SSE2__
inline unsigned eitherSet16(const uint8_t *a, const uint8_t *b) {
    unsigned m = 0;
    for (int i = 0; i < 16; ++i)
        if (a[i] || b[i]) m |= 1u << i;
    return m;
}
inline unsigned eitherSetOrClear16(const uint8_t *a, const uint8_t *b, const uint8_t *c) {
    unsigned m = 0;
    for (int i = 0; i < 16; ++i)
        if (a[i] || b[i] || !c[i]) m |= 1u << i;
    return m;
}
#endif

} // namespace w32x::lanes
