// The record of lit chunks behind litChunks() (frame.h), for the paths of
// fadeImage(), which write it as they write the image.
#pragma once

#include <cstddef>
#include <cstdint>

// The words of the record for a pass of `rows` rows of `width` bytes, and
// in `changed` those of the changed chunks, laid out alike in the same
// block: cleared and not yet trusted; nullptr when there is no memory for
// them (the fade then runs without a record, and litChunks() stays null).
uint64_t *beginLitChunks(uint32_t width, uint32_t rows, uint32_t &wordsPerRow, uint64_t *&changed);

// The fade has written every row's words: litChunks() hands them out.
void finishLitChunks();

// Whether this fade is to record: not most fades of dense pictures. False
// also forgets the record, which would not say what this fade leaves.
bool litChunksWanted();

// For tests: every fade records, whatever the pictures before it were.
void recordLitChunksOnEveryFade(bool on);

// Sets the lit bits of rows [first, first + count) from the image's bytes,
// and all their changed bits, for rows the fade wrote one after another (the
// serial pass) rather than in lanes.
void litChunksFromBytes(const uint8_t *image, uint32_t width, uint32_t first, uint32_t count, uint64_t *words,
                        uint64_t *changed, uint32_t wordsPerRow);

// The plots are about to write the image. Their bytes are 255, which the
// next fade counts as changed: the record goes until that fade, but the
// frames it numbers stay consecutive.
void litChunksBeforePlots();
