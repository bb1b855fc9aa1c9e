// The record of lit chunks behind litChunks() (frame.h), for the paths of
// fadeImage(), which write it as they write the image.
#pragma once

#include <cstddef>
#include <cstdint>

// The words of the record for a pass of `rows` rows of `width` bytes,
// cleared and not yet trusted; nullptr when there is no memory for them (the
// fade then runs without a record, and litChunks() stays null).
uint64_t *beginLitChunks(uint32_t width, uint32_t rows, uint32_t &wordsPerRow);

// The fade has written every row's words: litChunks() hands them out.
void finishLitChunks();

// Sets the bits of rows [first, first + count) from the image's bytes, for
// rows the fade wrote one after another (the serial pass) rather than in lanes.
void litChunksFromBytes(const uint8_t *image, uint32_t width, uint32_t first, uint32_t count, uint64_t *words,
                        uint32_t wordsPerRow);
