// Which chunks of 16 pixels of the image hold a pixel other than 0, as the
// fade leaves them (frame.h): one bit a chunk, the rows' words side by side.
#include <cstring>
#include <new>

#include "appstate.h"
#include "frame.h"
#include "frame_lit.h"

namespace {

uint64_t *words = nullptr;
size_t capacity = 0; // in words
LitChunks record = {};
bool trusted = false;
uint64_t frames = 0; // fades recorded, and a gap for every write of another kind

// Dense pictures: the presentation draws them whole anyway, and recording
// costs their fade a third more (at 400 x 300 with 300 particles). Where
// the last record found more than one chunk in DENSE_LIT lit, only one fade
// in RECHECK_FADES records, to tell when the picture thins out.
constexpr size_t DENSE_LIT = 4;
constexpr uint32_t RECHECK_FADES = 16;
bool lastDense = false;
uint32_t unrecorded = 0;
bool always = false;

} // namespace

bool litChunksWanted() {
    if (always || !lastDense || ++unrecorded >= RECHECK_FADES) {
        unrecorded = 0;
        return true;
    }
    forgetLitChunks(); // this fade's picture goes unrecorded
    return false;
}

void recordLitChunksOnEveryFade(bool on) {
    always = on;
    lastDense = false;
}

uint64_t *beginLitChunks(uint32_t width, uint32_t rows, uint32_t &wordsPerRow, uint64_t *&changed) {
    trusted = false;
    changed = nullptr;
    wordsPerRow = (width + 16 * 64 - 1) / (16 * 64);
    const size_t half = size_t{wordsPerRow} * rows, need = 2 * half;
    if (need > capacity) {
        delete[] words;
        capacity = 0;
        // Not a work block: the runtime's heap, and no end of the program
        // where there is no memory for it.
        words = new (std::nothrow) uint64_t[need];
        if (!words) return nullptr;
        capacity = need;
    }
    std::memset(words, 0, need * sizeof(uint64_t));
    changed = words + half;
    record = {words, changed, wordsPerRow, rows, width, ++frames};
    return words;
}

void finishLitChunks() {
    trusted = words != nullptr;
    if (!trusted) return;
    const uint32_t chunks = (record.width + 15) / 16;
    size_t lit = 0;
    for (size_t i = 0; i < size_t{record.wordsPerRow} * record.rows; ++i) lit += __builtin_popcountll(words[i]);
    lastDense = lit * DENSE_LIT > size_t{chunks} * record.rows;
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
    if (!trusted || record.width != appState.settings.imageWidth) return nullptr;
    return &record;
}

void forgetLitChunks() {
    trusted = false;
    ++frames; // the next fade's changes are not of the last picture recorded
}

void litChunksBeforePlots() { trusted = false; }
