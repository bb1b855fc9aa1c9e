// The 8-to-32-bit stretch and the bookkeeping of what changed; no window
// system here, so that the benchmark and the tests run without a server.
#include "stretch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace w32x {

unsigned long placeChannel(unsigned value, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask >> shift & 1)) ++shift;
    int bits = 0;
    while (mask >> (shift + bits) & 1) ++bits;
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return (v << shift) & mask;
}

namespace {

// Destination rows at zoom 1 << SHIFT: `out` and the `rows` - 1 rows below
// it, `stride` pixels apart, receive the columns [skip, skip + count) of the
// zoomed row whose source starts at `source`; each value is stored to every
// row at once, so that no row is read back to be copied. Runs of index 0,
// the dark background that most of a picture is, are stored without lookups.
template <int SHIFT, bool STREAM>
void zoomRow(const uint8_t *source, const uint32_t colours[256], int skip, int count, uint32_t *out, int rows,
             size_t stride) {
    constexpr int ZOOM = 1 << SHIFT;
    if constexpr (SHIFT == 0) rows = 1; // known to the compiler: no loop over rows at 1x
    const auto set = [&](uint32_t *to, uint32_t c) {
        for (int r = 0; r < rows; ++r) to[r * stride] = c;
    };
    source += skip >> SHIFT;
    // A partly cut first source pixel.
    int lead = (ZOOM - (skip & (ZOOM - 1))) & (ZOOM - 1);
    if (lead > count) lead = count;
    if (lead) {
        const uint32_t c = colours[*source++];
        for (int i = 0; i < lead; ++i) set(out++, c);
        count -= lead;
    }
    int whole = count >> SHIFT;
#ifdef __SSE2__
    // Sixteen output bytes a store: stores, not palette loads, are what
    // limits this loop.
    auto *v = reinterpret_cast<__m128i *>(out);
    // Streamed stores go around the cache (`out` and `stride` are then
    // 16-byte aligned).
    const auto put = [&](__m128i *to, __m128i value) {
        for (int r = 0; r < rows; ++r) {
            auto *at = reinterpret_cast<__m128i *>(reinterpret_cast<uint32_t *>(to) + r * stride);
            if constexpr (STREAM) _mm_stream_si128(at, value);
            else _mm_storeu_si128(at, value);
        }
    };
    const __m128i dark = _mm_set1_epi32(static_cast<int>(colours[0]));
    if constexpr (SHIFT == 0) {
        for (; whole >= 16; whole -= 16, source += 16) {
            const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(indices, _mm_setzero_si128())) == 0xFFFF) {
                for (int i = 0; i < 4; ++i) put(v++, dark);
                continue;
            }
            for (int i = 0; i < 16; i += 4)
                put(v++, _mm_setr_epi32(static_cast<int>(colours[source[i]]),
                                                     static_cast<int>(colours[source[i + 1]]),
                                                     static_cast<int>(colours[source[i + 2]]),
                                                     static_cast<int>(colours[source[i + 3]])));
        }
        for (; whole >= 4; whole -= 4, source += 4)
            put(v++, _mm_setr_epi32(static_cast<int>(colours[source[0]]), static_cast<int>(colours[source[1]]),
                                                 static_cast<int>(colours[source[2]]), static_cast<int>(colours[source[3]])));
    } else if constexpr (SHIFT == 1) {
        for (; whole >= 8; whole -= 8, source += 8) {
            uint64_t eight;
            std::memcpy(&eight, source, sizeof eight);
            if (eight == 0) {
                for (int i = 0; i < 4; ++i) put(v++, dark);
                continue;
            }
            for (int i = 0; i < 8; i += 2) {
                const int c0 = static_cast<int>(colours[source[i]]), c1 = static_cast<int>(colours[source[i + 1]]);
                put(v++, _mm_setr_epi32(c0, c0, c1, c1));
            }
        }
        for (; whole >= 2; whole -= 2, source += 2) {
            const int c0 = static_cast<int>(colours[source[0]]), c1 = static_cast<int>(colours[source[1]]);
            put(v++, _mm_setr_epi32(c0, c0, c1, c1));
        }
    } else {
        for (; whole >= 4; whole -= 4, source += 4) {
            uint32_t four;
            std::memcpy(&four, source, sizeof four);
            if (four == 0) {
                for (int i = 0; i < 4; ++i) put(v++, dark);
                continue;
            }
            for (int i = 0; i < 4; ++i) put(v++, _mm_set1_epi32(static_cast<int>(colours[source[i]])));
        }
        for (; whole >= 1; --whole, ++source) put(v++, _mm_set1_epi32(static_cast<int>(colours[*source])));
    }
    out = reinterpret_cast<uint32_t *>(v);
#elif defined(__ARM_NEON)
    // The same sixteen output bytes a store. NEON's intrinsics have no store
    // that goes around the cache: every target is written as STREAM = false.
    const auto put = [&](uint32x4_t value) {
        for (int r = 0; r < rows; ++r) vst1q_u32(out + r * stride, value);
        out += 4;
    };
    const auto four = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const uint32_t lanes[4] = {a, b, c, d};
        return vld1q_u32(lanes);
    };
    const uint32x4_t dark = vdupq_n_u32(colours[0]);
    if constexpr (SHIFT == 0) {
        for (; whole >= 16; whole -= 16, source += 16) {
            if (vmaxvq_u8(vld1q_u8(source)) == 0) {
                for (int i = 0; i < 4; ++i) put(dark);
                continue;
            }
            for (int i = 0; i < 16; i += 4)
                put(four(colours[source[i]], colours[source[i + 1]], colours[source[i + 2]], colours[source[i + 3]]));
        }
        for (; whole >= 4; whole -= 4, source += 4)
            put(four(colours[source[0]], colours[source[1]], colours[source[2]], colours[source[3]]));
    } else if constexpr (SHIFT == 1) {
        for (; whole >= 8; whole -= 8, source += 8) {
            uint64_t eight;
            std::memcpy(&eight, source, sizeof eight);
            if (eight == 0) {
                for (int i = 0; i < 4; ++i) put(dark);
                continue;
            }
            for (int i = 0; i < 8; i += 2) {
                const uint32_t c0 = colours[source[i]], c1 = colours[source[i + 1]];
                put(four(c0, c0, c1, c1));
            }
        }
        for (; whole >= 2; whole -= 2, source += 2) {
            const uint32_t c0 = colours[source[0]], c1 = colours[source[1]];
            put(four(c0, c0, c1, c1));
        }
    } else {
        for (; whole >= 4; whole -= 4, source += 4) {
            uint32_t fourIndices;
            std::memcpy(&fourIndices, source, sizeof fourIndices);
            if (fourIndices == 0) {
                for (int i = 0; i < 4; ++i) put(dark);
                continue;
            }
            for (int i = 0; i < 4; ++i) put(vdupq_n_u32(colours[source[i]]));
        }
        for (; whole >= 1; --whole, ++source) put(vdupq_n_u32(colours[*source]));
    }
