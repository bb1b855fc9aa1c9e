/*
 * Checks the one allocation that holds the bitmap header, the image and the particles, and the
 * colour table that goes with it. The tests share `appState` and `settings()`: a test puts its
 * sizes and choices into the settings first, and `rebuild()` then lays out the block from them.
 * Frames are computed or the palette is rebuilt on top of that, and the raw bytes are compared
 * with sums worked out by hand. `fakesys` stands in for the system allocator, so the tests can see
 * the requested size and the number of live blocks, and can make an allocation fail.
 */
#include <algorithm>
#include <cstring>

#include "core_fixture.h"
#include "frame.h"
#include "palette.h"
#include "workblock.h"

namespace {

// 0xFFFFFFFF as the system reports it: the whole word on Windows, its low
// byte elsewhere.
#ifdef _WIN32
[[maybe_unused]] constexpr int EXIT_MINUS_ONE = -1;
#else
// Only the death test uses this value, and that test drops out where gtest has no death tests,
// hence `maybe_unused`.
[[maybe_unused]] constexpr int EXIT_MINUS_ONE = 255;
#endif

class WorkBlockTest : public CoreTest {};

TEST_F(WorkBlockTest, LayoutOfTheDefaultBlock) {
    rebuild();
    // The fixed 16064 bytes are the 6064 in front of the image plus two margins of 5000, one after
    // the image and one after the particles.
    EXPECT_EQ(fakesys::lastAllocationBytes, 400u * 300 + 16 * 300 + 16064);
    const auto *start = reinterpret_cast<uint8_t *>(appState.header);
    EXPECT_EQ(appState.image - start, 6064);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(appState.particles) - appState.image, 400 * 300 + 5000);
    EXPECT_EQ(settings().pixelCount, 120000u);

    // Compared as raw little-endian words: the last one packs 1 plane in its low half and 8 bits
    // per pixel in its high half.
    const uint32_t words[4] = {40, 400, 300, 0x00080001};
    EXPECT_EQ(std::memcmp(start, words, sizeof words), 0);
    EXPECT_TRUE(std::all_of(start + 16, start + 40, [](uint8_t b) { return b == 0; }));
}

TEST_F(WorkBlockTest, EveryRebuildStartsBlackWithABlackLastEntry) {
    // 401 x 301 = 120701 bytes is one past a multiple of 4, so the particles need padding; 1366
    // columns need a margin of 5464, more than the fixed 5000.
    const uint32_t sizes[][3] = {{400, 300, 300}, {160, 120, 600}, {100, 75, 100}, {1366, 768, 600}, {401, 301, 100}};
    for (const auto &size : sizes) {
        settings().imageWidth = size[0];
        settings().imageHeight = size[1];
        settings().particleCount = size[2];
        rebuild();
        ASSERT_EQ(reinterpret_cast<uintptr_t>(appState.particles) % 4, 0u) << size[0];
        // The frames have to light some pixels first, or the check for black after the second
        // rebuild would prove nothing.
        for (int f = 0; f < 20; ++f) computeFrame();
        ASSERT_TRUE(std::any_of(appState.image, appState.image + settings().pixelCount, [](uint8_t b) { return b; }));
        rebuild();
        ASSERT_TRUE(std::all_of(appState.image, appState.image + settings().pixelCount, [](uint8_t b) { return !b; }));
        const PaletteEntry last = currentPalette()[255];
        EXPECT_EQ(last.red | last.green | last.blue | last.reserved, 0) << size[0];
    }
}

TEST_F(WorkBlockTest, TheTailMarginGrowsOnlyForWideImages) {
    EXPECT_EQ(tailMarginBytes(400, 300), MARGIN_BYTES);
    EXPECT_EQ(tailMarginBytes(1250, 10), MARGIN_BYTES); // 4W - 1 = 4999 still fits
    EXPECT_EQ(tailMarginBytes(1251, 12), 4u * 1251);
    EXPECT_EQ(tailMarginBytes(7680, 4320), 4u * 7680);
    EXPECT_EQ(workBlockBytes(1250, 10, 1), 12500u + 16 + 16064);
    // An image size that is not a multiple of 4 pads the particles to 4 bytes.
    EXPECT_EQ(tailMarginBytes(401, 301), MARGIN_BYTES + 3);
    // 1251 * 11 = 13761 is one past a multiple of 4, so 3 bytes are added to 5004 and the
    // particles start at 18768 bytes after the image start.
    EXPECT_EQ(tailMarginBytes(1251, 11), 4u * 1251 + 3);
}

