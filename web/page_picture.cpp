/*
 * Keeps an RGBA copy of a palette image and lists the rectangles that changed since the last
 * present. The first present, or one after a new size, image pointer or palette, converts
 * everything and returns early. Later ones compare 16-byte chunks with the bytes kept in `shown`,
 * recolour those that differ and merge them into one rectangle per band.
 */
#include "page_picture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t CHUNK = 16;

// Red lands in the low byte, so little-endian memory reads R, G, B, A: red 1, green 2, blue 3 give
// 0xFF030201.
uint32_t rgbaOf(const PaletteEntry &e) {
    return uint32_t{e.red} | uint32_t{e.green} << 8 | uint32_t{e.blue} << 16 | 0xFF000000u;
}

// Whether `n` (at most 16) bytes differ, eight at a time.
bool differ(const uint8_t *a, const uint8_t *b, uint32_t n) {
    if (n == CHUNK) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) != 0;
    }
    return std::memcmp(a, b, n) != 0;
}

// Chunk k of a row of `width` bytes: its first byte and its length.
uint32_t chunkLength(uint32_t k, uint32_t width) { return std::min(CHUNK, width - k * CHUNK); }

} // namespace

void presentPicture(ShownPicture &p, const uint8_t *image, uint32_t width, uint32_t height,
                    const PaletteEntry *palette, const LitChunks *lit) {
    p.rects.clear();
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = rgbaOf(palette[i]);
    const bool recordOfThis = lit && lit->image == image && lit->width == width;
    const size_t pixels = size_t{width} * height;

    // The palette has to be compared too: a colour change leaves the image bytes equal, so the
    // chunk comparison below would miss it.
    if (!p.valid || p.width != width || p.height != height || p.from != image ||
        std::memcmp(colours, p.colours, sizeof colours) != 0) {
        std::memcpy(p.colours, colours, sizeof colours);
        p.width = width;
        p.height = height;
        p.from = image;
        p.shown.assign(image, image + pixels);
        p.rgba.resize(pixels);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t *src = image + size_t{height - 1 - y} * width;
            uint32_t *out = p.rgba.data() + size_t{y} * width;
            for (uint32_t x = 0; x < width; ++x) out[x] = colours[src[x]];
        }
        if (pixels) p.rects.push_back({0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
        // With 0 stored, the next present cannot count as following this one and compares every
        // chunk.
        p.recordFrame = recordOfThis ? lit->frame : 0;
        p.valid = true;
        return;
    }

    // The record's changed bits cover every chunk that differs from the
    // picture of the record before it: where that is the one last shown,
    // the other chunks are left alone.
    const bool followsShown = recordOfThis && p.recordFrame != 0 && lit->frame == p.recordFrame + 1;
    // Rounded up: a width of 100 gives 7 chunks, the last 4 pixels long.
    const uint32_t chunks = (width + CHUNK - 1) / CHUNK;
    for (uint32_t top = 0; top < height; top += PAGE_BAND_ROWS) {
        const uint32_t bottom = std::min(height, top + PAGE_BAND_ROWS);
        // An empty span, which stays empty and gives no rectangle if no chunk in the band differs.
        uint32_t left = width, right = 0;
        for (uint32_t y = top; y < bottom; ++y) {
            const uint32_t row = height - 1 - y;
            const uint8_t *src = image + size_t{row} * width;
            uint8_t *old = p.shown.data() + size_t{row} * width;
            uint32_t *out = p.rgba.data() + size_t{y} * width;
            const auto look = [&](uint32_t k) {
                const uint32_t x0 = k * CHUNK, n = chunkLength(k, width);
                if (!differ(src + x0, old + x0, n)) return;
                // Remembered for the next present's comparison, so it must come after the test
                // above.
                std::memcpy(old + x0, src + x0, n);
                for (uint32_t x = x0; x < x0 + n; ++x) out[x] = colours[src[x]];
                left = std::min(left, x0);
                right = std::max(right, x0 + n);
            };
            // Rows from `lit->rows` up have no bits in the record and are compared in full.
            if (followsShown && row < lit->rows) {
                const uint64_t *changed = lit->changed() + size_t{row} * lit->wordsPerRow;
                for (uint32_t w = 0; w < lit->wordsPerRow; ++w) {
                    // Each pass clears the lowest set bit; bit 3 of word 1 is chunk 67, starting
                    // at pixel 1072.
                    for (uint64_t bits = changed[w]; bits; bits &= bits - 1) {
                        const uint32_t k = w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
                        // A bit past the row's end would make `chunkLength` wrap below zero.
                        if (k < chunks) look(k);
                    }
                }
            } else {
                for (uint32_t k = 0; k < chunks; ++k) look(k);
            }
        }
        if (left < right)
            p.rects.push_back({static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                               static_cast<int32_t>(bottom - top)});
    }
    p.recordFrame = recordOfThis ? lit->frame : 0;
}
