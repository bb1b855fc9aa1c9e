// Decoder of .ico files holding BMP images: a directory of entries, each a
// BITMAPINFOHEADER, a palette for up to 8 bits per pixel, the colour rows and
// a 1-bit AND mask, all rows bottom-up and padded to 32 bits.
#include "win32rc.h"

#include <cstdlib>

namespace rc {
namespace {

// decodeIcon picks one directory entry, checks that its bytes lie inside the file and passes that
// slice to decodeBitmap, which turns it into top-down 32-bit pixels with alpha in the top byte.
// Sizes and offsets from the input are checked before the bytes they lead to are read. The
// decoding goes into a local image, so the caller's image changes only on success; the error text
// is set on failure and cleared on success.
constexpr std::size_t DIR_SIZE = 6, ENTRY_SIZE = 16, INFO_HEADER_SIZE = 40;
constexpr uint32_t BI_RGB = 0;

uint32_t read16(const unsigned char *p) { return p[0] | p[1] << 8; }
uint32_t read32(const unsigned char *p) {
    // The top byte is made unsigned before the shift: promoted to int, a value of 0x80 or more
    // would not fit once shifted by 24.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Rounds up to whole 32-bit words: 17 pixels of 24 bits are 408 bits, (408 + 31) / 32 = 13 words,
// 52 bytes.
std::size_t rowBytes(std::size_t width, std::size_t bits) { return (width * bits + 31) / 32 * 4; }

bool fail(std::string &error, const std::string &message) {
    error = message;
    return false;
}

// A bad palette index can still fail this halfway through the rows and leave `image` partly
// filled, so the caller passes a scratch image.
bool decodeBitmap(const unsigned char *bmp, std::size_t size, IconImage &image, std::string &error) {
    if (size >= 8 && bmp[0] == 0x89 && bmp[1] == 'P' && bmp[2] == 'N' && bmp[3] == 'G')
        return fail(error, "PNG images in icons are not supported");
    // The fixed fields read below reach byte 35, so the header must be there first.
    if (size < INFO_HEADER_SIZE) return fail(error, "icon image shorter than its header");
    uint32_t headerSize = read32(bmp);
    if (headerSize < INFO_HEADER_SIZE || headerSize > size) return fail(error, "bad icon image header size");
    int32_t width = static_cast<int32_t>(read32(bmp + 4));
    // The height counts the colour rows and the mask rows.
    int32_t doubleHeight = static_cast<int32_t>(read32(bmp + 8));
    uint32_t bits = read16(bmp + 14);
    uint32_t compression = read32(bmp + 16);
    uint32_t coloursUsed = read32(bmp + 32);
    // Sizes with the top bit set turn negative in the cast and are refused here. The upper bounds
    // also keep the offset sums below small.
    if (width <= 0 || width > 256 || doubleHeight <= 0 || doubleHeight > 512 || doubleHeight % 2 != 0)
        return fail(error, "bad icon image size " + std::to_string(width) + "x" + std::to_string(doubleHeight));
    if (compression != BI_RGB) return fail(error, "compressed icon images are not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return fail(error, std::to_string(bits) + " bits per pixel is not supported");
    int32_t height = doubleHeight / 2;

    std::size_t paletteCount = 0;
    if (bits <= 8) {
        // A count of 0 means a full palette, 16 entries at 4 bits. A shorter one is allowed, so
        // each pixel's index is checked against it later.
        paletteCount = coloursUsed ? coloursUsed : 1u << bits;
        if (paletteCount > (1u << bits)) return fail(error, "icon palette larger than its bit depth allows");
    }
    std::size_t colourStride = rowBytes(width, bits), maskStride = rowBytes(width, 1);
    std::size_t paletteAt = headerSize;
    // For 32x32 at 4 bits after a 40-byte header, the palette takes 64 bytes, the colours start at
    // 104 with 16 bytes a row, and the mask runs from 616 to 744.
    std::size_t colourAt = paletteAt + paletteCount * 4;
    std::size_t maskAt = colourAt + colourStride * height;
    // The mask comes last, so this one test covers the palette and colour rows too. It must be
    // present even if alpha makes it unused.
    if (maskAt + maskStride * height > size) return fail(error, "icon image data is truncated");

    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // Row 0 of the file is the bottom row of the picture.
        const unsigned char *row = bmp + colourAt + colourStride * (height - 1 - y);
        uint32_t *out = &image.pixels[static_cast<std::size_t>(y) * width];
        for (int32_t x = 0; x < width; ++x) {
            uint32_t argb;
            if (bits == 32) {
                const unsigned char *p = row + x * 4;
                argb = static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
                anyAlpha |= p[3] != 0;
            } else if (bits == 24) {
                const unsigned char *p = row + x * 3;
                argb = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
            } else {
                std::size_t bitAt = static_cast<std::size_t>(x) * bits;
                // The leftmost pixel has the highest bits. At 4 bits, x = 3 starts at bit 12: byte
                // 1, shift 8 - 4 - 4 = 0, the low half.
                unsigned index = row[bitAt / 8] >> (8 - bits - bitAt % 8) & ((1u << bits) - 1);
                if (index >= paletteCount) return fail(error, "icon pixel outside its palette");
                const unsigned char *p = bmp + paletteAt + index * 4;
                argb = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
            }
            out[x] = argb;
        }
    }
    // A 32-bit image with an alpha channel ignores its mask; all others are
    // opaque wherever the mask bit is 0.
    if (bits == 32 && anyAlpha) return true;
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *row = bmp + maskAt + maskStride * (height - 1 - y);
        uint32_t *out = &image.pixels[static_cast<std::size_t>(y) * width];
        for (int32_t x = 0; x < width; ++x) {
            bool transparent = row[x / 8] >> (7 - x % 8) & 1;
            // A masked pixel loses its colour as well as its alpha. The OR matters for 32-bit
            // images whose alpha bytes are all 0, which would otherwise stay invisible.
            out[x] = transparent ? 0 : out[x] | 0xFF000000u;
        }
    }
    return true;
}

} // namespace

bool decodeIcon(const unsigned char *data, std::size_t size, IconImage &image, std::string &error,
                int wantedSize) {
    if (size < DIR_SIZE || read16(data) != 0 || read16(data + 2) != 1) return fail(error, "not an .ico file");
    std::size_t count = read16(data + 4);
    if (count == 0) return fail(error, "icon file holds no image");
    if (DIR_SIZE + count * ENTRY_SIZE > size) return fail(error, "icon directory is truncated");

    // The entry nearest the wanted size; among equals the one with most bits.
    std::size_t best = 0;
    int bestDistance = 0;
    uint32_t bestBits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char *entry = data + DIR_SIZE + i * ENTRY_SIZE;
        // A side of 256 does not fit in a byte and is stored as 0.
        int w = entry[0] ? entry[0] : 256, h = entry[1] ? entry[1] : 256;
        int distance = std::abs(w - wantedSize) + std::abs(h - wantedSize);
        uint32_t bits = read16(entry + 6);
        // With 32 wanted, 16x16 and 48x48 are both 32 away, so the bit count decides; on a full
        // tie the earlier entry stays.
        if (i == 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = i;
            bestDistance = distance;
            bestBits = bits;
        }
    }
    const unsigned char *entry = data + DIR_SIZE + best * ENTRY_SIZE;
    uint32_t length = read32(entry + 8), offset = read32(entry + 12);
    // Subtracting after the offset test avoids the sum of two 32-bit values, which could wrap
    // round and pass.
    if (offset > size || length > size - offset) return fail(error, "icon image lies outside the file");

    IconImage result;
    // Only the chosen entry is tried: if it fails, the others are not a fallback.
    if (!decodeBitmap(data + offset, length, result, error)) return false;
    image = std::move(result);
    error.clear();
    return true;
}

} // namespace rc
