// The record of lit chunks (appState.lit, lit_chunks.h) as the fade writes
// it and the plots mark it.
//
// Two records are kept, the last fade's and the one the next fade writes.
// The plots mark their bytes' chunks into the last one, which then says
// which chunks of the image the next fade may find lit: the chunks it
// leaves clear are black, and that fade need not read them. When the fade
// is done its record becomes the last.
#include <cstring>
#include <new>
#include <utility>

#include "appstate.h"
#include "frame.h"
#include "frame_lit.h"

namespace {

// Dense pictures (denseAt): the presentation draws them whole anyway, and
// recording costs their fade more than reading the record saves it. Where
// the last record found the picture dense, only one fade in RECHECK_FADES
// records, to tell when it thins out. At 1x the defaults' picture (about
// one chunk in 4.5 lit) took the frame step 4% longer recorded every fade
// than now and then.
constexpr uint32_t RECHECK_FADES = 16;

} // namespace

bool litChunksWanted() {
    LitChunks &l = appState.lit;
    if (l.everyFade || !l.dense || ++l.unrecorded >= RECHECK_FADES) {
        l.unrecorded = 0;
        return true;
    }
    forgetLitChunks(); // this fade's picture goes unrecorded
    return false;
}

void recordLitChunksOnEveryFade(bool on) {
    appState.lit.everyFade = on;
    appState.lit.dense = false;
}

uint32_t litWordsPerRow(uint32_t width) { return (width + 16 * 64 - 1) / (16 * 64); }

const uint64_t *litChunksBeforeFade(uint32_t width, uint32_t rows) {
    const LitChunks &l = appState.lit;
    if (!l.known || l.width != width || l.rows != rows) return nullptr;
    return l.words();
}

uint64_t *beginLitChunks(uint32_t width, uint32_t rows, uint32_t &wordsPerRow, uint64_t *&changed) {
    LitChunks &l = appState.lit;
    l.holds = false;
    l.marking = false;
    changed = nullptr;
    wordsPerRow = litWordsPerRow(width);
    const size_t perRecord = size_t{wordsPerRow} * rows;
    // The last record stays readable, as litChunksBeforeFade() gave it,
    // until this one is finished. Not a work block: the runtime's heap, and
    // no end of the program where there is no memory for it.
    try {
        l.next.assign(2 * perRecord, 0);
    } catch (const std::bad_alloc &) {
        l.next = {};
        l.known = false;
        return nullptr;
    }
    l.known = false; // until this record is finished
    l.image = appState.image;
    l.width = width;
    l.rows = rows;
    l.wordsPerRow = wordsPerRow;
    l.frame += 1;
    changed = l.next.data() + perRecord;
    return l.next.data();
}

void finishLitChunks() {
    LitChunks &l = appState.lit;
    std::swap(l.last, l.next);
    l.holds = l.known = true;
    const uint32_t chunks = (l.width + 15) / 16;
    size_t lit = 0;
    // Most words of a desktop picture's record are 0: the count (a library
    // call, the instruction not being in the baseline set) only where not.
    const uint64_t *words = l.words();
    for (size_t i = 0; i < size_t{l.wordsPerRow} * l.rows; ++i)
        if (words[i]) lit += static_cast<size_t>(__builtin_popcountll(words[i]));
    l.dense = denseAt(appState.settings.zoomShift, lit, size_t{chunks} * l.rows);
}

void litChunksFromBytes(const uint8_t *image, uint32_t width, uint32_t first, uint32_t count, uint64_t *out,
                        uint64_t *changed, uint32_t wordsPerRow) {
    if (!out) return;
    std::memset(changed + size_t{first} * wordsPerRow, 0xFF, size_t{count} * wordsPerRow * sizeof(uint64_t));
    for (uint32_t r = first; r < first + count; ++r) {
        const uint8_t *row = image + size_t{r} * width;
        uint64_t *bits = out + size_t{r} * wordsPerRow;
        std::memset(bits, 0, wordsPerRow * sizeof(uint64_t));
        for (uint32_t c = 0; c < width; c += 16) {
            const uint32_t n = width - c < 16 ? width - c : 16;
            bool lit = false;
            for (uint32_t i = 0; i < n && !lit; ++i) lit = row[c + i] != 0;
            if (lit) bits[c / 1024] |= uint64_t{1} << (c / 16 % 64);
        }
    }
}

const LitChunks *litChunks() {
    const LitChunks &l = appState.lit;
    if (!l.holds || l.width != appState.settings.imageWidth || l.image != appState.image) return nullptr;
    return &l;
}

void forgetLitChunks() {
    LitChunks &l = appState.lit;
    l.holds = false;
    l.known = false;
    l.marking = false;
    l.frame += 1; // the next fade's changes are not of the last picture recorded
}

void litChunksBeforePlots() {
    LitChunks &l = appState.lit;
    l.holds = false;
    // The plots' bytes go into the last record: the next fade may then
    // pass over what it still says is black.
    l.marking = l.known && l.width == appState.settings.imageWidth && l.width != 0;
}
