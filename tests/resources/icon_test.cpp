// The .ico decoder on small made-up icons, and the program's icon itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "win32rc.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, the order in which .ico files and bitmap headers keep their numbers. Bits above
// the sixteenth are dropped: 0x12345 is appended as 45 23.
void put16(Bytes &b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8 & 0xFF);
}
// Low half first, so together with put16 the four bytes come out in rising order: 0x11223344
// becomes 44 33 22 11.
void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// One image of a test icon. `colours` are palette indices for 8 bits or
// fewer, else 0xAARRGGBB; `mask` has 1 for transparent; both top-down.
struct Picture {
    int width, height, bits;
    // Row by row, at index y * width + x. bitmapOf reads width * height entries without checking,
    // so a shorter list is out of bounds.
    std::vector<uint32_t> colours;
    // May be left empty, which means that no pixel is masked out.
    std::vector<int> mask;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
};

// Writes header, palette, colour rows and mask rows in that order, both sets of rows bottom up. A
// 3x2 picture at 4 bits with 6 colours takes 40 + 24 + 2 * 4 + 2 * 4 = 80 bytes.
Bytes bitmapOf(const Picture &p) {
    Bytes b;
    put32(b, 40);
    put32(b, p.width);
    // The height in an icon's header counts the colour rows and the mask rows together, hence
    // twice the picture's height.
    put32(b, 2 * p.height);
    put16(b, 1);
    put16(b, p.bits);
    for (int i = 0; i < 4; ++i) put32(b, 0);  // compression, size, resolution
    // The number of palette entries that follow, which may be fewer than the depth allows. The
    // colour rows start right after them, so this count and the loop below must agree.
    put32(b, static_cast<uint32_t>(p.palette.size()));
    put32(b, 0);
    for (uint32_t c : p.palette) put32(b, c);
    // Rows are padded to whole 32-bit words. Three pixels at 24 bits are 72 bits: (72 + 31) / 32 =
    // 3 words, so 12 bytes for 9 bytes of colour.
    std::size_t stride = (p.width * p.bits + 31) / 32 * 4;
    for (int y = p.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.colours[y * p.width + x];
            if (p.bits == 32) {
                // Lowest byte first turns 0xAARRGGBB into blue, green, red, alpha, the order of a
                // 32-bit bitmap.
                for (int k = 0; k < 4; ++k) row[x * 4 + k] = c >> (8 * k) & 0xFF;
            } else if (p.bits == 24) {
                for (int k = 0; k < 3; ++k) row[x * 3 + k] = c >> (8 * k) & 0xFF;
            } else {
                int bit = x * p.bits;
                // The leftmost pixel goes into the highest bits of its byte. At 4 bits, column 0
                // is shifted by 4 and column 1 by 0; at 8 bits the shift is 0 throughout. The OR
                // relies on the row starting as zeros and on an index that fits in `bits`.
                row[bit / 8] |= c << (8 - p.bits - bit % 8);
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    // The mask has one bit per pixel whatever the colour depth, so it needs a row length of its
    // own, padded in the same way.
    std::size_t maskStride = (p.width + 31) / 32 * 4;
    for (int y = p.height - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < p.width; ++x) {
            // Column 0 is the top bit of the first byte; column 9 would be bit 0x40 of the second.
            if (!p.mask.empty() && p.mask[y * p.width + x]) row[x / 8] |= 0x80 >> (x % 8);
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// Directory and bitmaps grow in two buffers, because each directory entry must name the place of a
// bitmap that comes after the whole directory. The two are joined at the end.
Bytes iconOf(const std::vector<Picture> &pictures) {
    Bytes head, body;
    put16(head, 0);
    put16(head, 1);
    put16(head, static_cast<uint32_t>(pictures.size()));
    // Where the first bitmap will lie: 6 bytes of directory header and 16 per entry, so 22 for one
    // picture and 54 for three.
    std::size_t offset = 6 + 16 * pictures.size();
    for (const Picture &p : pictures) {
        Bytes bitmap = bitmapOf(p);
        head.push_back(p.width & 0xFF);
        head.push_back(p.height & 0xFF);
        // The colour count is a single byte: 16 for 4 bits, while 256 for 8 bits wraps to 0.
        // Depths without a palette also store 0.
        head.push_back(p.bits <= 8 ? (1 << p.bits) & 0xFF : 0);
        head.push_back(0);
        put16(head, 1);
        put16(head, p.bits);
        put32(head, static_cast<uint32_t>(bitmap.size()));
        // Must be taken before this bitmap is appended, while body.size() is still the length of
        // the earlier ones.
        put32(head, static_cast<uint32_t>(offset + body.size()));
        body.insert(body.end(), bitmap.begin(), bitmap.end());
    }
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

// For icons that ought to decode. A failure is recorded with the decoder's message, but the image
// is still returned, since a helper with a return value can't use ASSERT.
rc::IconImage decode(const Bytes &file, int wanted = 32) {
    rc::IconImage image;
    std::string error;
    EXPECT_TRUE(rc::decodeIcon(file.data(), file.size(), image, error, wanted)) << error;
    return image;
}

// A 2x2 icon written out by hand: palette 1 red, 2 green, 3 blue, 4 white.
// The file stores the bottom row first, the left pixel in the high nibble;
// the mask makes the bottom right pixel transparent.
const Bytes HAND_MADE = {
    0, 0, 1, 0, 1, 0,                                 // directory, one image
    2, 2, 16, 0, 1, 0, 4, 0, 120, 0, 0, 0, 22, 0, 0, 0,  // 2x2, 4 bits, 120 bytes at 22
    40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 4, 0,  // header: 2 x (2 + 2), 4 bits
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0,  // palette (blue, green, red, 0)
    255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 4 white; the rest black
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x34, 0, 0, 0, 0x12, 0, 0, 0,                     // rows: bottom blue white, top red green
    0x40, 0, 0, 0, 0x00, 0, 0, 0,                     // mask rows, bottom first
};

TEST(IconDecoder, HandMadeFourBitIcon) {
    rc::IconImage image = decode(HAND_MADE);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    // Top row first: 0x12 gives red and green, 0x34 gives blue and white. Mask byte 0x40 on the
    // bottom row hits column 1, and that pixel becomes 0 altogether, colour included.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000}));
}

TEST(IconDecoder, EveryBitDepthKeepsRowsAndColumnsInPlace) {
    // 3x2 pictures: widths that need row padding at every depth.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    // Six different colours, so a pixel that lands in the wrong row or column changes the result.
    // The alpha is 0xFF because these pictures have no mask.
    const std::vector<uint32_t> opaque = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080, 0xFF000000};
    struct Case {
        int bits;
        std::vector<uint32_t> colours;
        std::vector<uint32_t> palette;
        std::vector<uint32_t> want;
    };
    const Case cases[] = {
        {1, {1, 0, 1, 0, 1, 1}, {0x000000, 0xFFFFFF},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}},
        {4, {1, 2, 3, 4, 5, 0}, palette, opaque},
        {8, {1, 2, 3, 4, 5, 0}, palette, opaque},
        {24, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x000000}, {}, opaque},
        {32, opaque, {}, opaque},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        rc::IconImage image = decode(iconOf({{3, 2, c.bits, c.colours, {}, c.palette}}));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, c.want);
    }
}

TEST(IconDecoder, MaskMakesPixelsTransparent) {
    std::vector<int> mask = {0, 1, 0, 1, 0, 0};
    // The mask hits column 1 of the top row and column 0 of the bottom row. An upside-down or
    // mirrored reading would clear other pixels.
    rc::IconImage paletted = decode(iconOf({{3, 2, 4, {1, 1, 1, 1, 1, 1}, mask, {0, 0xFF8000}}}));
    EXPECT_EQ(paletted.pixels, (std::vector<uint32_t>{0xFFFF8000, 0, 0xFFFF8000, 0, 0xFFFF8000, 0xFFFF8000}));

    // A 32-bit image whose alpha is all zero is an old-style one: the mask decides.
    rc::IconImage noAlpha = decode(iconOf({{3, 2, 32, std::vector<uint32_t>(6, 0x00123456), mask, {}}}));
    EXPECT_EQ(noAlpha.pixels, (std::vector<uint32_t>{0xFF123456, 0, 0xFF123456, 0, 0xFF123456, 0xFF123456}));
}

TEST(IconDecoder, AlphaChannelWinsOverTheMask) {
    // The mask given below covers the whole picture, yet the pixels must come back unchanged,
    // half-transparent ones too. Here some alpha is non-zero, unlike in the old-style image of the
    // test above.
    std::vector<uint32_t> colours = {0x80FF0000, 0xFF00FF00, 0x00000000, 0x40FFFFFF};
    rc::IconImage image = decode(iconOf({{2, 2, 32, colours, {1, 1, 1, 1}, {}}}));
    EXPECT_EQ(image.pixels, colours);
}

TEST(IconDecoder, PicksTheImageNearestTheWantedSize) {
    // Each picture is filled with one colour of its own, so the first pixel tells which of them
    // was chosen: blue for 16x16, green for 4 bits, red for 32 bits.
    Picture small16 = {16, 16, 8, std::vector<uint32_t>(256, 1), {}, {0, 0x0000FF}};
    Picture big4 = {32, 32, 4, std::vector<uint32_t>(1024, 1), {}, {0, 0x00FF00}};
    Picture big32 = {32, 32, 32, std::vector<uint32_t>(1024, 0xFFFF0000), {}, {}};
    Bytes file = iconOf({small16, big4, big32});

    rc::IconImage image = decode(file);
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.pixels[0], 0xFFFF0000u) << "the deepest of the 32x32 images";
    image = decode(file, 16);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.pixels[0], 0xFF0000FFu);
    image = decode(iconOf({small16}), 32);
    EXPECT_EQ(image.width, 16) << "a lone image is used whatever its size";
}

