// How the paths of fadeImage() write the record of lit chunks
// (appState.lit, lit_chunks.h) as they write the image, and how the plots
// mark theirs into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appstate.h"

// The words of the record for a pass of `rows` rows of `width` bytes, and
// in `changed` those of the changed chunks, laid out alike in the same
// block: cleared and not yet trusted; nullptr when there is no memory for
// them (the fade then runs without a record, and litChunks() stays null).
// Where it gives words, finishLitChunks() follows the fade.
uint64_t *beginLitChunks(uint32_t width, uint32_t rows, uint32_t &wordsPerRow, uint64_t *&changed);

// The fade has written every row's words: litChunks() hands them out.
void finishLitChunks();

// Whether this fade is to record: not most fades of dense pictures. False
// also forgets the record, which would not say what this fade leaves.
bool litChunksWanted();

// For tests: every fade records, whatever the pictures before it were.
void recordLitChunksOnEveryFade(bool on);

// Words of the record a row of `width` bytes takes: 64 chunks a word.
uint32_t litWordsPerRow(uint32_t width);

// The last record's lit words with every plot since marked in, for a pass
// of `rows` rows of `width` bytes: a chunk whose bit is clear holds only
// 0s. nullptr where no record says so (none yet, another shape, or a write
// of another kind since). Call before beginLitChunks(); the words stay as
// they are until the record begun then is finished.
const uint64_t *litChunksBeforeFade(uint32_t width, uint32_t rows);

// Sets the lit bits of rows [first, first + count) from the image's bytes,
// and all their changed bits, for rows the fade wrote one after another (the
// serial pass) rather than in lanes.
void litChunksFromBytes(const uint8_t *image, uint32_t width, uint32_t first, uint32_t count, uint64_t *words,
                        uint64_t *changed, uint32_t wordsPerRow);

// The plots are about to write the image. Their bytes are 255, which the
// next fade counts as changed: the record goes until that fade, but the
// frames it numbers stay consecutive.
void litChunksBeforePlots();

// Marks the chunks of a plot whose rows run from image row `row` up to
// `height` rows, and in each from `left` columns before `col` to `right`
// columns after it, into the last record's lit words while it says what
// the image holds (`marking`); bytes past a row's end are the next row's
// first ones, and before its start the row before's last. Marks at least
// every chunk written, perhaps one more.
inline void markPlot(uint32_t row, uint32_t col, uint32_t height, uint32_t left, uint32_t right) {
    LitChunks &m = appState.lit;
    if (!m.marking) return;
    uint64_t *words = m.last.data();
    const uint32_t w = m.width;
    const auto mark = [&](uint32_t r, uint32_t c) {
        if (r < m.rows) words[size_t{r} * m.wordsPerRow + c / 1024] |= uint64_t{1} << (c / 16 % 64);
    };
    if (col >= w) { // the column just past the row: the next row's first byte
        col -= w;
        row += 1;
    }
    for (uint32_t r = row; r < row + height; ++r) {
        if (col < left) mark(r - 1, w - 1);
        mark(r, col < left ? 0 : col - left);
        if (col + right >= w) mark(r + 1, col + right - w);
        mark(r, col + right >= w ? w - 1 : col + right);
    }
}
