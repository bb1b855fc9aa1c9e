// Which chunks of 16 pixels of the image hold a pixel other than 0, as the
// fade leaves them (frame.h): one bit a chunk, the rows' words side by side.
//
// Two records are kept, the last fade's and the one the next fade writes.
// The plots mark their bytes' chunks into the last one, which then says
// which chunks of the image the next fade may find lit: the chunks it
// leaves clear are black, and that fade need not read them.
#include <cstring>
#include <new>

#include "appstate.h"
#include "frame.h"
#include "frame_lit.h"

PlotMarks plotMarks = {};

namespace {

uint64_t *words = nullptr;
size_t capacity = 0; // in words: both records
size_t half = 0;     // words of one record's lit (or changed) bits
uint32_t current = 0; // the record of the last fade: 0 or 1
LitChunks record = {};
bool trusted = false; // record says what the image holds, and may be handed out
bool known = false;   // record, with the plots marked in, covers every byte not 0
uint64_t frames = 0;  // fades recorded, and a gap for every write of another kind

// Dense pictures: the presentation draws them whole anyway, and recording
// costs their fade more than reading the record saves it. Where the last
// record found more than one chunk in DENSE_LIT[zoomShift] lit, only one
// fade in RECHECK_FADES records, to tell when the picture thins out. At 1x
// the presentation takes no record of a picture lit in more than one chunk
// in 8, and the defaults' picture (about one in 4.5 lit) took the frame step
// 4% longer recorded every fade than now and then; at 2x and 4x a record of
// up to one chunk in 4 lit still spares the presentation its comparisons.
constexpr size_t DENSE_LIT[3] = {8, 4, 4};
constexpr uint32_t RECHECK_FADES = 16;
bool lastDense = false;
uint32_t unrecorded = 0;
bool always = false;

uint64_t *recordWords(uint32_t which) { return words + 2 * half * which; }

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

uint32_t litWordsPerRow(uint32_t width) { return (width + 16 * 64 - 1) / (16 * 64); }

const uint64_t *litChunksBeforeFade(uint32_t width, uint32_t rows) {
    if (!known || record.width != width || record.rows != rows) return nullptr;
    return record.words;
}

uint64_t *beginLitChunks(uint32_t width, uint32_t rows, uint32_t &wordsPerRow, uint64_t *&changed) {
    trusted = false;
    changed = nullptr;
    plotMarks.words = nullptr;
    wordsPerRow = litWordsPerRow(width);
    const size_t perRecord = size_t{wordsPerRow} * rows, need = 4 * perRecord;
    if (need > capacity) {
        known = false; // the last record goes with the old words
        delete[] words;
        capacity = 0;
        half = 0;
        // Not a work block: the runtime's heap, and no end of the program
        // where there is no memory for it.
        words = new (std::nothrow) uint64_t[need];
        if (!words) return nullptr;
        capacity = need;
    }
    if (perRecord != half) known = false; // the records are laid out anew
    half = perRecord;
    const uint32_t next = known ? 1 - current : 0;
    uint64_t *lit = recordWords(next);
    std::memset(lit, 0, 2 * half * sizeof(uint64_t));
    changed = lit + half;
    // The last record stays readable, as litChunksBeforeFade() gave it,
    // until this one is finished.
    current = next;
    known = false; // until this record is finished
    record = {lit, changed, wordsPerRow, rows, width, ++frames};
    return lit;
}

void finishLitChunks() {
    trusted = words != nullptr;
    known = trusted;
    if (!trusted) return;
    const uint32_t chunks = (record.width + 15) / 16;
    size_t lit = 0;
    // Most words of a desktop picture's record are 0: the count (a library
    // call, the instruction not being in the baseline set) only where not.
    for (size_t i = 0; i < size_t{record.wordsPerRow} * record.rows; ++i)
        if (record.words[i]) lit += static_cast<size_t>(__builtin_popcountll(record.words[i]));
    const uint32_t zoomShift = appState.settings.zoomShift < 3 ? appState.settings.zoomShift : 2;
    lastDense = lit * DENSE_LIT[zoomShift] > size_t{chunks} * record.rows;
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
    known = false;
    plotMarks.words = nullptr;
    ++frames; // the next fade's changes are not of the last picture recorded
}

void litChunksBeforePlots() {
    trusted = false;
    // The plots' bytes go into the last record: the next fade may then
    // pass over what it still says is black.
    const Settings &s = appState.settings;
    if (known && record.width == s.imageWidth && record.width != 0)
        plotMarks = {const_cast<uint64_t *>(record.words), record.wordsPerRow, record.rows, record.width};
    else
        plotMarks.words = nullptr;
}

SavedLitChunks saveLitChunks() {
    SavedLitChunks saved;
    if (words) saved.words.assign(words, words + capacity);
    saved.half = half;
    saved.current = current;
    saved.record = record;
    saved.trusted = trusted;
    saved.known = known;
    saved.marking = plotMarks.words != nullptr;
    saved.frames = frames;
    saved.lastDense = lastDense;
    saved.unrecorded = unrecorded;
    return saved;
}

void restoreLitChunks(const SavedLitChunks &saved) {
    if (saved.words.size() > capacity) {
        delete[] words;
        words = new (std::nothrow) uint64_t[saved.words.size()];
        capacity = words ? saved.words.size() : 0;
    }
    if (!words || saved.words.empty()) {
        half = 0;
        record = {};
        trusted = known = false;
        plotMarks.words = nullptr;
        frames = saved.frames;
        return;
    }
    std::memcpy(words, saved.words.data(), saved.words.size() * sizeof(uint64_t));
    half = saved.half;
    current = saved.current;
    record = saved.record;
    record.words = recordWords(current);
    record.changed = record.words + half;
    trusted = saved.trusted;
    known = saved.known;
    plotMarks.words = nullptr;
    if (saved.marking) plotMarks = {recordWords(current), record.wordsPerRow, record.rows, record.width};
    frames = saved.frames;
    lastDense = saved.lastDense;
    unrecorded = saved.unrecorded;
}