// Works on its own copy, so one good icon can serve many cases. It overwrites and never lengthens:
// `at` plus the number of bytes must stay within the file.
Bytes patched(Bytes b, std::size_t at, std::vector<unsigned char> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
    return b;
}
Bytes truncated(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// Each damaged case but the empty one changes a single place in an icon that decodes, so the
// message can be traced to that place. `error` need only be a part of the message.
TEST(IconDecoder, RejectsMalformedFiles) {
    const Bytes good = HAND_MADE;
    // Offsets: directory 0, entry 6 (size at 14, offset at 18), bitmap header 22.
    struct Case {
        const char *what;
        Bytes file;
        const char *error;
    };
    // The good file is 142 bytes: 22 of directory, then 40 + 64 + 8 + 8 of bitmap. A length of 121
    // therefore ends one byte past the file, and 119 leaves the last mask row one byte short. A
    // palette count of 17 is one more than 4 bits can index.
    const Case cases[] = {
        {"empty", {}, "not an .ico file"},
        {"cursor type", patched(good, 2, {2}), "not an .ico file"},
        {"no images", patched(good, 4, {0}), "holds no image"},
        {"directory cut", truncated(good, 12), "directory is truncated"},
        {"offset past the end", patched(good, 18, {0xF0, 0xFF}), "outside the file"},
        {"length past the end", patched(good, 14, {121}), "outside the file"},
        {"file cut", truncated(good, good.size() - 1), "outside the file"},
        {"length short of the mask", patched(good, 14, {119}), "truncated"},
        {"header size", patched(good, 22, {12}), "header size"},
        {"zero width", patched(good, 26, {0}), "bad icon image size"},
        {"odd height", patched(good, 30, {3}), "bad icon image size"},
        {"negative height", patched(good, 30, {0xFC, 0xFF, 0xFF, 0xFF}), "bad icon image size"},
        {"16 bits", patched(good, 36, {16}), "16 bits per pixel"},
        {"run-length coded", patched(good, 38, {2}), "compressed"},
        {"palette beyond the depth", patched(good, 54, {17}), "palette larger"},
        {"pixel beyond the palette", patched(good, 54, {2}), "outside its palette"},
        {"PNG image", patched(good, 22, {0x89, 'P', 'N', 'G', 13, 10, 26, 10}), "PNG"},
    };
    for (const Case &c : cases) {
        rc::IconImage image;
        // A width that none of these files holds, so a decoder that wrote to the image before
        // failing would be noticed.
        image.width = 7;
        std::string error;
        EXPECT_FALSE(rc::decodeIcon(c.file.data(), c.file.size(), image, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(image.width, 7) << c.what << ": a failed decode leaves the image alone";
    }
}

// Checks properties of the drawing rather than fixed pixels. The pointer and the size are asserted
// first because the code below indexes a full 32x32 grid.
TEST(ProgramIcon, OpaqueFlamesInSixteenColoursFromDarkRedToYellow) {
    const rc::IconImage *icon = rc::findIcon("caticon");
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->width, 32);
    ASSERT_EQ(icon->height, 32);
    std::set<uint32_t> colours;
    for (uint32_t p : icon->pixels) {
        EXPECT_EQ(p >> 24, 0xFFu) << "every pixel opaque";
        colours.insert(p & 0xFFFFFF);
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GE(colours.size(), 8u) << "a ramp, not a few flat colours";
    auto red = [](uint32_t c) { return c >> 16 & 0xFF; };
    auto green = [](uint32_t c) { return c >> 8 & 0xFF; };
    auto blue = [](uint32_t c) { return c & 0xFF; };
    for (uint32_t c : colours) {
        // Falling from red to green to blue allows dark red, orange and yellow but no green or
        // blue tones. The limit on blue keeps out white, whose blue is 255.
        EXPECT_TRUE(red(c) >= green(c) && green(c) >= blue(c) && blue(c) <= 128) << std::hex << c;
        EXPECT_GT(red(c), 0u) << std::hex << c;
    }
    auto brightness = [&](uint32_t c) { return red(c) + green(c) + blue(c); };
    // The set is in rising order and the comparisons below are strict, so of two colours with
    // equal brightness the one with the smaller value stays. The corner checks at the end depend
    // on that choice.
    uint32_t darkest = *colours.begin(), brightest = darkest;
    for (uint32_t c : colours) {
        if (brightness(c) < brightness(darkest)) darkest = c;
        if (brightness(c) > brightness(brightest)) brightest = c;
    }
    EXPECT_LT(red(darkest), 64u) << "near-black red " << std::hex << darkest;
    EXPECT_GE(red(brightest), 240u) << "yellow " << std::hex << brightest;
    EXPECT_GE(green(brightest), 200u) << "yellow " << std::hex << brightest;

    // Flames rise from the bottom: the bottom row is brighter than the top
    // row, and the top corners are the darkest colour.
    auto rowBrightness = [&](int y) {
        uint32_t sum = 0;
        for (int x = 0; x < 32; ++x) sum += brightness(icon->pixels[y * 32 + x] & 0xFFFFFF);
        return sum;
    };
    EXPECT_GT(rowBrightness(31), 2 * rowBrightness(0));
    // Indices 0 and 31 are the top left and top right corners, as rows run top-down.
    EXPECT_EQ(icon->pixels[0] & 0xFFFFFF, darkest);
    EXPECT_EQ(icon->pixels[31] & 0xFFFFFF, darkest);
}

TEST(ProgramIcon, CheckedInFileIsWhatItsScriptDraws) {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    // The process number keeps test runs that share a temporary directory from overwriting each
    // other's file.
    std::filesystem::path out =
        std::filesystem::path(testing::TempDir()) / ("caticon_redrawn_" + std::to_string(getpid()) + ".ico");
    std::string command = "python3 " RESOURCES_DIR "/make_caticon.py '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto slurp = [](const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Read into memory before the file is removed, so nothing is left behind even if the
    // comparison fails.
    Bytes redrawn = slurp(out);
    std::filesystem::remove(out);
    EXPECT_EQ(redrawn, slurp(RESOURCES_DIR "/caticon.ico")) << "run resources/make_caticon.py";
}

} // namespace