// A block whose margin after the image is larger than needed must give the
// same frames: nothing reads or writes past the reach the margin allows for.
TEST_F(WorkBlockTest, ResultsDoNotDependOnTheMarginSize) {
    // These widths lie on both sides of the point where the margin grows: 4 * 1249 = 4996 fits in
    // 5000, 4 * 1251 = 5004 does not.
    for (uint32_t width : {1249u, 1251u, 1920u}) {
        resetState();
        settings().imageWidth = width;
        settings().imageHeight = 40;
        settings().sizeChoice = ID_SIZE_BIG;
        settings().particleCount = 600;
        settings().startChoice = ID_START_RANDOM;
        rebuild();

        const uint32_t n = settings().pixelCount;
        const size_t extra = 20000;
        // The extra bytes are a multiple of 4, so the particles stay aligned in the roomy block.
        const size_t margin = tailMarginBytes(width, 40) + extra;
        std::vector<uint8_t> roomy(IMAGE_OFFSET + n + margin + 16 * 600 + MARGIN_BYTES);
        // Both copies must be taken before the first run changes the block. The vector starts
        // zeroed, which the check past the reach relies on.
        std::memcpy(roomy.data(), appState.header, IMAGE_OFFSET + n);
        std::memcpy(roomy.data() + IMAGE_OFFSET + n + margin, appState.particles, 16 * 600);

        DibHeader *const normalHeader = appState.header;
        uint8_t *const normalImage = appState.image;
        Particle *const normalParticles = appState.particles;
        const Settings start = settings();
        for (int f = 0; f < 300; ++f) computeFrame();
        // 4 * width never exceeds the normal margin, so this range stops at or before the
        // particles.
        std::vector<uint8_t> normalAfter(normalImage, normalImage + n + 4 * width);

        // The second run must start from the same settings as the first, whatever the frames
        // changed in them.
        settings() = start;
        appState.header = reinterpret_cast<DibHeader *>(roomy.data());
        appState.image = roomy.data() + IMAGE_OFFSET;
        appState.particles = reinterpret_cast<Particle *>(roomy.data() + IMAGE_OFFSET + n + margin);
        for (int f = 0; f < 300; ++f) computeFrame();
        EXPECT_EQ(std::memcmp(normalAfter.data(), appState.image, normalAfter.size()), 0) << width;
        EXPECT_EQ(std::memcmp(normalParticles, appState.particles, 16 * 600), 0) << width;
        // Past the reach of fade and plots the roomy margin is untouched.
        const uint8_t *beyond = appState.image + n + 4 * width;
        EXPECT_TRUE(std::all_of(beyond, beyond + extra, [](uint8_t b) { return !b; })) << width;

        // The vector dies at the end of this pass, so `appState` must point at the real block
        // again before anything rebuilds or releases it.
        appState.header = normalHeader;
        appState.image = normalImage;
        appState.particles = normalParticles;
    }
}

// A 7680-pixel-wide "desktop": the fade and the plots reach past the fixed
// margin, so the margin grows. Under AddressSanitizer any byte outside the
// block would be caught here.
TEST_F(WorkBlockTest, AWideImageStaysInsideItsBlock) {
    settings().imageWidth = 7680;
    settings().imageHeight = 24;
    settings().sizeChoice = ID_SIZE_BIG;
    settings().particleCount = 600;
    settings().startChoice = ID_START_RANDOM;
    rebuild();
    // The last anchor that is plotted: on the bound row, column 100.
    appState.particles[0] = {0, 0, 24 * PX, 100 * PX};
    appState.particles[1] = {0, 0, 24 * PX, 7680 * PX};
    for (int f = 0; f < 60; ++f) computeFrame();
    const uint8_t *past = appState.image + settings().pixelCount;
    // Something lit past the image shows that the margin really was written to; otherwise the test
    // could pass without reaching it.
    EXPECT_GT(*std::max_element(past, past + 4 * 7680), 0);
    // 7680 * 24 is a multiple of 4, so there is no padding and the particles follow the 30720-byte
    // margin directly.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(appState.particles), past + 4 * 7680);
}

// Death tests need a process to fork; the web build has none.
#if GTEST_HAS_DEATH_TEST
TEST_F(WorkBlockTest, AFailedAllocationEndsTheProcessWithMinusOne) {
    // The statement runs in a child process, so neither the failure flag nor the exit reaches the
    // tests that follow.
    EXPECT_EXIT(
        {
            fakesys::failNextAllocation = true;
            rebuildWorkBlock();
        },
        ::testing::ExitedWithCode(EXIT_MINUS_ONE), "^particles: out of memory for the work block\n$");
}
#endif

TEST_F(WorkBlockTest, ReleaseFreesTheOneBlock) {
    rebuild();
    EXPECT_EQ(fakesys::liveBlocks, 1);
    // Rebuilding without a release must give back the old block, so the count stays at 1.
    rebuild();
    EXPECT_EQ(fakesys::liveBlocks, 1);
    releaseWorkBlock();
    EXPECT_EQ(fakesys::liveBlocks, 0);
    EXPECT_EQ(appState.header, nullptr);
}

