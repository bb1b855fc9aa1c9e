// The record of what the window shows (ShownCells, stretch.h) and the draws
// that keep it: a call's grid, its rows in turn, each compared with its copy,
// drawn whole or, where a hint covers it, as the hint says (hinted_rows.cpp);
// dense pictures in whole rows with a few sampled. No window system here.
#include <vector>

#include "shown_cells.h"
#include "stretch_lanes.h"

namespace w32x {
namespace {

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
    if (n == CHUNK_CELLS) return lanes::zero16(a);
    for (int i = 0; i < n; ++i)
        if (a[i]) return false;
    return true;
}
bool sameBytes(const uint8_t *a, const uint8_t *b, int n) {
    return n == CHUNK_CELLS ? lanes::same16(a, b) : std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

// Which chunks of a source row are dark, four at a time where they are:
// most of a picture is, and stays so.
void findDarkChunks(const uint8_t *source, int columns, int chunkColumns, uint8_t *dark) {
    const int wholeChunks = columns / CHUNK_CELLS;
    int k = 0;
    for (; k + 4 <= wholeChunks; k += 4) {
        if (lanes::zero64(source + k * CHUNK_CELLS)) {
            std::memset(dark + k, 1, 4);
        } else {
            for (int i = k; i < k + 4; ++i) dark[i] = lanes::zero16(source + i * CHUNK_CELLS);
        }
    }
    for (; k < chunkColumns; ++k)
        dark[k] = zeroBytes(source + k * CHUNK_CELLS, std::min(CHUNK_CELLS, columns - k * CHUNK_CELLS));
}

RowDraw rowOf(const DrawCall &d, int cy) {
    ShownCells &s = d.s;
    RowDraw r;
    r.cy = cy;
    r.y0 = std::max(d.top, s.originY + cy * d.zoom);
    r.y1 = std::min(d.bottom, s.originY + (cy + 1) * d.zoom);
    r.row = sourceRow(d.bits, d.pitch, d.dibHeight, d.xSrc, d.ySrc, d.srcHeight, d.yDest, d.shift, r.y0);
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

// Whether this draw compares cell row cy with its copy.
bool compared(const DrawCall &d, int cy) {
    return d.s.known[static_cast<size_t>(cy)] == 1 && (!d.dense || cy % SAMPLE_ROWS == d.s.phase);
}

// The chunks of a row that will likely be looked at lie scattered over
// large arrays: their copies, and the target pixels of those the buffer
// lacks, are asked for a row ahead, so that the loads overlap. Measured to
// pay on x86; elsewhere nothing is asked for.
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
    for (; k + 16 <= s.chunkColumns; k += 16)
        for (unsigned m = lanes::eitherSet16(nonzero + k, stale + k); m; m &= m - 1) ask(k + __builtin_ctz(m));
    for (; k < s.chunkColumns; ++k)
        if (nonzero[k] || stale[k]) ask(k);
#else
    (void)d;
    (void)cy;
#endif
}

// The row draws below stay out of line, so that a profile shows each apart;
// a call a row costs nothing measurable.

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

// The chunks of a compared row to look at, into `look`: those that are not
// dark, did not show dark or that this buffer lacks. Returns how many.
int chunksToLook(const uint8_t *dark, const uint8_t *nonzero, const uint8_t *stale, int chunks, int *look) {
    int looks = 0, k = 0;
    if constexpr (lanes::FLAG_MASKS)
        for (; k + 16 <= chunks; k += 16)
            for (unsigned m = lanes::eitherSetOrClear16(nonzero + k, stale + k, dark + k); m; m &= m - 1)
                look[looks++] = k + __builtin_ctz(m);
    for (; k < chunks; ++k)
        if (!dark[k] || nonzero[k] || stale[k]) look[looks++] = k;
    return looks;
}

// A row compared with its copy: only the chunks chunksToLook names are
// looked at. Adds the row's chunks to `looked` and those that changed to
// `changes`.
[[gnu::noinline]] void drawComparedRow(const DrawCall &d, const RowDraw &r, size_t &looked, size_t &changes) {
    ShownCells &s = d.s;
    const size_t at = static_cast<size_t>(r.cy);
    const int chunks = s.chunkColumns, columns = s.columns;
    uint8_t *nonzero = r.nonzero, *cells = r.cells;
    const uint8_t *source = r.source;
    // Drawn into the other buffer, this row may no longer be all in the
    // one that held it.
    if (s.whole[at] != d.buffer + 1) s.whole[at] = 0;
    looked += static_cast<size_t>(chunks);
    uint8_t *dark = s.rowDark.data();
    findDarkChunks(source, columns, chunks, dark);
    int *look = s.rowLook.data();
    const int looks = chunksToLook(dark, nonzero, r.stale, chunks, look);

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

// Where a draw's grid lies: zoom 1 << shift, its origin in (-zoom, 0] on
// both axes, and the part of the target drawn.
struct Grid {
    int shift, zoom, originX, originY, columns;
    int left, right, top, bottom;
};

Grid gridOf(int shift, int xDest, int yDest, int destWidth, int destHeight, const Pixels32 &target) {
    Grid g;
    g.shift = shift;
    g.zoom = 1 << shift;
    g.originX = (xDest & (g.zoom - 1)) ? (xDest & (g.zoom - 1)) - g.zoom : 0;
    g.originY = (yDest & (g.zoom - 1)) ? (yDest & (g.zoom - 1)) - g.zoom : 0;
    g.columns = (target.width - g.originX + g.zoom - 1) >> shift;
    g.left = std::max(xDest, 0);
    g.right = std::min(xDest + destWidth, target.width);
    g.top = std::max(yDest, 0);
    g.bottom = std::min(yDest + destHeight, target.height);
    return g;
}

// Only calls that span the whole width of the grid: then every chunk of a
// row they draw is drawn whole.
bool spansGrid(const Grid &g) {
    return ((g.left - g.originX) >> g.shift) == 0 && ((g.right - 1 - g.originX) >> g.shift) + 1 == g.columns;
}

// The record is of another grid, target or palette: it starts afresh.
void matchGrid(ShownCells &s, const Grid &g, const Pixels32 &target, const uint32_t colours[256]) {
    if (s.shift != g.shift || s.originX != g.originX || s.originY != g.originY || s.width != target.width ||
        s.height != target.height || std::memcmp(s.colours, colours, sizeof s.colours) != 0)
        startGrid(s, g.shift, g.originX, g.originY, target, g.columns, colours);
}

// Each row in turn to the draw it takes. Returns the chunks of the rows
// compared in `looked`, and in `changes` how many of them changed.
void drawRows(DrawCall &d, const LitHint *hint, int firstRow, int endRow, size_t &looked, size_t &changes) {
    ShownCells &s = d.s;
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
        if (const uint64_t *lit = hintedRow(hint, r.source, s.columns)) {
            drawHintedRow(d, r, lit, changesSinceLast(s, cy, r.source, *hint, lit));
            continue;
        }
        s.rowFrame[static_cast<size_t>(cy)] = 0;
        if (compared(d, cy))
            drawComparedRow(d, r, looked, changes);
        else
            drawWholeRow(d, r);
    }
}

} // namespace

void forgetShown(ShownCells &s) {
    if (s.shift >= 0 && std::find(s.changed.begin(), s.changed.end(), 1) != s.changed.end())
        addTouched(&s.pending, cellRect(s, 0, 0, s.columns, s.rows));
    s.shift = -1;
}

void markAllChanged(ShownCells &s) {
    if (s.shift < 0) return;
    for (int cy = 0; cy < s.rows; ++cy)
        if (s.known[static_cast<size_t>(cy)] != 0)
            markRowWhole(s.changed.data() + static_cast<size_t>(cy) * s.tileColumns, bandOf(s, cy), s.tileColumns);
}

bool drawChangedCells(ShownCells &s, int buffer, int buffers, const uint8_t *bits, int dibWidth, int dibHeight,
                      const uint32_t colours[256], int xSrc, int ySrc, int srcWidth, int srcHeight, int xDest, int yDest,
                      int destWidth, int destHeight, const Pixels32 &target, bool stream, const LitHint *hint,
                      int pitch) {
    if (!bits || dibWidth <= 0 || dibHeight == 0 || srcWidth <= 0 || srcHeight <= 0 || target.width <= 0 ||
        target.height <= 0)
        return false;
    const int shift = integerZoom(dibWidth, dibHeight, xSrc, ySrc, srcWidth, srcHeight, destWidth, destHeight);
    if (shift < 0) return false;
    if (hint && (!hint->words || hint->pitch == 0)) hint = nullptr; // a hint that says nothing
    const Grid g = gridOf(shift, xDest, yDest, destWidth, destHeight, target);
    if (g.left >= g.right || g.top >= g.bottom) return true;
    if (!spansGrid(g)) return false;
    matchGrid(s, g, target, colours);

    DrawCall d{.s = s,
               .buffer = buffer,
               .buffers = buffers,
               .shift = shift,
               .zoom = g.zoom,
               .left = g.left,
               .right = g.right,
               .top = g.top,
               .bottom = g.bottom,
               .bits = bits,
               .pitch = rowPitch(dibWidth, pitch),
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
    const int firstRow = (g.top - g.originY) >> shift, endRow = ((g.bottom - 1 - g.originY) >> shift) + 1;
    // A hinted picture lit as densely as a dense one changes is drawn as
    // pictures without a hint are: whole rows, a few sampled to tell when
    // it thins out (taking turns with hinted draws cost the defaults' picture
    // more than either way alone).
    if (hint && hintIsDense(d, hint, firstRow, endRow)) hint = nullptr;
    // Dense pictures: every row but the sampled ones is drawn whole, with
    // no copy kept but of the rows to be sampled next. Rows the hint covers
    // are never compared, so a hinted draw has nothing to sample.
    d.dense = s.dense && !hint;
    size_t looked = 0, changes = 0;
    drawRows(d, hint, firstRow, endRow, looked, changes);
    if (d.dense) finishDenseDraw(d, firstRow, endRow);
    if (looked) s.dense = denseAt(static_cast<uint32_t>(shift), changes, looked);
    if (stream) lanes::finishStreaming();
    return true;
}

} // namespace w32x
