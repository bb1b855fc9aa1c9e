// The frame step's record of lit chunks, one value kept in appState.lit:
// which chunks of 16 pixels of each row of the image hold a pixel other
// than 0, and which changed, as the last fade left them. The fade writes it
// as it writes the image (frame_lit.h), so that a presentation can tell the
// dark chunks without reading them: at desktop sizes nearly every chunk is
// dark. litChunks() (frame.h) hands it out; the X11 layer takes it as it is
// (HintLitChunks). Copying the value copies the record whole.
//
// Also the one table of when such a record pays, which the fade and the
// presentation both read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct LitChunks {
    // The last fade's record, then the one the next fade writes. Each is the
    // rows' lit words and after them their changed words, `wordsPerRow`
    // words a row: bit k % 64 of word k / 64 of a row covers the row's bytes
    // [16k, 16k + 16), the last chunk only up to the row's end. A clear lit
    // bit: those bytes are all 0. A set changed bit: the chunk may differ
    // from the picture of the record numbered frame - 1 (and more are set:
    // where the plots wrote).
    std::vector<uint64_t> last, next;
    const uint8_t *image = nullptr; // the bytes recorded, rows `width` apart
    uint32_t width = 0;             // bytes a row
    uint32_t rows = 0;              // rows recorded: the fade's pass, the image's first
    uint32_t wordsPerRow = 0;
    // The last record's number: 1 for the first fade, and one more for each
    // fade and for each write of another kind, so that records with a write
    // between them are not consecutive.
    uint64_t frame = 0;
    bool holds = false;      // `last` says what the image holds: litChunks() hands it out
    bool known = false;      // `last`, the plots marked in, covers every byte not 0: the next fade trusts it
    bool marking = false;    // the plots mark the chunks they write into `last`
    bool dense = false;      // the last record found the picture dense (denseAt)
    uint32_t unrecorded = 0; // fades of a dense picture since the last one recorded
    bool everyFade = false;  // for tests: every fade records, whatever the pictures were

    const uint64_t *words() const { return last.data(); }
    const uint64_t *changed() const { return last.data() + size_t{wordsPerRow} * rows; }
};

// A picture is dense at zoom 1 << zoomShift where more than one chunk in
// DENSE_SHARE[zoomShift] is lit, or changes from one frame to the next:
// the presentation then converts whole rows, as comparing and converting
// piecemeal would cost more, and the fade records it only now and then, as
// a record would cost it more than it spares the presentation. A chunk's
// conversion grows with the square of the zoom and its comparison does
// not, so the share grows with the zoom; the figures are measured with
// stretch_bench, program_bench and frame_bench.
inline constexpr size_t DENSE_SHARE[3] = {8, 4, 2};

// Whether `some` chunks of `of` make a picture dense at zoom 1 << zoomShift
// (zooms above 4x count as 4x).
inline bool denseAt(uint32_t zoomShift, size_t some, size_t of) {
    return some * DENSE_SHARE[zoomShift < 3 ? zoomShift : 2] > of;
}