// ---- palettes

struct Rgb {
    int red, green, blue;
};

int clamp0(int v) { return std::max(0, v); }

// Gives the expected colour from the index alone, for entries 0 to 254. With gas fire, blue climbs
// to 172 at entry 86, then falls to 2 at entry 171 and stays there, while red rises from entry 86
// to 252 at entry 169 and green starts at 171. Unknown choices take the grey default, as old movie
// does.
Rgb closedForm(int32_t colour, int i) {
    switch (colour) {
    case ID_COLOUR_GAS_FIRE:
        return {i > 85 ? 3 * (std::min(i, 169) - 85) : 0, 3 * clamp0(i - 170),
                2 * std::min(i, 86) - 2 * clamp0(std::min(i, 171) - 86)};
    case ID_COLOUR_ICE_BLUE: return {2 * clamp0(i - 170), 2 * clamp0(std::min(i, 171) - 85), 2 * std::min(i, 86)};
    case ID_COLOUR_LIME_GREEN: return {3 * clamp0(i - 170), i, 0};
    case ID_COLOUR_CHERRY_RED: return {i, 3 * clamp0(i - 170), 3 * clamp0(i - 170)};
    case ID_COLOUR_ORANGE_FIRE: return {2 * std::min(i, 127), 2 * clamp0(i - 128), 0};
    default: return {i, i, i};
    }
}

class PaletteTest : public CoreTest {};

TEST_F(PaletteTest, EverySchemeFollowsItsClosedForm) {
    rebuild();
    // The six schemes, then two unknown choices that fall back to the first.
    const int32_t colours[] = {ID_COLOUR_OLD_MOVIE,  ID_COLOUR_GAS_FIRE,    ID_COLOUR_ICE_BLUE, ID_COLOUR_LIME_GREEN,
                               ID_COLOUR_CHERRY_RED, ID_COLOUR_ORANGE_FIRE, 0,                  107};
    for (int32_t colour : colours) {
        settings().colourChoice = colour;
        // Clears all 256 entries of 4 bytes, so colours left by the previous scheme cannot pass
        // for new ones.
        std::memset(currentPalette(), 0, 1024);
        buildPalette();
        // Entry 255 is left out because `buildPalette` does not write it.
        for (int i = 0; i <= 254; ++i) {
            const PaletteEntry e = currentPalette()[i];
            const Rgb want = closedForm(colour, i);
            ASSERT_EQ(e.red, want.red) << colour << " entry " << i;
            ASSERT_EQ(e.green, want.green) << colour << " entry " << i;
            ASSERT_EQ(e.blue, want.blue) << colour << " entry " << i;
            ASSERT_EQ(e.reserved, 0);
        }
    }
}

TEST_F(PaletteTest, TellingEntries) {
    struct Case {
        int32_t colour;
        int index;
        Rgb rgb;
    };
    // Literal values at the turns and ends of the ramps, so a mistake in `closedForm` cannot hide
    // here.
    const Case cases[] = {
        {ID_COLOUR_GAS_FIRE, 86, {3, 0, 172}},      {ID_COLOUR_GAS_FIRE, 254, {252, 252, 2}},
        {ID_COLOUR_ICE_BLUE, 254, {168, 172, 172}}, {ID_COLOUR_ORANGE_FIRE, 127, {254, 0, 0}},
        {ID_COLOUR_ORANGE_FIRE, 254, {254, 252, 0}}, {ID_COLOUR_OLD_MOVIE, 254, {254, 254, 254}},
    };
    rebuild();
    for (const Case &c : cases) {
        settings().colourChoice = c.colour;
        buildPalette();
        const PaletteEntry e = currentPalette()[c.index];
        EXPECT_EQ(e.red, c.rgb.red) << c.colour << ":" << c.index;
        EXPECT_EQ(e.green, c.rgb.green) << c.colour << ":" << c.index;
        EXPECT_EQ(e.blue, c.rgb.blue) << c.colour << ":" << c.index;
    }
}

TEST_F(PaletteTest, RebuildingThePaletteNeverWritesEntry255OrTheImage) {
    rebuild();
    // The marker differs from black and from what the ice blue formula would give at 255 (170,
    // 172, 172), so either kind of write would show.
    std::memset(&currentPalette()[255], 0x5A, 4);
    appState.image[77] = 200;
    const Particle p0 = appState.particles[0];
    settings().colourChoice = ID_COLOUR_ICE_BLUE;
    buildPalette();
    EXPECT_EQ(currentPalette()[255].red, 0x5A);
    EXPECT_EQ(currentPalette()[255].reserved, 0x5A);
    EXPECT_EQ(appState.image[77], 200);
    EXPECT_EQ(std::memcmp(&appState.particles[0], &p0, sizeof p0), 0);
}

} // namespace