#endif
    for (; whole > 0; --whole, out += ZOOM) {
        const uint32_t c = colours[*source++];
        for (int i = 0; i < ZOOM; ++i) set(out + i, c);
    }
    const int tail = count & (ZOOM - 1);
    if (tail) {
        const uint32_t c = colours[*source];
        for (int i = 0; i < tail; ++i) set(out + i, c);
    }
}

// `stream`: the target is read next by another process (the X server), not
// by us: stores that go around the cache spare it the round trips of lines
// that the server's reading left in its cache.
void zoomRowAt(int shift, const uint8_t *source, const uint32_t colours[256], int skip, int count, uint32_t *out,
               int rows, size_t stride, bool stream) {
#ifdef __SSE2__
    const int zoom = 1 << shift, lead = std::min(count, (zoom - (skip & (zoom - 1))) & (zoom - 1));
    if (stream && ((reinterpret_cast<uintptr_t>(out + lead) | stride * sizeof(uint32_t)) & 15) == 0) {
        switch (shift) {
        case 0: zoomRow<0, true>(source, colours, skip, count, out, rows, stride); break;
        case 1: zoomRow<1, true>(source, colours, skip, count, out, rows, stride); break;
        default: zoomRow<2, true>(source, colours, skip, count, out, rows, stride); break;
        }
        return;
    }
#else
    (void)stream;
#endif
    switch (shift) {
    case 0: zoomRow<0, false>(source, colours, skip, count, out, rows, stride); break;
    case 1: zoomRow<1, false>(source, colours, skip, count, out, rows, stride); break;
    default: zoomRow<2, false>(source, colours, skip, count, out, rows, stride); break;
    }
}



// The zoom 1, 2 or 4 of a source rectangle inside the DIB; -1 otherwise.
int integerZoom(int dibWidth, int dibHeight, int xSrc, int ySrc, int srcWidth, int srcHeight, int destWidth,
                int destHeight) {
    int shift = 0;
    while (shift < 3 && destWidth != srcWidth << shift) ++shift;
    if (shift == 3 || destHeight != srcHeight << shift) return -1;
    const int rows = dibHeight > 0 ? dibHeight : -dibHeight;
    if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > dibWidth || ySrc + srcHeight > rows) return -1;
    return shift;
}

// The DIB row that destination row `y` shows, at an integer zoom.
const uint8_t *sourceRow(const uint8_t *bits, int dibWidth, int dibHeight, int xSrc, int ySrc, int srcHeight,
                         int yDest, int shift, int y) {
    const int fromTop = (y - yDest) >> shift;
    const int row = dibHeight > 0 ? ySrc + srcHeight - 1 - fromTop : ySrc + fromTop;
    return bits + static_cast<size_t>(row) * dibStride(dibWidth, 8) + xSrc;
}

// Each source row is converted once, into all the rows that repeat it.
void stretchZoomed(const uint8_t *bits, int dibWidth, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                   int srcHeight, int xDest, int yDest, int shift, int left, int top, int right, int bottom,
                   const Pixels32 &target, bool stream) {
    const int count = right - left;
    for (int y = top; y < bottom;) {
        const int fromTop = (y - yDest) >> shift;
        const int end = std::min(bottom, yDest + ((fromTop + 1) << shift));
        zoomRowAt(shift, sourceRow(bits, dibWidth, dibHeight, xSrc, ySrc, srcHeight, yDest, shift, y), colours,
                  left - xDest, count, target.pixels + static_cast<size_t>(y) * target.stride + left, end - y,
                  static_cast<size_t>(target.stride), stream);
        y = end;
    }
#ifdef __SSE2__
    if (stream) _mm_sfence();
#endif
}

// Grows `touched` by `drawn`.
void addTouched(RECT *touched, const RECT &drawn) {
    if (!touched || drawn.left >= drawn.right || drawn.top >= drawn.bottom) return;
    if (touched->left >= touched->right || touched->top >= touched->bottom) {
        *touched = drawn;
    } else {
        *touched = {std::min(touched->left, drawn.left), std::min(touched->top, drawn.top),
                    std::max(touched->right, drawn.right), std::max(touched->bottom, drawn.bottom)};
    }
}

} // namespace

