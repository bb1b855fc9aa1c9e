// The canvas the page keeps: after every frame, putting only the rectangles
// a present names gives the same pixels as converting the whole image, over
// many settings and the clicks that change the picture's colours and size;
// and where little changes, little is put.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "appstate.h"
#include "frame.h"
#include "options.h"
#include "page_picture.h"
#include "run.h"
#include "workblock.h"

namespace {

// The page's canvas: its pixels, changed only where a present says.
struct Canvas {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    size_t put = 0; // pixels put since the last look
};

void present(ShownPicture &shown, Canvas &canvas) {
    const Settings &s = appState.settings;
    presentPicture(shown, appState.image, s.imageWidth, s.imageHeight, currentPalette(), litChunks());
    if (canvas.width != s.imageWidth || canvas.height != s.imageHeight) {
        // A canvas of another size starts blank, as the page's does.
        canvas.width = s.imageWidth;
        canvas.height = s.imageHeight;
        canvas.pixels.assign(size_t{canvas.width} * canvas.height, 0);
    }
    for (const PageRect &r : shown.rects) {
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_LE(static_cast<uint32_t>(r.x + r.width), canvas.width);
        ASSERT_LE(static_cast<uint32_t>(r.y + r.height), canvas.height);
        for (int32_t y = r.y; y < r.y + r.height; ++y)
            std::memcpy(&canvas.pixels[size_t(y) * canvas.width + size_t(r.x)], &shown.rgba[size_t(y) * canvas.width + size_t(r.x)],
                        size_t(r.width) * 4);
        canvas.put += size_t(r.width) * size_t(r.height);
    }
}

// The image converted whole and straightforwardly: row 0 at the bottom,
// R, G, B and an opaque alpha in memory order.
std::vector<uint32_t> wholeConversion() {
    const Settings &s = appState.settings;
    const PaletteEntry *palette = currentPalette();
    std::vector<uint32_t> out(size_t{s.imageWidth} * s.imageHeight);
    for (uint32_t y = 0; y < s.imageHeight; ++y)
        for (uint32_t x = 0; x < s.imageWidth; ++x) {
            const PaletteEntry &e = palette[appState.image[size_t{s.imageHeight - 1 - y} * s.imageWidth + x]];
            const uint8_t bytes[4] = {e.red, e.green, e.blue, 255};
            std::memcpy(&out[size_t{y} * s.imageWidth + x], bytes, 4);
        }
    return out;
}

struct Scene {
    const char *name;
    int32_t screenWidth, screenHeight;
    std::vector<int32_t> start;               // buttons clicked before the first frame
    std::vector<std::pair<int, int32_t>> at;  // buttons clicked before frame N
    int frames;
};

class PagePicture : public testing::Test {
  protected:
    void TearDown() override { releaseWorkBlock(); }
};

TEST_F(PagePicture, PuttingWhatChangedGivesTheWholePictureEveryFrame) {
    const Scene scenes[] = {
        {"defaults", 1024, 768, {}, {}, 400},
        {"a colour, then a zoom, then a size, mid-run", 1024, 768, {}, {{60, ID_COLOUR_ICE_BLUE}, {120, ID_ZOOM_4X},
                                                                       {180, ID_WINDOW_640}, {240, ID_RESET}}, 300},
        {"desktop, few small particles", 1920, 1080, {ID_WINDOW_DESKTOP, ID_COUNT_100, ID_SIZE_SMALL}, {}, 150},
        {"desktop 2x, big particles, long tails", 1366, 768, {ID_WINDOW_DESKTOP, ID_ZOOM_2X, ID_SIZE_BIG, ID_TAILS_LONG},
         {}, 150},
        {"800x600 4x, a burst now", 1024, 768, {ID_WINDOW_800, ID_ZOOM_4X, ID_START_RANDOM}, {{40, ID_REPULSION_NOW}}, 120},
        {"a width not a multiple of 16", 1001, 757, {ID_WINDOW_DESKTOP, ID_COUNT_600}, {{50, ID_START_HORIZONTAL}}, 120},
    };
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        startRun(0x5eed, scene.screenWidth, scene.screenHeight);
        for (int32_t id : scene.start) clickOption(id);
        ShownPicture shown;
        Canvas canvas;
        present(shown, canvas);
        size_t next = 0;
        for (int f = 0; f < scene.frames; ++f) {
            while (next < scene.at.size() && scene.at[next].first == f) clickOption(scene.at[next++].second);
            computeFrame();
            present(shown, canvas);
            ASSERT_TRUE(canvas.pixels == wholeConversion()) << "frame " << f;
        }
    }
}

// A present that skipped frames, and one after the page forgot what it
// showed, still end at the whole picture.
TEST_F(PagePicture, FramesNotPresentedAndAForgottenCanvasStillEndWhole) {
    startRun(0xabc, 1920, 1080);
    clickOption(ID_WINDOW_DESKTOP);
    ShownPicture shown;
    Canvas canvas;
    present(shown, canvas);
    for (int f = 0; f < 200; ++f) {
        computeFrame();
        if (f % 3 == 0) present(shown, canvas);
        if (f == 100) {
            shown.valid = false;
            std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
        }
        if (f % 3 == 0) ASSERT_TRUE(canvas.pixels == wholeConversion()) << "frame " << f;
    }
}

TEST_F(PagePicture, WhereLittleChangesLittleIsPut) {
    startRun(0x77, 1920, 1080);
    clickOption(ID_WINDOW_DESKTOP);
    clickOption(ID_COUNT_100);
    ShownPicture shown;
    Canvas canvas;
    present(shown, canvas);
    EXPECT_EQ(canvas.put, size_t{1920} * 1080) << "the first present puts the whole picture";
    size_t most = 0;
    for (int f = 0; f < 300; ++f) {
        computeFrame();
        canvas.put = 0;
        present(shown, canvas);
        if (f >= 100) most = std::max(most, canvas.put);
    }
    // A swarm of 100 lights a small part of a desktop picture.
    EXPECT_LT(most, size_t{1920} * 1080 / 4);
    // New colours put everything again.
    clickOption(ID_COLOUR_GAS_FIRE);
    canvas.put = 0;
    present(shown, canvas);
    EXPECT_EQ(canvas.put, size_t{1920} * 1080);
    EXPECT_TRUE(canvas.pixels == wholeConversion());
}

} // namespace
