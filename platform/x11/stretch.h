// 8-bit DIBs to 32-bit pixels, with no window system: the full stretch and
// the placing of colour channels under a visual's masks (stretch.cpp, the
// rows at integer zooms in zoom_rows.cpp), and the bookkeeping that lets a
// presentation convert and put only what changed: the record of what the
// window shows (`ShownCells`, shown_cells.cpp and hinted_rows.cpp) and the
// rectangles to put (changed_rects.cpp). The README's "The presentation"
// tells the design and its measurements. Every buffer always equals a full
// conversion of what was last drawn into it.
#pragma once

#include <cstdint>
#include <vector>

#include "../win32_subset.h"

namespace w32x {

// A 32-bit destination image.
struct Pixels32 {
    uint32_t *pixels;
    int width, height;
    int stride; // in pixels
};

// Bytes per DIB row.
inline int dibStride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// The bytes between an 8-bit picture's rows: `pitch` where the caller gives
// one that holds a row (HintRowPitch), otherwise a DIB's.
inline int rowPitch(int width, int pitch) { return pitch >= width ? pitch : dibStride(width, 8); }

// An 8-bit channel value under a visual's channel mask: its top bits at the
// top of the mask, as many as the mask has.
unsigned long placeChannel(unsigned value, unsigned long mask);
inline unsigned long pixelOfRgb(unsigned red, unsigned green, unsigned blue, unsigned long redMask,
                                unsigned long greenMask, unsigned long blueMask) {
    return placeChannel(red, redMask) | placeChannel(green, greenMask) | placeChannel(blue, blueMask);
}

// Grows `touched` to cover `drawn` too; an empty `touched` becomes `drawn`.
void addTouched(RECT *touched, const RECT &drawn);

// Draws the source rectangle of an 8-bit DIB into the destination rectangle
// of `target`, every destination pixel taking the nearest source pixel below
// it, clipped to the target and to the DIB. `dibHeight` > 0 is bottom-up
// (ySrc counts from the bottom row), < 0 top-down; DIB rows are padded to
// 4 bytes, unless `pitch` (at least the width) gives the bytes between
// them (rowPitch). `colours` maps palette indices to target pixels. The part of the
// target written is added to `touched`. Returns srcHeight, or 0 for
// arguments it cannot draw. `stream`: the target is read next by another
// process, not by the caller (shared memory of the X server): the stores go
// around the cache, so that the lines the server's reading left in its cache
// need not come back before they are written. The bytes are the same.
int stretchDib8(const uint8_t *bits, int dibWidth, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                int srcWidth, int srcHeight, int xDest, int yDest, int destWidth, int destHeight, const Pixels32 &target,
                RECT *touched, bool stream = false, int pitch = 0);

// What a caller knows of an 8-bit picture without it being read: rows of
// `pitch` bytes from `base`, and for each of the first `rows` one bit per 16
// bytes from the row's start, `words` holding `wordsPerRow` words a row (bit
// k % 64 of word k / 64). A clear bit promises that those bytes are all 0;
// a set one promises nothing. `changed`, laid out alike, if not null: a
// clear bit promises the bytes are what they were when the hint of frame
// `frame` - 1 was given. The caller's hint (HintLitChunks).
struct LitHint {
    const uint8_t *base = nullptr;
    uint32_t pitch = 0, rows = 0;
    const uint64_t *words = nullptr;
    const uint64_t *changed = nullptr;
    uint32_t wordsPerRow = 0;
    uint64_t frame = 0;
};

constexpr int TILE_PIXELS_WIDE = 64, TILE_PIXELS_HIGH = 16;
constexpr int CHUNK_CELLS = 16; // cells compared and converted together

struct ShownCells {
    // The cell grid: zoom 1 << shift, cell (0,0) with its top-left corner at
    // (originX, originY) of a width x height target, both in (-zoom, 0].
    // shift -1: nothing known, the next draw starts afresh.
    int shift = -1;
    int originX = 0, originY = 0, width = 0, height = 0;
    int columns = 0, rows = 0, chunkColumns = 0, tileColumns = 0;
    uint32_t colours[256] = {};
    std::vector<uint8_t> cells;    // rows x columns, row 0 at the top; see `nonzero`
    std::vector<uint8_t> known;    // per cell row: 1 the window shows what `cells` and `nonzero` say,
                                   // 2 it shows what was drawn but no copy was kept, 0 nothing drawn,
                                   // 3 no copy kept, but `nonzero` says which chunks may show other than 0
    std::vector<uint8_t> nonzero;  // rows x chunkColumns: 0 shows all index 0, 1 shows what `cells` holds
    std::vector<uint8_t> stale[2]; // rows x chunkColumns: the buffer lacks a change
    std::vector<uint8_t> changed;  // rows x tileColumns: to be put from the buffer drawn next
    // Per band of tile rows, bandWords words: bit t % 64 of word t / 64 set
    // for every tile t with a row in `changed` (and perhaps for more).
    std::vector<uint64_t> bandTiles;
    int bandWords = 0;
    std::vector<uint8_t> whole;    // per cell row: b + 1 when buffer b holds it all and all of it is to be put
    // Per cell row, bit 0: some chunk of it may have its `nonzero` flag set;
    // bit 1 + b: some chunk may have its `stale[b]` flag set. A row with
    // none of them whose source is known dark needs no look at all.
    std::vector<uint8_t> busy;
    // Per cell row: the hint's frame and source row it was last drawn from,
    // 0 where it was drawn without a hint.
    std::vector<uint64_t> rowFrame;
    std::vector<const uint8_t *> rowFrom;
    RECT pending = {};             // also to be put: changes of a grid given up
    std::vector<uint8_t> rowDark;  // scratch: per chunk of a source row, whether it is all index 0
    std::vector<int> rowLook;      // scratch: the chunks of a row to look at
    // Where most chunks change, looking costs more than converting: such
    // pictures are drawn whole, but for one row in SAMPLE_ROWS, a different
    // one each draw, compared as before to tell when they calm down.
    bool dense = false;
    int phase = 0;                 // the rows cy % SAMPLE_ROWS == phase are sampled
    uint8_t passes = 0;            // passes over the picture, counted as rows are drawn again
    std::vector<uint8_t> pass;     // per cell row: the pass that last drew it
};
constexpr int SAMPLE_ROWS = 16;

// Like stretchDib8 into buffer `buffer` (0 or 1) of `buffers` (1 or 2) that
// alternate on one window, writing only what that buffer lacks. False, with
// nothing drawn, for calls that are not a zoom of 1, 2 or 4 of a source
// inside the DIB; draw those with stretchDib8 and then forgetShown. With a
// `hint` the rows it covers are neither read for their dark chunks nor
// compared: their lit chunks are drawn as changed, but for those the hint
// says are unchanged since the row was drawn from the frame before, and a
// row that is dark, showed dark and is all in this buffer is passed over.
bool drawChangedCells(ShownCells &shown, int buffer, int buffers, const uint8_t *bits, int dibWidth, int dibHeight,
                      const uint32_t colours[256], int xSrc, int ySrc, int srcWidth, int srcHeight, int xDest, int yDest,
                      int destWidth, int destHeight, const Pixels32 &target, bool stream = false,
                      const LitHint *hint = nullptr, int pitch = 0);

// The rectangles of `buffer` to put so that the window shows every change
// drawn since the last put, merged along tile rows and down columns; the
// changes it covers are then taken as shown.
void takeChangedRects(ShownCells &shown, int buffer, std::vector<RECT> &rects);

// The window lost what it showed (an exposure): the next puts bring back
// every cell that was drawn.
void markAllChanged(ShownCells &shown);

// The buffers were drawn some other way: start afresh at the next draw. What
// was drawn and not yet put goes with the next put, as a rectangle.
void forgetShown(ShownCells &shown);

} // namespace w32x