int stretchDib8(const uint8_t *bits, int dibWidth, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                int srcWidth, int srcHeight, int xDest, int yDest, int destWidth, int destHeight, const Pixels32 &target,
                RECT *touched, bool stream) {
    if (!bits || dibWidth <= 0 || dibHeight == 0 || srcWidth <= 0 || srcHeight <= 0 || destWidth <= 0 ||
        destHeight <= 0)
        return 0;
    const int rows = dibHeight > 0 ? dibHeight : -dibHeight;
    const int stride = dibStride(dibWidth, 8);
    const int left = std::max(xDest, 0), right = std::min(xDest + destWidth, target.width);
    const int top = std::max(yDest, 0), bottom = std::min(yDest + destHeight, target.height);
    if (left >= right || top >= bottom) return srcHeight;
    const int shift = integerZoom(dibWidth, dibHeight, xSrc, ySrc, srcWidth, srcHeight, destWidth, destHeight);
    if (shift >= 0) {
        stretchZoomed(bits, dibWidth, dibHeight, colours, xSrc, ySrc, srcHeight, xDest, yDest, shift, left, top, right,
                      bottom, target, stream);
        addTouched(touched, {left, top, right, bottom});
        return srcHeight;
    }

    // Source column of each destination column; -1 where it falls off the DIB.
    std::vector<int> columns(static_cast<size_t>(right - left));
    for (int x = left; x < right; ++x) {
        const int sx = xSrc + static_cast<int>(int64_t{x - xDest} * srcWidth / destWidth);
        columns[static_cast<size_t>(x - left)] = (sx >= 0 && sx < dibWidth) ? sx : -1;
    }
    RECT drawn = {right, bottom, left, top};
    for (int y = top; y < bottom; ++y) {
        const int fromTop = static_cast<int>(int64_t{y - yDest} * srcHeight / destHeight);
        // Bottom-up: the source rectangle starts at row ySrc from the bottom.
        const int row = dibHeight > 0 ? ySrc + srcHeight - 1 - fromTop : ySrc + fromTop;
        if (row < 0 || row >= rows) continue;
        const uint8_t *source = bits + static_cast<size_t>(row) * stride;
        uint32_t *out = target.pixels + static_cast<size_t>(y) * target.stride;
        for (int x = left; x < right; ++x) {
            const int sx = columns[static_cast<size_t>(x - left)];
            if (sx >= 0) out[x] = colours[source[sx]];
        }
        drawn = {left, std::min<LONG>(drawn.top, y), right, std::max<LONG>(drawn.bottom, y + 1)};
    }
    addTouched(touched, drawn);
    return srcHeight;
}

namespace {

#ifdef __SSE2__
bool zero16(const uint8_t *a) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}
bool same16(const uint8_t *a, const uint8_t *b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
}
#elif defined(__ARM_NEON)
bool zero16(const uint8_t *a) { return vmaxvq_u8(vld1q_u8(a)) == 0; }
bool same16(const uint8_t *a, const uint8_t *b) { return vminvq_u8(vceqq_u8(vld1q_u8(a), vld1q_u8(b))) == 0xFF; }
#else
bool zero16(const uint8_t *a) {
    uint64_t x[2];
    std::memcpy(x, a, sizeof x);
    return (x[0] | x[1]) == 0;
}
bool same16(const uint8_t *a, const uint8_t *b) { return std::memcmp(a, b, CHUNK_CELLS) == 0; }
#endif

#ifdef __SSE2__
bool zero64(const uint8_t *a) {
    const auto *v = reinterpret_cast<const __m128i *>(a);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}
#elif defined(__ARM_NEON)
bool zero64(const uint8_t *a) {
    const uint8x16_t any = vorrq_u8(vorrq_u8(vld1q_u8(a), vld1q_u8(a + 16)), vorrq_u8(vld1q_u8(a + 32), vld1q_u8(a + 48)));
    return vmaxvq_u8(any) == 0;
}
#else
bool zero64(const uint8_t *a) { return zero16(a) && zero16(a + 16) && zero16(a + 32) && zero16(a + 48); }
#endif

void copyBytes(uint8_t *to, const uint8_t *from, int n) {
    if (n == CHUNK_CELLS) {
        uint64_t x[2];
        std::memcpy(x, from, sizeof x);
        std::memcpy(to, x, sizeof x);
    } else {
        std::memcpy(to, from, static_cast<size_t>(n));
    }
}

bool zeroBytes(const uint8_t *a, int n) {
    if (n == CHUNK_CELLS) return zero16(a);
    for (int i = 0; i < n; ++i)
        if (a[i]) return false;
    return true;
}
bool sameBytes(const uint8_t *a, const uint8_t *b, int n) {
    return n == CHUNK_CELLS ? same16(a, b) : std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

// A picture is dense when more than one chunk in DENSE_SHARE[shift]
// changes: then comparing and converting piecemeal costs more than
// converting whole rows. A chunk's conversion grows with the square of the
// zoom and its comparison does not, so the share grows with the zoom; the
// figures are measured with stretch_bench and program_bench.
constexpr size_t DENSE_SHARE[3] = {8, 4, 2};

int chunksPerTile(const ShownCells &s) { return (TILE_PIXELS_WIDE >> s.shift) / CHUNK_CELLS; }
int tileRows(const ShownCells &s) { return TILE_PIXELS_HIGH >> s.shift; }

// The target rectangle of cells [c0, c1) x [r0, r1), clipped to the target.
RECT cellRect(const ShownCells &s, int c0, int r0, int c1, int r1) {
    const int zoom = 1 << s.shift;
    return {std::max(0, s.originX + c0 * zoom), std::max(0, s.originY + r0 * zoom),
            std::min(s.width, s.originX + c1 * zoom), std::min(s.height, s.originY + r1 * zoom)};
}

constexpr uint8_t BUSY_NONZERO = 1, BUSY_STALE = 2; // ShownCells::busy; BUSY_STALE << b for buffer b

// The band's words of `bandTiles` for cell row cy.
uint64_t *bandOf(ShownCells &s, int cy) {
    return s.bandTiles.data() + static_cast<size_t>(cy / tileRows(s)) * static_cast<size_t>(s.bandWords);
}

// Tile t of a row is to be put: its flag, and its band's bit.
void markTile(uint8_t *changed, uint64_t *band, int t) {
    changed[t] = 1;
    band[t / 64] |= uint64_t{1} << (t % 64);
}

// Every tile of a row, or of a band, is to be put.
void markBandWhole(uint64_t *band, int tiles) {
    for (int t = 0; t < tiles; t += 64) band[t / 64] = tiles - t >= 64 ? ~uint64_t{0} : (uint64_t{1} << (tiles - t)) - 1;
}
void markRowWhole(uint8_t *changed, uint64_t *band, int tiles) {
    std::memset(changed, 1, static_cast<size_t>(tiles));
    markBandWhole(band, tiles);
}

// Which chunks of a source row are dark, four at a time where they are:
// most of a picture is, and stays so.
void findDarkChunks(const uint8_t *source, int columns, int chunkColumns, uint8_t *dark) {
    const int wholeChunks = columns / CHUNK_CELLS;
    int k = 0;
    for (; k + 4 <= wholeChunks; k += 4) {
        if (zero64(source + k * CHUNK_CELLS)) {
            std::memset(dark + k, 1, 4);
        } else {
            for (int i = k; i < k + 4; ++i) dark[i] = zero16(source + i * CHUNK_CELLS);
        }
    }
    for (; k < chunkColumns; ++k)
        dark[k] = zeroBytes(source + k * CHUNK_CELLS, std::min(CHUNK_CELLS, columns - k * CHUNK_CELLS));
}

// The hint's bits for the `columns` bytes from `source`, where they start a
// hinted row; nullptr where the hint says nothing of them.
const uint64_t *hintedRow(const LitHint *hint, const uint8_t *source, int columns) {
    if (!hint || !hint->words || hint->pitch == 0 || static_cast<uint32_t>(columns) > hint->pitch) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(source), base = reinterpret_cast<uintptr_t>(hint->base);
    if (at < base || (at - base) % hint->pitch != 0) return nullptr;
    const uintptr_t row = (at - base) / hint->pitch;
    return row < hint->rows ? hint->words + row * hint->wordsPerRow : nullptr;
}

// Whether the bits of the first `chunks` chunks are all clear.
bool darkRow(const uint64_t *lit, int chunks) {
    int k = 0;
    for (; k + 64 <= chunks; k += 64)
        if (lit[k / 64]) return false;
    return k == chunks || (lit[k / 64] & ((uint64_t{1} << (chunks - k)) - 1)) == 0;
}

// The chunks of a row to visit, 16 from chunk k (a multiple of 16) on, as
// bits: those the hint says are lit and those with a flag set.
unsigned hintedLooks(const uint64_t *lit, const uint8_t *nonzero, const uint8_t *stale, int k) {
    unsigned m = static_cast<unsigned>(lit[k / 64] >> (k % 64)) & 0xFFFFu;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i flags = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(nonzero + k)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(stale + k)));
    m |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(flags, zero)));
