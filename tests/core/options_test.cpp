/*
 * Drives the option buttons against a live block and checks what follows: the settings written,
 * the rebuild asked for, the button range to mark, the layout and the particles. Some tests call
 * applyOptionCommand and look at its answer, while those that need the new picture go through
 * clickOption and read the block right after it. Everything works on the one global appState, so a
 * test that loops over cases puts it back with resetState before each of them. The last two tests
 * check the centring arithmetic and the button table on their own.
 */
#include <algorithm>
#include <cstring>

#include "core_fixture.h"
#include "frame.h"
#include "options.h"
#include "invariants.h"
#include "scenarios.h"

namespace {

class OptionsTest : public CoreTest {
protected:
    // The base SetUp has to come first: it starts the run whose settings rebuild() then uses to
    // make a fresh block.
    void SetUp() override {
        CoreTest::SetUp();
        rebuild();
    }
    // The rebuild has been carried out when this returns, so tests may read new particles and a
    // new image at once. Pointers taken into the old block may be stale by then.
    static OptionEffect click(int32_t id) { return clickOption(id); }
};

// Each button against the setting it writes, the rebuild it asks for and the
// range it marks. Clicked from the defaults.
TEST_F(OptionsTest, EveryButtonSetsItsValueAndAsksForItsRebuild) {
    struct Case {
        int32_t id;
        uint32_t Settings::*field; // nullptr: only the choice changes
        // Compared only when field is set; the 0 in the other rows is a filler.
        uint32_t value;
        Rebuild rebuild;
        int32_t first, last;
    };
    // Values follow from the defaults on a 1024 x 768 screen: 4x zoom turns the 400 pixel width
    // into 100, and "desktop" takes 1024. Detect distances are Fixed16, so 16 pixels are 16 *
    // 0x10000 = 0x100000.
    const Case cases[] = {
        {ID_TAILS_SHORT, &Settings::fadeAmount, 8, Rebuild::none, ID_TAILS_SHORT, ID_TAILS_LONG},
        {ID_TAILS_LONG, &Settings::fadeAmount, 1, Rebuild::none, ID_TAILS_SHORT, ID_TAILS_LONG},
        {ID_TAILS_MEDIUM, &Settings::fadeAmount, 4, Rebuild::none, ID_TAILS_SHORT, ID_TAILS_LONG}, // no guard: repeats
        {ID_SIZE_BIG, nullptr, 0, Rebuild::none, ID_SIZE_SMALL, ID_SIZE_BIG},
        {ID_START_RANDOM, nullptr, 0, Rebuild::restartParticles, ID_START_RANDOM, ID_START_EXPLOSION},
        {ID_WINDOW_640, &Settings::imageWidth, 640, Rebuild::fullRebuild, ID_WINDOW_400, ID_WINDOW_DESKTOP},
        {ID_WINDOW_800, &Settings::imageHeight, 600, Rebuild::fullRebuild, ID_WINDOW_400, ID_WINDOW_DESKTOP},
        {ID_WINDOW_DESKTOP, &Settings::imageWidth, 1024, Rebuild::fullRebuild, ID_WINDOW_400, ID_WINDOW_DESKTOP},
        {ID_ZOOM_2X, &Settings::zoomShift, 1, Rebuild::fullRebuild, ID_ZOOM_1X, ID_ZOOM_4X},
        {ID_ZOOM_4X, &Settings::imageWidth, 100, Rebuild::fullRebuild, ID_ZOOM_1X, ID_ZOOM_4X},
        {ID_COUNT_600, &Settings::particleCount, 600, Rebuild::blockRebuild, ID_COUNT_100, ID_COUNT_600},
        {ID_COUNT_100, &Settings::particleCount, 100, Rebuild::blockRebuild, ID_COUNT_100, ID_COUNT_600},
        {ID_DETECT_16, &Settings::detectDistance, 0x100000, Rebuild::none, ID_DETECT_16, ID_DETECT_64},
        {ID_DETECT_64, &Settings::detectDistance, 0x400000, Rebuild::none, ID_DETECT_16, ID_DETECT_64},
        {ID_DETECT_32, &Settings::detectDistance, 0x200000, Rebuild::none, ID_DETECT_16, ID_DETECT_64},
        {ID_FORCE_STRONG, &Settings::forceShift, 6, Rebuild::none, ID_FORCE_NORMAL, ID_FORCE_SUPER},
        {ID_FORCE_SUPER, &Settings::forceShift, 4, Rebuild::none, ID_FORCE_NORMAL, ID_FORCE_SUPER},
        {ID_REPULSION_10000, &Settings::repulsionPeriod, 10000, Rebuild::none, ID_REPULSION_2000, ID_REPULSION_65000},
        {ID_REPULSION_65000, &Settings::repulsionPeriod, 65000, Rebuild::none, ID_REPULSION_2000, ID_REPULSION_65000},
        {ID_LIMIT_20, &Settings::crowdLimit, 20, Rebuild::none, ID_LIMIT_20, ID_LIMIT_NONE},
        {ID_LIMIT_NONE, &Settings::crowdLimit, 0xFFFFFFFFu, Rebuild::none, ID_LIMIT_20, ID_LIMIT_NONE},
        {ID_LIMIT_100, &Settings::crowdLimit, 100, Rebuild::none, ID_LIMIT_20, ID_LIMIT_NONE},
        {ID_COLOUR_GAS_FIRE, nullptr, 0, Rebuild::rebuildPalette, ID_COLOUR_OLD_MOVIE, ID_COLOUR_ORANGE_FIRE},
        // no guard: repeats
        {ID_COLOUR_ORANGE_FIRE, nullptr, 0, Rebuild::rebuildPalette, ID_COLOUR_OLD_MOVIE, ID_COLOUR_ORANGE_FIRE},
    };
    for (const Case &c : cases) {
        // Without a fresh start the cases would depend on their order: 4x zoom after the 640
        // window, for instance, would give a width of 160 instead of 100.
        resetState();
        rebuild();
        const OptionEffect e = applyOptionCommand(c.id);
        if (c.field) {
            EXPECT_EQ(settings().*c.field, c.value) << c.id;
        }
        EXPECT_EQ(e.rebuild, c.rebuild) << c.id;
        EXPECT_EQ(e.markFirst, c.first) << c.id;
        EXPECT_EQ(e.markLast, c.last) << c.id;
        EXPECT_FALSE(e.markAll) << c.id;
        const OptionGroup *g = nullptr;
        // An assertion that stops the test, because g is dereferenced next and is still null when
        // no group holds the id.
        ASSERT_NE(findOptionButton(c.id, &g), nullptr);
        EXPECT_EQ(settings().*(g->choice), c.id);
    }
}

// These five groups ignore a click on their current choice, so a running picture is not restarted
// by it. The tails and colour groups have no such guard, as the table above shows.
TEST_F(OptionsTest, GuardsStopAClickOnTheSelectedButton) {
    for (int32_t id : {ID_START_EXPLOSION, ID_WINDOW_400, ID_ZOOM_1X, ID_COUNT_300, ID_REPULSION_2000}) {
        resetState();
        rebuild();
        // A value that no fresh cycle starts with: a guard that let the click through and
        // restarted the repulsion cycle would show in the memcmp below.
        settings().cycleCounter = 123;
        const Settings before = settings();
        const OptionEffect e = applyOptionCommand(id);
        EXPECT_EQ(std::memcmp(&before, &settings(), sizeof before), 0) << id;
        EXPECT_EQ(e.rebuild, Rebuild::none) << id;
        // A markFirst of 0 means that there is no button range to mark.
        EXPECT_EQ(e.markFirst, 0) << id;
    }
}

// IDs of no button, among them what a notification other than BN_CLICKED
// would be if the dialog passed its whole wParam on.
TEST_F(OptionsTest, UnknownIdsDoNothing) {
    const Settings before = settings();
    // The first two carry a button's id in the low 16 bits and something else above. They must
    // match no button, so the lookup has to compare the whole value and not cut it down to a word.
    for (uint32_t value :
         {0x10000u | ID_COUNT_600, 0x50000u | ID_TAILS_SHORT, 0u, 14u, 45u, 1000u, 1002u, 0xFFFFFFFFu}) {
        // The list is unsigned so that it can hold 0xFFFFFFFF, which becomes -1 here.
        const int32_t id = static_cast<int32_t>(value);
        const OptionEffect e = applyOptionCommand(id);
        EXPECT_EQ(e.rebuild, Rebuild::none) << id;
        EXPECT_EQ(e.markFirst, 0) << id;
    }
    EXPECT_EQ(std::memcmp(&before, &settings(), sizeof before), 0);
}

TEST_F(OptionsTest, ZoomingOutAndBackLosesOnlyTheRemainder) {
    // "Desktop" takes its size from the screen stored in the layout, so the new screen has to be
    // placed before the click.
    placeImage(appState.layout, appState.settings, 1366, 768);
    click(ID_WINDOW_DESKTOP);
    EXPECT_EQ(settings().imageWidth, 1366u);
    click(ID_ZOOM_4X);
    // 1366 >> 2 is 341 with 2 left over, and zooming back gives 341 * 4 = 1364. The height, 768,
    // divides evenly and comes back whole.
    EXPECT_EQ(settings().imageWidth, 341u);
    EXPECT_EQ(settings().imageHeight, 192u);
    click(ID_ZOOM_1X);
    EXPECT_EQ(settings().imageWidth, 1364u);
    EXPECT_EQ(settings().imageHeight, 768u);

    // The sides of these windows are all multiples of 4, so the way to 4x and back through 2x must
    // lose nothing: 400 x 300 becomes 100 x 75, then 200 x 150, then 400 x 300.
    for (int32_t window : {ID_WINDOW_400, ID_WINDOW_640, ID_WINDOW_800}) {
        resetState();
        rebuild();
        click(window);
        const uint32_t w = settings().imageWidth, h = settings().imageHeight;
        click(ID_ZOOM_4X);
        EXPECT_EQ(settings().imageWidth, w / 4);
        click(ID_ZOOM_2X);
        click(ID_ZOOM_1X);
        EXPECT_EQ(settings().imageWidth, w) << window;
        EXPECT_EQ(settings().imageHeight, h) << window;
    }
}

TEST_F(OptionsTest, WindowSizesAreStoredDividedByTheZoom) {
    click(ID_ZOOM_4X);
    click(ID_WINDOW_640);
    EXPECT_EQ(settings().imageWidth, 160u);
    EXPECT_EQ(settings().imageHeight, 120u);
    EXPECT_EQ(settings().pixelCount, 160u * 120);
    // The layout is in screen pixels: 160 stored pixels at 4x cover 640, which leaves (1024 - 640)
    // / 2 = 192 on the left and puts the right edge at 832.
    EXPECT_EQ(appState.layout.imageLeft, 192);
    EXPECT_EQ(appState.layout.imageRight, 832);
}

// A screen smaller than the zoom factor: "desktop" and the zoom, in either
// order, keep at least a 1x1 image, and every start pattern and frame works
// on it (a 0-sized image made "random" divide by zero).
TEST_F(OptionsTest, AScreenSmallerThanTheZoomStillGivesAnImage) {
    for (int32_t screenW = 1; screenW <= 3; ++screenW) {
        for (int32_t screenH = 1; screenH <= 3; ++screenH) {
            for (uint32_t zoom : {111u, 112u, 113u}) {
                for (uint32_t start : {31u, 32u, 33u, 34u}) {
                    for (bool desktopFirst : {true, false}) {
                        resetState();
                        placeImage(appState.layout, appState.settings, screenW, screenH);
                        rebuild();
                        click(start);
                        // The two orders take different paths to the same size: either the screen
                        // size is taken whole and then shrunk, or the zoom is already set and the
                        // screen size is divided by it.
                        click(desktopFirst ? 44 : zoom);
                        click(desktopFirst ? zoom : 44);
                        // The zoom ids run in order from 111, so the distance from it is the
                        // shift: 0, 1 or 2.
                        const uint32_t shift = zoom - 111;
                        const std::string where = std::to_string(screenW) + "x" + std::to_string(screenH) + " zoom " +
                                                  std::to_string(zoom) + " start " + std::to_string(start) +
                                                  (desktopFirst ? " desktop first" : " zoom first");
                        // With a width of 3 at 4x, 3 >> 2 is 0 and the lower bound makes it 1.
                        EXPECT_EQ(settings().imageWidth, std::max(1u, uint32_t(screenW) >> shift)) << where;
                        EXPECT_EQ(settings().imageHeight, std::max(1u, uint32_t(screenH) >> shift)) << where;
                        for (uint32_t next : {31u, 32u, 33u, 34u}) {
                            click(next);
                            for (int f = 0; f < 3; ++f) computeFrame();
                            // The argument is true where a frame has just been computed, and false
                            // where the settings or the layout changed and no frame has followed
                            // yet.
                            ASSERT_EQ(invariantFault(true), "") << where << " then start " << next;
                        }
                        click(111); // back to 1x: the 1-pixel sides grow by the zoom
                        ASSERT_EQ(invariantFault(false), "") << where;
                        computeFrame();
                        ASSERT_EQ(invariantFault(true), "") << where << " back at 1x";
                    }
                }
            }
        }
    }
}

// The screen changing under a running picture, from 1024x768: a "desktop"
// picture is rebuilt at the new size only when its image size changes, any
// other keeps its particles and is centred anew; the same size changes nothing.
TEST_F(OptionsTest, ANewScreenSizeRecentresThePictureAndResizesADesktopOne) {
    struct Case {
        const char *name;
        std::vector<int32_t> clicks;
        int32_t width, height;
        // Two separate answers: changed is what followScreenSize returns, rebuilt whether the
        // block had to be replaced. At 1026 x 771 and 4x the image stays 256 x 192, so the layout
        // moves while the block stays.
        bool changed, rebuilt;
        uint32_t imageWidth, imageHeight;
        int32_t left, top;
    } cases[] = {
        {"400x300 on a larger screen", {}, 2560, 1600, true, false, 400, 300, 1080, 650},
        {"400x300 on a smaller one", {}, 320, 200, true, false, 400, 300, -40, -50},
        {"the same size", {}, 1024, 768, false, false, 400, 300, 312, 234},
        {"desktop at 1x", {ID_WINDOW_DESKTOP}, 800, 600, true, true, 800, 600, 0, 0},
        {"desktop at 4x", {ID_WINDOW_DESKTOP, ID_ZOOM_4X}, 2560, 1600, true, true, 640, 400, 0, 0},
        {"desktop at 4x, the image as it was", {ID_WINDOW_DESKTOP, ID_ZOOM_4X}, 1026, 771, true, false, 256, 192, 1, 1},
        {"desktop on a screen smaller than the zoom", {ID_WINDOW_DESKTOP, ID_ZOOM_4X}, 3, 3, true, true, 1, 1, -1, -1},
    };
    for (const Case &c : cases) {
        resetState();
        for (int32_t id : c.clicks) {
            const OptionEffect e = click(id);
            runRebuild(e.rebuild, 1024, 768);
        }
        // Moves the particles off their starting places, so that a restart would show in the
        // comparison below.
        for (int f = 0; f < 5; ++f) computeFrame();
        const DibHeader *block = appState.header;
        // A copy of the bytes, since followScreenSize may release the block that holds the
        // particles.
        const std::vector<uint8_t> particles(reinterpret_cast<const uint8_t *>(appState.particles),
                                             reinterpret_cast<const uint8_t *>(appState.particles) +
                                                 settings().particleCount * sizeof *appState.particles);
        EXPECT_EQ(followScreenSize(c.width, c.height), c.changed) << c.name;
        EXPECT_EQ(settings().imageWidth, c.imageWidth) << c.name;
        EXPECT_EQ(settings().imageHeight, c.imageHeight) << c.name;
        EXPECT_EQ(appState.layout.imageLeft, c.left) << c.name;
        EXPECT_EQ(appState.layout.imageTop, c.top) << c.name;
        EXPECT_EQ(appState.layout.screenWidth, c.width) << c.name;
        ASSERT_EQ(invariantFault(false), "") << c.name;
        // Nothing is claimed about the address after a rebuild, because the allocator may hand out
        // the same one again.
        if (!c.rebuilt) {
            EXPECT_EQ(appState.header, block) << c.name;
            EXPECT_EQ(std::memcmp(particles.data(), appState.particles, particles.size()), 0) << c.name;
        }
        computeFrame();
        ASSERT_EQ(invariantFault(true), "") << c.name;
    }
}

TEST_F(OptionsTest, NowStartsABurstOf49FramesEvenDuringOne) {
    for (int f = 0; f < 10; ++f) computeFrame();
    click(ID_REPULSION_NOW);
    // The counter is set to the period itself and each frame adds one before it is read, so the
    // burst shows 2001 to 2049, 49 frames, and wraps to 0 at 2050.
    EXPECT_EQ(settings().cycleCounter, 2000u);
    int repulsion = 0;
    for (int f = 0; f < 80; ++f) {
        computeFrame();
        if (settings().cycleCounter >= settings().repulsionPeriod) ++repulsion;
        if (f == 20) click(ID_REPULSION_NOW); // again, in the middle of the burst
    }
    // Frames 0 to 20 give 21, then the second click puts the counter back to 2000 and a full 49
    // follow. The last ten frames are past the wrap and count nothing.
    EXPECT_EQ(repulsion, 21 + 49);
}

TEST_F(OptionsTest, AnotherRepulsionPeriodStartsANewCycle) {
    for (int f = 0; f < 30; ++f) computeFrame();
    click(ID_REPULSION_2000); // the selected one: the cycle goes on
    EXPECT_EQ(settings().cycleCounter, 30u);
    click(ID_REPULSION_10000);
    EXPECT_EQ(settings().cycleCounter, 0u);
    EXPECT_EQ(settings().repulsionPeriod, 10000u);
}

TEST_F(OptionsTest, ANewStartPatternKeepsThePictureACountChangeClearsIt) {
    for (int f = 0; f < 30; ++f) computeFrame();
    std::vector<uint8_t> picture(appState.image, appState.image + settings().pixelCount);
    click(ID_START_RANDOM);
    // Only the particles restart; the old picture stays in the image and is left to fade.
    EXPECT_EQ(std::memcmp(picture.data(), appState.image, picture.size()), 0);
    EXPECT_NE(appState.particles[0].row, 150u * PX);

    const ScreenLayout layout = appState.layout;
    click(ID_COUNT_600);
    EXPECT_EQ(settings().particleCount, 600u);
    // 120000 is 400 x 300: the new block starts with every pixel black.
    EXPECT_EQ(std::count(appState.image, appState.image + settings().pixelCount, 0), 120000);
    EXPECT_EQ(std::memcmp(&layout, &appState.layout, sizeof layout), 0);
}

TEST_F(OptionsTest, ResetRestoresEveryDefault) {
    // Every group away from its default: its last button, or its first where
    // the last is the default.
    for (const OptionGroup &g : OPTION_GROUPS) {
        const int32_t last = g.buttons[g.buttonCount - 1].id;
        click(last == DEFAULT_SETTINGS.*g.choice ? g.buttons[0].id : last);
    }
    // Checks the setup: a group still at its default would let the reset pass without having done
    // anything.
    for (const OptionGroup &g : OPTION_GROUPS) ASSERT_NE(settings().*g.choice, DEFAULT_SETTINGS.*g.choice) << g.caption;
    for (int f = 0; f < 5; ++f) computeFrame();
    const OptionEffect e = click(ID_RESET);
    EXPECT_TRUE(e.markAll);
    EXPECT_EQ(e.rebuild, Rebuild::fullRebuild);
    Settings want = DEFAULT_SETTINGS;
    // pixelCount follows the image size, so it is filled in for 400 x 300. All other fields must
    // equal the defaults, cycleCounter included, although five frames have advanced it.
    want.pixelCount = 120000;
    EXPECT_EQ(std::memcmp(&want, &settings(), sizeof want), 0);
    EXPECT_EQ(appState.layout.imageLeft, 312);
    // Back to an explosion from the centre on a black picture.
    EXPECT_EQ(appState.particles[0].row, 150u * PX);
    EXPECT_EQ(std::count(appState.image, appState.image + 120000, 0), 120000);
}

TEST_F(OptionsTest, LayoutCentresEvenAPictureLargerThanTheScreen) {
    struct Case {
        int32_t screenW, screenH;
        // The image size as stored, already divided by the zoom: 160 x 120 with shift 2 covers 640
        // x 480 on the screen.
        uint32_t w, h, shift;
        ScreenLayout want; // screenHeight, screenWidth, top, bottom, left, right
    };
    // Halves round towards minus infinity: (641 - 800) / 2 is -79.5 and must give -80. Plain C++
    // integer division would cut it to -79.
    const Case cases[] = {
        {1024, 768, 400, 300, 0, {768, 1024, 234, 534, 312, 712}},
        {1023, 767, 400, 300, 0, {767, 1023, 233, 533, 311, 711}}, // an odd difference rounds down
        {1024, 768, 160, 120, 2, {768, 1024, 144, 624, 192, 832}},
        // Larger than the screen: negative offsets, the middle on screen.
        {640, 480, 800, 600, 0, {480, 640, -60, 540, -80, 720}},
        {641, 479, 800, 600, 0, {479, 641, -61, 539, -80, 720}},
        {639, 479, 800, 600, 0, {479, 639, -61, 539, -81, 719}}, // an odd overflow rounds down too
        {1366, 768, 341, 192, 2, {768, 1366, 0, 768, 1, 1365}},
    };
    for (const Case &c : cases) {
        Settings s = DEFAULT_SETTINGS;
        s.imageWidth = c.w;
        s.imageHeight = c.h;
        s.zoomShift = c.shift;
        ScreenLayout got{};
        placeImage(got, s, c.screenW, c.screenH);
        EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0)
            << c.screenW << "x" << c.screenH << ": " << got.imageLeft << "," << got.imageTop << " " << got.imageRight
            << "," << got.imageBottom;
    }
}

