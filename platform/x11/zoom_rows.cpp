// 8-bit rows to 32-bit pixels at a zoom of 1, 2 or 4. Each source row is
// converted once, into all the destination rows that repeat it, and runs of
// index 0, the dark background that most of a picture is, are stored
// without lookups. Sixteen output bytes a store where the instruction set
// has vectors (stretch_lanes.h): stores, not palette loads, are what limits
// these loops.
#include "zoom_rows.h"

#include <algorithm>
#include <cstring>

#include "stretch_lanes.h"

namespace w32x {
namespace {

// Where a zoomed row's pixels go: `out` in each of `rows` rows, `stride`
// pixels apart; every value is stored to every row at once, so that no
// row is read back to be copied. ROWS, where not 0, is `rows` known to the
// compiler: no loop over the rows.
template <bool STREAM, int ROWS> struct RowStores {
    uint32_t *out;
    int rows;
    size_t stride;

    int count() const { return ROWS ? ROWS : rows; }
    void pixel(uint32_t c) {
        for (int r = 0; r < count(); ++r) out[r * stride] = c;
        ++out;
    }
    void pixels(uint32_t c, int n) {
        for (int i = 0; i < n; ++i) pixel(c);
    }
#if defined(__SSE2__) || defined(__ARM_NEON)
    void quad(lanes::Quad value) {
        for (int r = 0; r < count(); ++r) lanes::storeQuad<STREAM>(out + r * stride, value);
        out += 4;
    }
    void quads(lanes::Quad value, int n) {
        for (int i = 0; i < n; ++i) quad(value);
    }
#endif
};

#if defined(__SSE2__) || defined(__ARM_NEON)
// The whole source pixels of a row four output pixels a store, as far as
// they fill stores; `source` and `whole` are left at what remains.
template <int SHIFT, bool STREAM, int ROWS>
[[gnu::always_inline]] inline void zoomQuads(RowStores<STREAM, ROWS> &to, const uint8_t *&source,
                                             const uint32_t colours[256], int &whole) {
    const lanes::Quad dark = lanes::quadOf(colours[0]);
    const auto colour = [&](int i) { return colours[source[i]]; };
    if constexpr (SHIFT == 0) {
        // Sixteen source pixels, four stores; all dark in one test.
        for (; whole >= 16; whole -= 16, source += 16) {
            if (lanes::zero16(source)) {
                to.quads(dark, 4);
                continue;
            }
            for (int i = 0; i < 16; i += 4) to.quad(lanes::quadOf(colour(i), colour(i + 1), colour(i + 2), colour(i + 3)));
        }
        for (; whole >= 4; whole -= 4, source += 4)
            to.quad(lanes::quadOf(colour(0), colour(1), colour(2), colour(3)));
    } else if constexpr (SHIFT == 1) {
        // Eight source pixels, four stores of two pixels twice.
        for (; whole >= 8; whole -= 8, source += 8) {
            uint64_t eight;
            std::memcpy(&eight, source, sizeof eight);
            if (eight == 0) {
                to.quads(dark, 4);
                continue;
            }
            for (int i = 0; i < 8; i += 2) {
                const uint32_t c0 = colour(i), c1 = colour(i + 1);
                to.quad(lanes::quadOf(c0, c0, c1, c1));
            }
        }
        for (; whole >= 2; whole -= 2, source += 2) {
            const uint32_t c0 = colour(0), c1 = colour(1);
            to.quad(lanes::quadOf(c0, c0, c1, c1));
        }
    } else {
        // Four source pixels, one store each.
        for (; whole >= 4; whole -= 4, source += 4) {
            uint32_t four;
            std::memcpy(&four, source, sizeof four);
            if (four == 0) {
                to.quads(dark, 4);
                continue;
            }
            for (int i = 0; i < 4; ++i) to.quad(lanes::quadOf(colour(i)));
        }
        for (; whole >= 1; --whole, ++source) to.quad(lanes::quadOf(colour(0)));
    }
}
#endif

// The columns [skip, skip + count) of the row from `source` at zoom 1 << SHIFT:
// a partly cut first source pixel, the whole ones, a partly cut last one.
template <int SHIFT, bool STREAM, int ROWS>
void zoomRow(const uint8_t *source, const uint32_t colours[256], int skip, int count, uint32_t *out, int rows,
             size_t stride) {
    constexpr int ZOOM = 1 << SHIFT;
    RowStores<STREAM, ROWS> to{out, rows, stride};
    source += skip >> SHIFT;
    const int lead = std::min(count, (ZOOM - (skip & (ZOOM - 1))) & (ZOOM - 1));
    if (lead) {
        to.pixels(colours[*source++], lead);
        count -= lead;
    }
    int whole = count >> SHIFT;
#if defined(__SSE2__) || defined(__ARM_NEON)
    zoomQuads<SHIFT, STREAM, ROWS>(to, source, colours, whole);
#endif
    for (; whole > 0; --whole) to.pixels(colours[*source++], ZOOM);
    const int tail = count & (ZOOM - 1);
    if (tail) to.pixels(colours[*source], tail);
}

template <bool STREAM>
void zoomRowShifted(int shift, const uint8_t *source, const uint32_t colours[256], int skip, int count,
                    uint32_t *out, int rows, size_t stride) {
    // Most calls draw a source row's every repeat: 1 row at 1x, 2 at 2x,
    // 4 at 4x; only the cut first and last rows of a picture draw fewer.
    switch (shift) {
    case 0: zoomRow<0, STREAM, 1>(source, colours, skip, count, out, rows, stride); break;
    case 1:
        if (rows == 2) zoomRow<1, STREAM, 2>(source, colours, skip, count, out, rows, stride);
        else zoomRow<1, STREAM, 0>(source, colours, skip, count, out, rows, stride);
        break;
    default:
        if (rows == 4) zoomRow<2, STREAM, 4>(source, colours, skip, count, out, rows, stride);
        else zoomRow<2, STREAM, 0>(source, colours, skip, count, out, rows, stride);
        break;
    }
}

} // namespace

int integerZoom(int dibWidth, int dibHeight, int xSrc, int ySrc, int srcWidth, int srcHeight, int destWidth,
                int destHeight) {
    int shift = 0;
    while (shift < 3 && destWidth != srcWidth << shift) ++shift;
    if (shift == 3 || destHeight != srcHeight << shift) return -1;
    const int rows = dibHeight > 0 ? dibHeight : -dibHeight;
    if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > dibWidth || ySrc + srcHeight > rows) return -1;
    return shift;
}

void zoomRowAt(int shift, const uint8_t *source, const uint32_t colours[256], int skip, int count, uint32_t *out,
               int rows, size_t stride, bool stream) {
    if constexpr (lanes::CAN_STREAM) {
        // Streamed stores are 16-byte aligned: from the first whole source
        // pixel on, in every row.
        const int zoom = 1 << shift, lead = std::min(count, (zoom - (skip & (zoom - 1))) & (zoom - 1));
        if (stream && ((reinterpret_cast<uintptr_t>(out + lead) | stride * sizeof(uint32_t)) & 15) == 0) {
            zoomRowShifted<true>(shift, source, colours, skip, count, out, rows, stride);
            return;
        }
    } else {
        (void)stream;
    }
    zoomRowShifted<false>(shift, source, colours, skip, count, out, rows, stride);
}

} // namespace w32x