#else
    for (int i = 0; i < 16; ++i)
        if (nonzero[k + i] || stale[k + i]) m |= 1u << i;
#endif
    return m;
}

// Whether any of `n` bytes is not 0, eight at a time.
bool anyByte(const uint8_t *p, size_t n) {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, p + i, sizeof eight);
        any |= eight;
    }
    for (; i < n; ++i) any |= p[i];
    return any != 0;
}

// Bits set, without the instruction (not in the baseline instruction set):
// most words of a desktop picture's record are 0 and cost one test.
int bitsSet(uint64_t x) {
    if (!x) return 0;
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Chunks of a row the hint says are lit, of its first `chunks`.
int litCount(const uint64_t *lit, int chunks) {
    int n = 0, k = 0;
    for (; k + 64 <= chunks; k += 64) n += bitsSet(lit[k / 64]);
    if (k < chunks) n += bitsSet(lit[k / 64] & ((uint64_t{1} << (chunks - k)) - 1));
    return n;
}

// One call of drawChangedCells: where its grid lies in the target, the part
// of the target it draws, and the flags that name the buffer drawn.
struct DrawCall {
    ShownCells &s;
    int buffer, buffers, shift, zoom;
    int left, right, top, bottom; // the part of the target drawn
    const uint8_t *bits;
    int dibWidth, dibHeight, xSrc, ySrc, srcHeight, xDest, yDest;
    const uint32_t *colours;
    const Pixels32 &target;
    bool stream;
    int tileShift;           // chunks per tile: 4, 2 or 1, as a shift
    uint8_t mine;            // the `busy` bits this buffer's draw clears
    uint8_t otherLacks;      // the `busy` bit of the other buffer, if any
    bool dense = false;      // rows drawn whole but for the sampled ones
};

// One cell row of a call: its source, its copy and its flags.
struct RowDraw {
    int cy;
    const uint8_t *row;    // the DIB row
    const uint8_t *source; // its byte under cell column 0
    uint8_t *cells, *nonzero, *stale, *otherStale, *changed;
    uint64_t *band;
    int y0, y1; // the target rows it covers
};

RowDraw rowOf(const DrawCall &d, int cy) {
    ShownCells &s = d.s;
    RowDraw r;
    r.cy = cy;
    r.y0 = std::max(d.top, s.originY + cy * d.zoom);
    r.y1 = std::min(d.bottom, s.originY + (cy + 1) * d.zoom);
    r.row = sourceRow(d.bits, d.dibWidth, d.dibHeight, d.xSrc, d.ySrc, d.srcHeight, d.yDest, d.shift, r.y0);
    // Cell column 0 shows the source pixel under target column originX.
    r.source = r.row + ((s.originX - d.xDest) >> d.shift);
    r.cells = s.cells.data() + static_cast<size_t>(cy) * s.columns;
    const size_t chunkRow = static_cast<size_t>(cy) * s.chunkColumns;
    r.nonzero = s.nonzero.data() + chunkRow;
    r.stale = s.stale[d.buffer].data() + chunkRow;
    r.otherStale = d.buffers > 1 ? s.stale[d.buffer ^ 1].data() + chunkRow : nullptr;
    r.changed = s.changed.data() + static_cast<size_t>(cy) * s.tileColumns;
    r.band = bandOf(s, cy);
    return r;
}

// Draws cells [c0, c1) of the row into the buffer.
void convertCells(const DrawCall &d, const RowDraw &r, int c0, int c1) {
    const int x0 = std::max(d.left, d.s.originX + c0 * d.zoom), x1 = std::min(d.right, d.s.originX + c1 * d.zoom);
    zoomRowAt(d.shift, r.row, d.colours, x0 - d.xDest, x1 - x0,
              d.target.pixels + static_cast<size_t>(r.y0) * d.target.stride + x0, r.y1 - r.y0,
              static_cast<size_t>(d.target.stride), d.stream);
}

// What a draw of a row's chunks leaves, chunk by chunk: the flags of those
// that changed, the conversion of those this buffer lacks (chunks next to
// each other as one span), and at the end the row's `busy` bits.
struct ChunkDraws {
    const DrawCall &d;
    const RowDraw &r;
    int start = -1, end = -1;
    bool anyNonzero = false, otherMarked = false;
    // Chunk k changed: its tile is to be put, and the other buffer lacks it.
    void changed(int k) {
        markTile(r.changed, r.band, k >> d.tileShift);
        if (r.otherStale) r.otherStale[k] = 1, otherMarked = true;
    }
    // Chunk k, cells [c0, c1), was looked at: it is drawn where it changed
    // or this buffer lacks it.
    void looked(int k, bool change, int c0, int c1) {
        anyNonzero |= r.nonzero[k] != 0;
        if (!change && !r.stale[k]) return;
        r.stale[k] = 0;
        if (end != c0) {
            if (start >= 0) convertCells(d, r, start, end);
            start = c0;
        }
        end = c1;
    }
    // Every chunk with a flag was looked at: what is left is the row's.
    void finish() {
        if (start >= 0) convertCells(d, r, start, end);
        uint8_t &busy = d.s.busy[static_cast<size_t>(r.cy)];
        busy = static_cast<uint8_t>((busy & ~d.mine) | (anyNonzero ? BUSY_NONZERO : 0) | (otherMarked ? d.otherLacks : 0));
    }
};

// Whether this draw compares cell row cy with its copy.
bool compared(const DrawCall &d, int cy) {
    return d.s.known[static_cast<size_t>(cy)] == 1 && (!d.dense || cy % SAMPLE_ROWS == d.s.phase);
}

// The chunks of a row that will likely be looked at lie scattered over
// large arrays: their copies, and the target pixels of those the buffer
// lacks, are asked for a row ahead, so that the loads overlap.
void prefetchRow(const DrawCall &d, int cy) {
#ifdef __SSE2__
    const ShownCells &s = d.s;
    if (cy >= s.rows || !compared(d, cy) || !(s.busy[static_cast<size_t>(cy)] & d.mine)) return;
    const int y = s.originY + cy * d.zoom;
    if (y < d.top || y >= d.bottom) return;
    const size_t at = static_cast<size_t>(cy) * s.chunkColumns;
    const uint8_t *nonzero = s.nonzero.data() + at, *stale = s.stale[d.buffer].data() + at;
    const uint8_t *cells = s.cells.data() + static_cast<size_t>(cy) * s.columns;
    const uint32_t *out = d.target.pixels + static_cast<size_t>(y) * d.target.stride;
    const int pixels = CHUNK_CELLS << d.shift;
    auto ask = [&](int k) {
        if (nonzero[k]) _mm_prefetch(reinterpret_cast<const char *>(cells + k * CHUNK_CELLS), _MM_HINT_T0);
        const int x = std::max(d.left, s.originX + k * pixels), end = std::min(d.right, s.originX + (k + 1) * pixels);
        for (int p = x; p < end; p += 16) __builtin_prefetch(out + p, 1, 3);
    };
    int k = 0;
    for (; k + 16 <= s.chunkColumns; k += 16) {
        const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(nonzero + k)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(stale + k)));
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_setzero_si128()))); m;
             m &= m - 1)
            ask(k + __builtin_ctz(m));
    }
    for (; k < s.chunkColumns; ++k)
        if (nonzero[k] || stale[k]) ask(k);
