// The rows of a draw that a hint covers (LitHint, stretch.h): the caller
// says which chunks are dark and which changed since the frame before, so
// these rows are neither read for their dark chunks nor compared, and no
// copy of them is kept.
#include "shown_cells.h"
#include "stretch_lanes.h"

namespace w32x {
namespace {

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
    return (static_cast<unsigned>(lit[k / 64] >> (k % 64)) & 0xFFFFu) | lanes::eitherSet16(nonzero + k, stale + k);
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

// A row with nothing known of what it shows: drawn whole, as one span put
// as one band. Every chunk may show lit: the next draw that is not whole
// looks at them all once.
void drawUnknownHintedRow(const DrawCall &d, const RowDraw &r) {
    ShownCells &s = d.s;
    const size_t at = static_cast<size_t>(r.cy);
    const auto chunks = static_cast<size_t>(s.chunkColumns);
    convertCells(d, r, 0, s.columns);
    std::memset(r.nonzero, 1, chunks);
    std::memset(r.stale, 0, chunks);
    if (r.otherStale) std::memset(r.otherStale, 1, chunks);
    markRowWhole(r.changed, r.band, s.tileColumns);
    s.whole[at] = static_cast<uint8_t>(d.buffer + 1);
    s.busy[at] = static_cast<uint8_t>((s.busy[at] & ~d.mine) | BUSY_NONZERO | d.otherLacks);
    s.known[at] = 3;
}

} // namespace

const uint64_t *hintedRow(const LitHint *hint, const uint8_t *source, int columns) {
    if (!hint || !hint->words || hint->pitch == 0 || static_cast<uint32_t>(columns) > hint->pitch) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(source), base = reinterpret_cast<uintptr_t>(hint->base);
    if (at < base || (at - base) % hint->pitch != 0) return nullptr;
    const uintptr_t row = (at - base) / hint->pitch;
    return row < hint->rows ? hint->words + row * hint->wordsPerRow : nullptr;
}

bool hintIsDense(const DrawCall &d, const LitHint *hint, int firstRow, int endRow) {
    size_t lit = 0, hinted = 0;
    for (int cy = firstRow; cy < endRow; ++cy) {
        const int y = std::max(d.top, d.s.originY + cy * d.zoom);
        const uint8_t *source = sourceRow(d.bits, d.pitch, d.dibHeight, d.xSrc, d.ySrc, d.srcHeight, d.yDest,
                                          d.shift, y) +
                                ((d.s.originX - d.xDest) >> d.shift);
        if (const uint64_t *words = hintedRow(hint, source, d.s.columns)) {
            lit += static_cast<size_t>(litCount(words, d.s.chunkColumns));
            hinted += static_cast<size_t>(d.s.chunkColumns);
        }
    }
    return denseAt(static_cast<uint32_t>(d.shift), lit, hinted);
}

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

// No copy of the row is kept (`known` 3). A chunk that is lit now, or was
// drawn lit, is taken as changed, but for a lit one that `sinceLast` says
// is unchanged; a chunk that is not taken as changed is drawn only where
// this buffer lacks it. Out of line, as the other row draws, so that a
// profile shows each apart; a call a row costs nothing measurable.
[[gnu::noinline]] void drawHintedRow(const DrawCall &d, const RowDraw &r, const uint64_t *lit,
                                     const uint64_t *sinceLast) {
    ShownCells &s = d.s;
    const size_t at = static_cast<size_t>(r.cy);
    if (s.known[at] != 1 && s.known[at] != 3) {
        drawUnknownHintedRow(d, r);
        return;
    }
    s.known[at] = 3;
    // Drawn into the other buffer, this row may no longer be all in the one
    // that held it.
    if (s.whole[at] != d.buffer + 1) s.whole[at] = 0;
    const int chunks = s.chunkColumns, columns = s.columns;
    // Dark, shown dark and in this buffer: nothing to look at.
    if (!(s.busy[at] & d.mine) && darkRow(lit, chunks)) return;
    uint8_t *nonzero = r.nonzero, *stale = r.stale;
    const auto isLit = [&](int k) { return (lit[k / 64] >> (k % 64) & 1) != 0; };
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

} // namespace w32x
