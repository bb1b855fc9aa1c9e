// The rectangles a put sends (takeChangedRects, stretch.h): the tiles of
// every band of tile rows that are to be put, merged along the band where
// this buffer holds all of each, and down the columns where the band above
// had a run of the same tiles. No window system here.
#include <vector>

#include "shown_cells.h"

namespace w32x {
namespace {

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

// One put's rectangles as they are taken, band after band.
struct RectsTaken {
    ShownCells &s;
    int buffer;
    std::vector<RECT> &rects;
    const uint8_t *stale;       // the buffer's flags: chunks it lacks
    int width, height, perTile; // cells a tile wide, cell rows a band, chunks a tile
    std::vector<size_t> above, here; // rectangles ending at this band's top, and at its bottom
    int r0 = 0, r1 = 0;              // the band's cell rows
    int runStart = -1;               // the first tile of the run of whole tiles, if any

    size_t at(int cy, int t) const { return static_cast<size_t>(cy) * s.tileColumns + t; }

    // Whether this buffer holds every change of cell row cy in tile t.
    bool current(int cy, int t) const {
        const uint8_t *k = stale + static_cast<size_t>(cy) * s.chunkColumns + t * perTile;
        const int n = std::min(perTile, s.chunkColumns - t * perTile);
        for (int i = 0; i < n; ++i)
            if (k[i]) return false;
        return true;
    }

    // Rows of the band this buffer held whole are put: they are whole no more.
    void releaseWholeRows() {
        for (int cy = r0; cy < r1; ++cy)
            if (s.whole[static_cast<size_t>(cy)] == buffer + 1) s.whole[static_cast<size_t>(cy)] = 0;
    }

    // The run of whole tiles ends before tile t: one rectangle, or the one
    // of the same columns right above made taller.
    void endRun(int t) {
        if (runStart < 0) return;
        const RECT r = cellRect(s, runStart * width, r0, std::min(s.columns, t * width), r1);
        runStart = -1;
        for (size_t i : above)
            if (rects[i].left == r.left && rects[i].right == r.right && rects[i].bottom == r.top) {
                rects[i].bottom = r.bottom;
                here.push_back(i);
                return;
            }
        here.push_back(rects.size());
        rects.push_back(r);
    }

    // A band drawn whole into this buffer: one run, no tile looked at.
    void takeWholeBand(uint64_t *band) {
        std::fill_n(band, s.bandWords, 0);
        std::memset(s.changed.data() + at(r0, 0), 0, static_cast<size_t>(r1 - r0) * s.tileColumns);
        std::memset(s.whole.data() + r0, 0, static_cast<size_t>(r1 - r0));
        runStart = 0;
        endRun(s.tileColumns);
    }

    // Tile t, bit `bit` of its band's word: whole, it joins the run; else
    // its rows are put one by one, and those this buffer lacks stay for a
    // later put, their bits in `kept`.
    void takeTile(int t, int bit, uint64_t &kept) {
        bool put = false, whole = true;
        for (int cy = r0; cy < r1; ++cy) put |= s.changed[at(cy, t)] != 0;
        if (put)
            for (int cy = r0; cy < r1 && whole; ++cy) whole = current(cy, t);
        if (put && whole) {
            for (int cy = r0; cy < r1; ++cy) s.changed[at(cy, t)] = 0;
            if (runStart < 0) runStart = t;
            return;
        }
        endRun(t);
        if (!put) return;
        for (int cy = r0; cy < r1; ++cy) {
            if (!s.changed[at(cy, t)]) continue;
            if (!current(cy, t)) {
                kept |= uint64_t{1} << bit;
                continue;
            }
            s.changed[at(cy, t)] = 0;
            rects.push_back(cellRect(s, t * width, cy, std::min(s.columns, (t + 1) * width), cy + 1));
        }
    }

    // The tiles the band's bits name, in turn, those without a bit passed
    // over: a run of tiles put whole ends at the first tile that is not.
    void takeTiles(uint64_t *band) {
        int next = 0; // the tile after the last one looked at
        for (int word = 0; word < s.bandWords; ++word) {
            uint64_t kept = 0;
            for (uint64_t bits = band[word]; bits; bits &= bits - 1) {
                const int bit = __builtin_ctzll(bits), t = 64 * word + bit;
                if (t != next) endRun(next);
                next = t + 1;
                takeTile(t, bit, kept);
            }
            band[word] = kept;
        }
        endRun(next);
    }

    // Band [r0, r1). Its bits name every tile with a row to put, and maybe
    // more; a band with none (most bands of a desktop picture) needs no
    // look at all.
    void takeBand(int first, int end) {
        r0 = first;
        r1 = end;
        here.clear();
        runStart = -1;
        bool wholeBand = true;
        for (int cy = r0; cy < r1 && wholeBand; ++cy) wholeBand = s.whole[static_cast<size_t>(cy)] == buffer + 1;
        uint64_t *band = bandOf(s, r0);
        if (wholeBand) {
            takeWholeBand(band);
        } else if (anyByte(reinterpret_cast<const uint8_t *>(band), static_cast<size_t>(s.bandWords) * sizeof(uint64_t))) {
            takeTiles(band);
        } else {
            releaseWholeRows();
            above.clear();
            return;
        }
        releaseWholeRows();
        above.swap(here);
    }
};

} // namespace

void takeChangedRects(ShownCells &s, int buffer, std::vector<RECT> &rects) {
    rects.clear();
    if (s.shift >= 0) {
        RectsTaken taken{s,  buffer, rects, s.stale[buffer].data(), TILE_PIXELS_WIDE >> s.shift, tileRows(s),
                         chunksPerTile(s), {}, {}};
        for (int r0 = 0; r0 < s.rows; r0 += taken.height) taken.takeBand(r0, std::min(s.rows, r0 + taken.height));
    }
    if (s.pending.left < s.pending.right && s.pending.top < s.pending.bottom) rects.push_back(s.pending);
    s.pending = {};
}

} // namespace w32x