#else
    (void)d;
    (void)cy;
#endif
}

// The row parts below stay out of line, so that a profile shows each apart;
// a call a row costs nothing measurable.

// A row whose dark chunks the hint tells: nothing is compared and no copy
// of the row is kept (`known` 3). A chunk that is lit now, or was drawn lit,
// is taken as changed, but for a lit one that `sinceLast` (the hint's
// changes, where they hold for this row) says is unchanged; a chunk that is
// not taken as changed is drawn only where this buffer lacks it. A row
// with nothing known of what it shows is drawn whole, as one span put as
// one band.
[[gnu::noinline]] void drawHintedRow(const DrawCall &d, const RowDraw &r, const uint64_t *lit,
                                     const uint64_t *sinceLast) {
    ShownCells &s = d.s;
    const size_t at = static_cast<size_t>(r.cy);
    uint8_t &busy = s.busy[at];
    const int chunks = s.chunkColumns, columns = s.columns;
    uint8_t *nonzero = r.nonzero, *stale = r.stale, *otherStale = r.otherStale;
    const auto isLit = [&](int k) { return (lit[k / 64] >> (k % 64) & 1) != 0; };
    if (s.known[at] != 1 && s.known[at] != 3) {
        convertCells(d, r, 0, columns);
        // Every chunk may show lit: the next draw that is not whole looks
        // at them all once.
        std::memset(nonzero, 1, static_cast<size_t>(chunks));
        std::memset(stale, 0, static_cast<size_t>(chunks));
        if (otherStale) std::memset(otherStale, 1, static_cast<size_t>(chunks));
        markRowWhole(r.changed, r.band, s.tileColumns);
        s.whole[at] = static_cast<uint8_t>(d.buffer + 1);
        busy = static_cast<uint8_t>((busy & ~d.mine) | BUSY_NONZERO | d.otherLacks);
        s.known[at] = 3;
        return;
    }
    s.known[at] = 3;
    // Drawn into the other buffer, this row may no longer be all in the one
    // that held it.
    if (s.whole[at] != d.buffer + 1) s.whole[at] = 0;
    // Dark, shown dark and in this buffer: nothing to look at.
    if (!(busy & d.mine) && darkRow(lit, chunks)) return;
    ChunkDraws draws{d, r};
    const auto visit = [&](int k) {
        const bool bright = isLit(k);
        const bool change = bright ? !sinceLast || (sinceLast[k / 64] >> (k % 64) & 1) : nonzero[k] != 0;
        if (change) {
            nonzero[k] = bright;
            draws.changed(k);
        }
        draws.looked(k, change, k * CHUNK_CELLS, std::min(columns, (k + 1) * CHUNK_CELLS));
    };
    int k = 0;
    for (; k + 16 <= chunks; k += 16)
        for (unsigned m = hintedLooks(lit, nonzero, stale, k); m; m &= m - 1) visit(k + __builtin_ctz(m));
    for (; k < chunks; ++k)
        if (isLit(k) || nonzero[k] || stale[k]) visit(k);
    draws.finish();
}

