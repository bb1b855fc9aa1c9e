// The parts of the record of what the window shows (ShownCells, stretch.h)
// that its files share: the grid's tiles and bands, one draw call and one
// cell row of it, and the draws of a row's chunks. shown_cells.cpp draws
// rows compared with their copy or whole, hinted_rows.cpp the rows a hint
// covers, changed_rects.cpp takes what is to be put. Internals of the
// stretch; stretch.h is its interface.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lit_chunks.h"
#include "stretch.h"
#include "zoom_rows.h"

namespace w32x {

inline int chunksPerTile(const ShownCells &s) { return (TILE_PIXELS_WIDE >> s.shift) / CHUNK_CELLS; }
inline int tileRows(const ShownCells &s) { return TILE_PIXELS_HIGH >> s.shift; }

// The target rectangle of cells [c0, c1) x [r0, r1), clipped to the target.
inline RECT cellRect(const ShownCells &s, int c0, int r0, int c1, int r1) {
    const int zoom = 1 << s.shift;
    return {std::max(0, s.originX + c0 * zoom), std::max(0, s.originY + r0 * zoom),
            std::min(s.width, s.originX + c1 * zoom), std::min(s.height, s.originY + r1 * zoom)};
}

constexpr uint8_t BUSY_NONZERO = 1, BUSY_STALE = 2; // ShownCells::busy; BUSY_STALE << b for buffer b

// The band's words of `bandTiles` for cell row cy.
inline uint64_t *bandOf(ShownCells &s, int cy) {
    return s.bandTiles.data() + static_cast<size_t>(cy / tileRows(s)) * static_cast<size_t>(s.bandWords);
}

// Tile t of a row is to be put: its flag, and its band's bit.
inline void markTile(uint8_t *changed, uint64_t *band, int t) {
    changed[t] = 1;
    band[t / 64] |= uint64_t{1} << (t % 64);
}

// Every tile of a row, or of a band, is to be put.
inline void markBandWhole(uint64_t *band, int tiles) {
    for (int t = 0; t < tiles; t += 64) band[t / 64] = tiles - t >= 64 ? ~uint64_t{0} : (uint64_t{1} << (tiles - t)) - 1;
}
inline void markRowWhole(uint8_t *changed, uint64_t *band, int tiles) {
    std::memset(changed, 1, static_cast<size_t>(tiles));
    markBandWhole(band, tiles);
}

// One call of drawChangedCells: where its grid lies in the target, the part
// of the target it draws, and the flags that name the buffer drawn.
struct DrawCall {
    ShownCells &s;
    int buffer, buffers, shift, zoom;
    int left, right, top, bottom; // the part of the target drawn
    const uint8_t *bits;
    int pitch, dibHeight, xSrc, ySrc, srcHeight, xDest, yDest; // pitch: bytes between the DIB's rows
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

// Draws cells [c0, c1) of the row into the buffer.
inline void convertCells(const DrawCall &d, const RowDraw &r, int c0, int c1) {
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

// The rows a hint covers (hinted_rows.cpp).

// The hint's bits for the `columns` bytes from `source`, where they start a
// hinted row; nullptr where the hint says nothing of them.
const uint64_t *hintedRow(const LitHint *hint, const uint8_t *source, int columns);

// Whether the hint says the rows [firstRow, endRow) are lit as densely as a
// dense picture changes (denseAt, core/lit_chunks.h).
bool hintIsDense(const DrawCall &d, const LitHint *hint, int firstRow, int endRow);

// The hint's changes for a hinted row, where they hold: for a row drawn
// from the same source row of the frame before. Records what it is drawn
// from now.
const uint64_t *changesSinceLast(ShownCells &s, int cy, const uint8_t *source, const LitHint &hint,
                                 const uint64_t *lit);

// Draws a row whose dark chunks the hint tells (`lit`, its bits for the
// row), with `sinceLast` its changes where they hold.
void drawHintedRow(const DrawCall &d, const RowDraw &r, const uint64_t *lit, const uint64_t *sinceLast);

} // namespace w32x
