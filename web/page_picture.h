// The picture as the page's canvas shows it: the image in its palette's
// colours as RGBA, rows top-down (the image's are bottom-up), and after each
// present the rectangles of it that changed, so that the page puts only
// those. The frame's record of lit chunks (lit_chunks.h) says which chunks
// may have changed since the frame before; without a record that follows on
// the one of the last present, every chunk is compared with the image as
// last shown.
#pragma once

#include <cstdint>
#include <vector>

#include "lit_chunks.h"
#include "workblock.h"

// Four 32-bit values, which the page's script reads as such.
struct PageRect {
    int32_t x, y, width, height;
};
static_assert(sizeof(PageRect) == 16);

struct ShownPicture {
    uint32_t width = 0, height = 0;
    const uint8_t *from = nullptr;  // the image shown, as the work block held it
    std::vector<uint8_t> shown;     // its bytes as last shown, rows as the image's
    std::vector<uint32_t> rgba;     // the canvas's pixels, R first in memory
    uint32_t colours[256] = {};     // the palette as RGBA
    uint64_t recordFrame = 0;       // the record that the last present followed, 0 for none
    bool valid = false;             // false: the next present converts everything
    std::vector<PageRect> rects;    // what the last present changed, in canvas pixels
};

// Rows of the canvas that one rectangle spans at most: each band of them
// gives one rectangle, from its first changed chunk to its last.
inline constexpr uint32_t PAGE_BAND_ROWS = 16;

// Brings `p` up to the image (`width` x `height`, bottom-up) in these
// colours, with the frame's record `lit` or null. A new size, a new image
// or new colours convert the whole picture.
void presentPicture(ShownPicture &p, const uint8_t *image, uint32_t width, uint32_t height,
                    const PaletteEntry *palette, const LitChunks *lit);