// A row not compared: drawn whole, as a full conversion draws it. What it
// shows is then all in `cells` (or not kept), and the other buffer lacks
// all of it. Dense draws leave the flags to finishDenseDraw.
[[gnu::noinline]] void drawWholeRow(const DrawCall &d, const RowDraw &r) {
    ShownCells &s = d.s;
    const size_t at = static_cast<size_t>(r.cy);
    const int chunks = s.chunkColumns;
    convertCells(d, r, 0, s.columns);
    if (!d.dense || r.cy % SAMPLE_ROWS == (s.phase + 1) % SAMPLE_ROWS) {
        std::memcpy(r.cells, r.source, static_cast<size_t>(s.columns));
        std::memset(r.nonzero, 1, static_cast<size_t>(chunks));
        s.busy[at] |= BUSY_NONZERO;
        s.known[at] = 1;
    } else {
        s.known[at] = 2;
    }
    if (d.dense) return;
    std::memset(r.stale, 0, static_cast<size_t>(chunks));
    if (r.otherStale) std::memset(r.otherStale, 1, static_cast<size_t>(chunks));
    s.busy[at] = static_cast<uint8_t>((s.busy[at] & ~(BUSY_STALE << d.buffer)) | d.otherLacks);
    markRowWhole(r.changed, r.band, s.tileColumns);
    s.whole[at] = static_cast<uint8_t>(d.buffer + 1);
}

// A row compared with its copy: only chunks that are not dark, did not show
// dark or that this buffer lacks are looked at. Adds the row's chunks to
// `looked` and those that changed to `changes`.
[[gnu::noinline]] void drawComparedRow(const DrawCall &d, const RowDraw &r, size_t &looked, size_t &changes) {
    ShownCells &s = d.s;
    const size_t at = static_cast<size_t>(r.cy);
    const int chunks = s.chunkColumns, columns = s.columns;
    uint8_t *nonzero = r.nonzero, *stale = r.stale, *cells = r.cells;
    const uint8_t *source = r.source;
    // Drawn into the other buffer, this row may no longer be all in the
    // one that held it.
    if (s.whole[at] != d.buffer + 1) s.whole[at] = 0;
    looked += static_cast<size_t>(chunks);
    uint8_t *dark = s.rowDark.data();
    findDarkChunks(source, columns, chunks, dark);

    int *look = s.rowLook.data(), looks = 0;
    int k = 0;
#ifdef __SSE2__
    for (; k + 16 <= chunks; k += 16) {
        const auto load = [&](const uint8_t *a) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + k)); };
        const __m128i loud = _mm_or_si128(_mm_or_si128(load(nonzero), load(stale)),
                                          _mm_xor_si128(load(dark), _mm_set1_epi8(1)));
        unsigned m = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(loud, _mm_setzero_si128()))) & 0xFFFFu;
        for (; m; m &= m - 1) look[looks++] = k + __builtin_ctz(m);
    }
#endif
    for (; k < chunks; ++k)
        if (!dark[k] || nonzero[k] || stale[k]) look[looks++] = k;

    ChunkDraws draws{d, r};
    for (int i = 0; i < looks; ++i) {
        const int k = look[i];
        const int c0 = k * CHUNK_CELLS, n = std::min(CHUNK_CELLS, columns - c0);
        bool change;
        if (!nonzero[k]) {
            change = !dark[k];
        } else {
            change = !sameBytes(source + c0, cells + c0, n);
            if (!change && dark[k]) nonzero[k] = 0; // shown dark: no copy needed from now on
        }
        if (change) {
            ++changes;
            nonzero[k] = !dark[k];
            if (!dark[k]) copyBytes(cells + c0, source + c0, n);
            draws.changed(k);
        }
        draws.looked(k, change, c0, c0 + n);
    }
    draws.finish();
}

// After a dense draw: every row drawn is now all in this buffer, the other
// lacks all of it, and all of it is to be put.
void finishDenseDraw(const DrawCall &d, int firstRow, int endRow) {
    ShownCells &s = d.s;
    const size_t chunks = static_cast<size_t>(endRow - firstRow) * s.chunkColumns;
    const size_t at = static_cast<size_t>(firstRow) * s.chunkColumns;
    std::memset(s.stale[d.buffer].data() + at, 0, chunks);
    if (d.buffers > 1) std::memset(s.stale[d.buffer ^ 1].data() + at, 1, chunks);
    std::memset(s.changed.data() + static_cast<size_t>(firstRow) * s.tileColumns, 1,
                static_cast<size_t>(endRow - firstRow) * s.tileColumns);
    for (int cy = firstRow; cy < endRow; cy += tileRows(s) - cy % tileRows(s)) markBandWhole(bandOf(s, cy), s.tileColumns);
    std::memset(s.whole.data() + firstRow, d.buffer + 1, static_cast<size_t>(endRow - firstRow));
    for (int cy = firstRow; cy < endRow; ++cy)
        s.busy[static_cast<size_t>(cy)] =
            static_cast<uint8_t>((s.busy[static_cast<size_t>(cy)] & ~(BUSY_STALE << d.buffer)) | d.otherLacks);
}

// A new grid: nothing is known of what the buffers show.
void startGrid(ShownCells &s, int shift, int originX, int originY, const Pixels32 &target, int columns,
               const uint32_t colours[256]) {
    forgetShown(s);
    s.shift = shift;
    s.originX = originX;
    s.originY = originY;
    s.width = target.width;
    s.height = target.height;
    s.columns = columns;
    s.rows = (target.height - originY + (1 << shift) - 1) >> shift;
    s.chunkColumns = (columns + CHUNK_CELLS - 1) / CHUNK_CELLS;
    s.tileColumns = (s.chunkColumns + chunksPerTile(s) - 1) / chunksPerTile(s);
    std::memcpy(s.colours, colours, sizeof s.colours);
    const size_t chunks = static_cast<size_t>(s.rows) * s.chunkColumns;
    s.cells.assign(static_cast<size_t>(s.rows) * columns, 0);
    s.known.assign(static_cast<size_t>(s.rows), 0);
    s.nonzero.assign(chunks, 1);
    s.rowDark.assign(static_cast<size_t>(s.chunkColumns), 0);
    s.rowLook.assign(static_cast<size_t>(s.chunkColumns), 0);
    s.stale[0].assign(chunks, 1);
    s.stale[1].assign(chunks, 1);
    s.changed.assign(static_cast<size_t>(s.rows) * s.tileColumns, 0);
    s.bandWords = (s.tileColumns + 63) / 64;
    s.bandTiles.assign(static_cast<size_t>((s.rows + tileRows(s) - 1) / tileRows(s)) * s.bandWords, 0);
    s.whole.assign(static_cast<size_t>(s.rows), 0);
    s.pass.assign(static_cast<size_t>(s.rows), 0);
    s.busy.assign(static_cast<size_t>(s.rows), BUSY_NONZERO | BUSY_STALE << 0 | BUSY_STALE << 1);
    s.rowFrame.assign(static_cast<size_t>(s.rows), 0);
    s.rowFrom.assign(static_cast<size_t>(s.rows), nullptr);
    s.dense = false;
}