TEST_F(OptionsTest, TheTableMatchesTheDialogsButtons) {
    int radios = 0;
    for (const OptionGroup &g : OPTION_GROUPS) {
        EXPECT_EQ(g.buttons[0].id, g.firstId);
        EXPECT_EQ(g.buttons[g.buttonCount - 1].id, g.lastId);
        // Ids within a group have no gaps, so marking the range from first to last reaches every
        // button of the group and no others.
        EXPECT_EQ(g.lastId - g.firstId + 1, g.buttonCount) << g.caption;
        radios += g.buttonCount;
    }
    EXPECT_EQ(radios, 39);
    EXPECT_TRUE(isDialogButton(ID_REPULSION_NOW));
    EXPECT_TRUE(isDialogButton(ID_RESET));
    EXPECT_FALSE(isDialogButton(14));
    // Each group's default is one of its own buttons, and what the button
    // stands for is what the defaults hold: the value the group writes, or
    // for the window and the zoom (options.cpp) the size and the shift.
    const Settings &d = DEFAULT_SETTINGS;
    for (const OptionGroup &g : OPTION_GROUPS) {
        const OptionGroup *in = nullptr;
        const OptionButton *b = findOptionButton(d.*g.choice, &in);
        ASSERT_NE(b, nullptr) << g.caption;
        // The search must lead back to the same group, which fails if two groups share the id of a
        // default button.
        EXPECT_EQ(in, &g) << g.caption;
        if (g.value) {
            EXPECT_EQ(b->value, d.*g.value) << g.caption;
        }
    }
    EXPECT_EQ(findOptionButton(d.windowChoice)->value, d.imageWidth);
    EXPECT_EQ(findOptionButton(d.windowChoice)->value2, d.imageHeight);
    EXPECT_EQ(findOptionButton(d.zoomChoice)->value, d.zoomShift);
}

} // namespace
