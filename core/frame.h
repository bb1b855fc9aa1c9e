// One frame of the animation: the repulsion cycle, the particles' move and
// plot, and the fade that turns the plots into sinking tails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The cycle count, stepParticles() and fadeImage(), in this order.
void computeFrame();

// Updates and plots every particle once, in array order and in place.
void stepParticles();

// One in-place pass over the image and three further rows.
void fadeImage();

// Which chunks of 16 pixels of each row hold a pixel other than 0, as the
// last fade left the image: bit k % 64 of word k / 64 of row r's words
// covers the row's bytes [16k, 16k + 16), the last chunk only up to the
// row's end. The fade writes it as it writes the image, so a presentation
// can tell the dark chunks without reading them: at desktop sizes nearly
// every chunk is dark. Exact for the pass's rows, the image's first.
// `changed`, laid out alike, has a bit set for every chunk that may differ
// from the picture of the fade numbered frame - 1 (and more: where the
// plots wrote); frames without a fade between them in this count are not
// consecutive pictures.
struct LitChunks {
    const uint64_t *words;
    const uint64_t *changed;
    uint32_t wordsPerRow;
    uint32_t rows;  // rows recorded: the pass's
    uint32_t width; // bytes a row
    uint64_t frame; // 1 for the first fade; never 0
};

// The record of the last fade; null before one, once anything else may have
// written the image (the plots, a new work block, forgetLitChunks()), and
// where it found no memory.
const LitChunks *litChunks();

// For code that writes the image outside the frame step: the record no
// longer says what the image holds, and the next fade's changes are not
// taken from the picture before.
void forgetLitChunks();

// The record and what it knows of the image, as a value: for code that
// saves the whole state of the frame step and puts it back later, so that
// the next fade finds the record as it was (a fade trusts it to tell which
// chunks are black).
struct SavedLitChunks {
    std::vector<uint64_t> words;
    size_t half = 0;
    uint32_t current = 0;
    LitChunks record = {};
    bool trusted = false, known = false, marking = false;
    uint64_t frames = 0;
    bool lastDense = false;
    uint32_t unrecorded = 0;
};
SavedLitChunks saveLitChunks();
void restoreLitChunks(const SavedLitChunks &saved);