// Whether the hint says the rows drawn are lit as densely as a dense
// picture changes.
bool hintIsDense(const DrawCall &d, const LitHint *hint, int firstRow, int endRow) {
    size_t lit = 0, hinted = 0;
    for (int cy = firstRow; cy < endRow; ++cy) {
        const int y = std::max(d.top, d.s.originY + cy * d.zoom);
        const uint8_t *source = sourceRow(d.bits, d.dibWidth, d.dibHeight, d.xSrc, d.ySrc, d.srcHeight, d.yDest,
                                          d.shift, y) +
                                ((d.s.originX - d.xDest) >> d.shift);
        if (const uint64_t *words = hintedRow(hint, source, d.s.columns)) {
            lit += static_cast<size_t>(litCount(words, d.s.chunkColumns));
            hinted += static_cast<size_t>(d.s.chunkColumns);
        }
    }
    return lit * DENSE_SHARE[d.shift] > hinted;
}

// The hint's changes for a hinted row, where they hold: for a row drawn
// from the same source row of the frame before. Records what it is drawn
// from now.
const uint64_t *changesSinceLast(ShownCells &s, int cy, const uint8_t *source, const LitHint &hint,
                                 const uint64_t *lit) {
    const size_t at = static_cast<size_t>(cy);
    const uint64_t *since = nullptr;
    if (hint.changed && hint.frame && s.rowFrame[at] + 1 == hint.frame && s.rowFrom[at] == source)
        since = hint.changed + (lit - hint.words);
    s.rowFrame[at] = hint.frame;
    s.rowFrom[at] = source;
    return since;
}

} // namespace

void forgetShown(ShownCells &s) {
    if (s.shift >= 0 && std::find(s.changed.begin(), s.changed.end(), 1) != s.changed.end())
        addTouched(&s.pending, cellRect(s, 0, 0, s.columns, s.rows));
    s.shift = -1;
}

bool drawChangedCells(ShownCells &s, int buffer, int buffers, const uint8_t *bits, int dibWidth, int dibHeight,
                      const uint32_t colours[256], int xSrc, int ySrc, int srcWidth, int srcHeight, int xDest, int yDest,
                      int destWidth, int destHeight, const Pixels32 &target, bool stream, const LitHint *hint) {
    if (!bits || dibWidth <= 0 || dibHeight == 0 || srcWidth <= 0 || srcHeight <= 0 || target.width <= 0 ||
        target.height <= 0)
        return false;
    const int shift = integerZoom(dibWidth, dibHeight, xSrc, ySrc, srcWidth, srcHeight, destWidth, destHeight);
    if (shift < 0) return false;
    if (hint && (!hint->words || hint->pitch == 0)) hint = nullptr; // a hint that says nothing
    const int zoom = 1 << shift;
    const int originX = (xDest & (zoom - 1)) ? (xDest & (zoom - 1)) - zoom : 0;
    const int originY = (yDest & (zoom - 1)) ? (yDest & (zoom - 1)) - zoom : 0;
    const int left = std::max(xDest, 0), right = std::min(xDest + destWidth, target.width);
    const int top = std::max(yDest, 0), bottom = std::min(yDest + destHeight, target.height);
    if (left >= right || top >= bottom) return true;
    // Only calls that span the whole width of the grid: then every chunk of
    // a row they draw is drawn whole.
    const int columns = (target.width - originX + zoom - 1) >> shift;
    if (((left - originX) >> shift) != 0 || ((right - 1 - originX) >> shift) + 1 != columns) return false;

    if (s.shift != shift || s.originX != originX || s.originY != originY || s.width != target.width ||
        s.height != target.height || std::memcmp(s.colours, colours, sizeof s.colours) != 0)
        startGrid(s, shift, originX, originY, target, columns, colours);
    DrawCall d{.s = s,
               .buffer = buffer,
               .buffers = buffers,
               .shift = shift,
               .zoom = zoom,
               .left = left,
               .right = right,
               .top = top,
               .bottom = bottom,
               .bits = bits,
               .dibWidth = dibWidth,
               .dibHeight = dibHeight,
               .xSrc = xSrc,
               .ySrc = ySrc,
               .srcHeight = srcHeight,
               .xDest = xDest,
               .yDest = yDest,
               .colours = colours,
               .target = target,
               .stream = stream,
               .tileShift = 2 - shift,
               .mine = static_cast<uint8_t>(BUSY_NONZERO | BUSY_STALE << buffer),
               .otherLacks = static_cast<uint8_t>(buffers > 1 ? BUSY_STALE << (buffer ^ 1) : 0)};
    const int firstRow = (top - originY) >> shift, endRow = ((bottom - 1 - originY) >> shift) + 1;
    // A hinted picture lit as densely as a dense one changes is drawn as
    // pictures without a hint are: whole rows, a few sampled to tell when
    // it thins out (taking turns with hinted draws cost the defaults' picture
    // more than either way alone).
    if (hint && hintIsDense(d, hint, firstRow, endRow)) hint = nullptr;
    // Dense pictures: every row but the sampled ones is drawn whole, with
    // no copy kept but of the rows to be sampled next. Rows the hint covers
    // are never compared, so a hinted draw has nothing to sample.
    d.dense = s.dense && !hint;
    size_t looked = 0, changes = 0; // chunks of the rows compared, and how many of them changed

    prefetchRow(d, firstRow);
    for (int cy = firstRow; cy < endRow; ++cy) {
        // A row drawn again starts a new pass over the picture, which
        // samples other rows.
        if (s.pass[static_cast<size_t>(cy)] == s.passes) {
            ++s.passes;
            s.phase = (s.phase + 1) % SAMPLE_ROWS;
        }
        s.pass[static_cast<size_t>(cy)] = s.passes;
        prefetchRow(d, cy + 1);
        const RowDraw r = rowOf(d, cy);
        if (const uint64_t *lit = hintedRow(hint, r.source, columns)) {
            drawHintedRow(d, r, lit, changesSinceLast(s, cy, r.source, *hint, lit));
            continue;
        }
        s.rowFrame[static_cast<size_t>(cy)] = 0;
        if (compared(d, cy))
            drawComparedRow(d, r, looked, changes);
        else
            drawWholeRow(d, r);
    }
    if (d.dense) finishDenseDraw(d, firstRow, endRow);
    if (looked) s.dense = changes * DENSE_SHARE[shift] > looked;
#ifdef __SSE2__
    if (stream) _mm_sfence();
#endif
    return true;
}

