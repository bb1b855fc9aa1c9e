// The one block that holds the bitmap header, the palette, the image and the
// particles, with zero-filled margins between them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "particles.h"

inline constexpr uint32_t MARGIN_BYTES = 5000;

// The 40-byte header of an 8-bit bottom-up device-independent bitmap.
struct DibHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;   // positive: rows run bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(DibHeader) == 40);

struct PaletteEntry {
    uint8_t blue, green, red, reserved;
};

// The fixed start of the block; the image follows at IMAGE_OFFSET, then the
// tail margin, the particles and a last margin.
struct WorkBlock {
    DibHeader header;
    PaletteEntry palette[256];
    uint8_t leadMargin[MARGIN_BYTES]; // the fade's left neighbour of pixel 0
};
inline constexpr size_t IMAGE_OFFSET = 6064;
static_assert(sizeof(WorkBlock) == IMAGE_OFFSET);

// Bytes between the image's end and the particles. The fade reads up to
// 4 * W - 1 bytes past the image and the plots reach 3 * W + 101; the margin
// grows for images wide enough to need it, so nothing outside the block is
// ever touched, and by up to 3 bytes to keep the particles aligned.
uint32_t tailMarginBytes(uint32_t imageWidth, uint32_t imageHeight);

// Bytes of the block for these sizes.
size_t workBlockBytes(uint32_t imageWidth, uint32_t imageHeight, uint32_t particleCount);

// Builds a new block for the current settings and makes it current; the old
// one must already be released. When memory runs out, says so in one line on
// standard error and ends the process with 0xFFFFFFFF.
void rebuildWorkBlock();

// Releases the current block, if any.
void releaseWorkBlock();

// The record back to its start state (AppState{}), the current block
// released first if there is one.
void resetAppState();