void takeChangedRects(ShownCells &s, int buffer, std::vector<RECT> &rects) {
    rects.clear();
    if (s.shift >= 0) {
        const int width = TILE_PIXELS_WIDE >> s.shift, height = tileRows(s), perTile = chunksPerTile(s);
        const uint8_t *stale = s.stale[buffer].data();
        // Whether this buffer holds every change of cell row cy in tile t.
        auto current = [&](int cy, int t) {
            const uint8_t *k = stale + static_cast<size_t>(cy) * s.chunkColumns + t * perTile;
            const int n = std::min(perTile, s.chunkColumns - t * perTile);
            for (int i = 0; i < n; ++i)
                if (k[i]) return false;
            return true;
        };
        std::vector<size_t> above, here; // rectangles ending at this band's top, and at its bottom
        for (int r0 = 0; r0 < s.rows; r0 += height) {
            const int r1 = std::min(s.rows, r0 + height);
            here.clear();
            int runStart = -1;
            // A band drawn whole into this buffer: one run, no tile looked at.
            bool wholeBand = true;
            for (int cy = r0; cy < r1 && wholeBand; ++cy) wholeBand = s.whole[static_cast<size_t>(cy)] == buffer + 1;
            // The band's bits name every tile with a row to put, and maybe
            // more: only those are looked at. A band with none (most bands
            // of a desktop picture) needs no look at all.
            uint64_t *band = bandOf(s, r0);
            if (!wholeBand && !anyByte(reinterpret_cast<const uint8_t *>(band),
                                       static_cast<size_t>(s.bandWords) * sizeof(uint64_t))) {
                for (int cy = r0; cy < r1; ++cy)
                    if (s.whole[static_cast<size_t>(cy)] == buffer + 1) s.whole[static_cast<size_t>(cy)] = 0;
                above.clear();
                continue;
            }
            if (wholeBand) {
                std::fill_n(band, s.bandWords, 0);
                std::memset(s.changed.data() + static_cast<size_t>(r0) * s.tileColumns, 0,
                            static_cast<size_t>(r1 - r0) * s.tileColumns);
                std::memset(s.whole.data() + r0, 0, static_cast<size_t>(r1 - r0));
                runStart = 0;
            }
            auto endRun = [&](int t) {
                if (runStart < 0) return;
                const RECT r = cellRect(s, runStart * width, r0, std::min(s.columns, t * width), r1);
                runStart = -1;
                // The same columns right above: one taller rectangle.
                for (size_t i : above)
                    if (rects[i].left == r.left && rects[i].right == r.right && rects[i].bottom == r.top) {
                        rects[i].bottom = r.bottom;
                        here.push_back(i);
                        return;
                    }
                here.push_back(rects.size());
                rects.push_back(r);
            };
            // Tiles in turn, those without a bit passed over: a run of
            // tiles put whole ends at the first tile that is not.
            int next = 0; // the tile after the last one looked at
            for (int word = 0; !wholeBand && word < s.bandWords; ++word) {
                uint64_t bits = band[word], kept = 0;
                for (; bits; bits &= bits - 1) {
                    const int bit = __builtin_ctzll(bits), t = 64 * word + bit;
                    if (t != next) endRun(next);
                    next = t + 1;
                    bool put = false, whole = true;
                    for (int cy = r0; cy < r1; ++cy) put |= s.changed[static_cast<size_t>(cy) * s.tileColumns + t] != 0;
                    if (put)
                        for (int cy = r0; cy < r1 && whole; ++cy) whole = current(cy, t);
                    if (put && whole) {
                        for (int cy = r0; cy < r1; ++cy) s.changed[static_cast<size_t>(cy) * s.tileColumns + t] = 0;
                        if (runStart < 0) runStart = t;
                        continue;
                    }
                    endRun(t);
                    if (!put) continue;
                    // Rows this buffer lacks stay for a later put: only the others go.
                    for (int cy = r0; cy < r1; ++cy) {
                        const size_t i = static_cast<size_t>(cy) * s.tileColumns + t;
                        if (!s.changed[i]) continue;
                        if (!current(cy, t)) {
                            kept |= uint64_t{1} << bit;
                            continue;
                        }
                        s.changed[i] = 0;
                        rects.push_back(cellRect(s, t * width, cy, std::min(s.columns, (t + 1) * width), cy + 1));
                    }
                }
                band[word] = kept;
            }
            endRun(wholeBand ? s.tileColumns : next);
            for (int cy = r0; cy < r1; ++cy)
                if (s.whole[static_cast<size_t>(cy)] == buffer + 1) s.whole[static_cast<size_t>(cy)] = 0;
            above.swap(here);
        }
    }
    if (s.pending.left < s.pending.right && s.pending.top < s.pending.bottom) rects.push_back(s.pending);
    s.pending = {};
}

void markAllChanged(ShownCells &s) {
    if (s.shift < 0) return;
    for (int cy = 0; cy < s.rows; ++cy)
        if (s.known[static_cast<size_t>(cy)] != 0)
            markRowWhole(s.changed.data() + static_cast<size_t>(cy) * s.tileColumns, bandOf(s, cy), s.tileColumns);
}

} // namespace w32x
