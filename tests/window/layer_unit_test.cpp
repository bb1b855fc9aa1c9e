// What the layer decides without a server: which part of a window its region
// leaves visible, which monitor is the screen, and how an 8-bit DIB becomes
// 32-bit pixels. (Where the picture goes is the core's, tested there.)
#include <gtest/gtest.h>

#include <string>

#include "platform/x11/internal.h"

namespace {

// ---- Regions ----

struct ShapeCase {
    const char *name;
    // Window coordinates, right and bottom edges exclusive, possibly reaching outside the window.
    // An empty list is a region that shows nothing, which is not the same as having no region at
    // all.
    std::vector<RECT> region;
    int width, height;
    // The part the X window must cover, in the window's coordinates.
    RECT bounds;
    // The visible rectangles counted from the corner of bounds, not from the window's corner.
    std::vector<RECT> rects;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShapeCase; without it a failing case would be listed as raw bytes.
void PrintTo(const ShapeCase &c, std::ostream *os) { *os << c.name; }

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

bool sameRect(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string show(const RECT &r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Each region is cut to the window first, then moved so that the corner of its bounds becomes the
// origin. A region with nothing left to show still counts as shaped: it gets a 1 x 1 window, since
// X allows no window of zero size, and an empty rectangle list.
TEST_P(ShapeTest, XWindowCoversTheVisiblePartOnly) {
    const ShapeCase &c = GetParam();
    w32x::RegionRecord region{c.region};
    const w32x::ShapePlan plan = w32x::planShape(&region, c.width, c.height);
    EXPECT_TRUE(plan.shaped);
    EXPECT_TRUE(sameRect(plan.bounds, c.bounds)) << show(plan.bounds);
    // Fatal on a mismatch, because the loop below indexes both lists by the expected count.
    ASSERT_EQ(plan.rects.size(), c.rects.size());
    for (size_t i = 0; i < c.rects.size(); ++i) EXPECT_TRUE(sameRect(plan.rects[i], c.rects[i])) << show(plan.rects[i]);
}

// In cutAtTheRightEdge the region's 900 to 1100 stops at the window's 1024, so the X window is
// 1024 - 900 = 124 wide. In twoRectangles the bounds enclose both, (10,5)-(40,20), and subtracting
// that corner turns (10,10)-(20,20) into (0,5)-(10,15). The names become part of the test names,
// so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Regions, ShapeTest,
    ::testing::Values(
        ShapeCase{"centred", {{312, 234, 712, 534}}, 1024, 768, {312, 234, 712, 534}, {{0, 0, 400, 300}}},
        ShapeCase{"largerThanTheWindow", {{-80, -60, 720, 540}}, 640, 480, {0, 0, 640, 480}, {{0, 0, 640, 480}}},
        ShapeCase{"cutAtTheRightEdge", {{900, 100, 1100, 200}}, 1024, 768, {900, 100, 1024, 200}, {{0, 0, 124, 100}}},
        ShapeCase{"outsideTheWindow", {{1100, 100, 1200, 200}}, 1024, 768, {0, 0, 1, 1}, {}},
        ShapeCase{"empty", {}, 1024, 768, {0, 0, 1, 1}, {}},
        ShapeCase{"twoRectangles",
                  {{10, 10, 20, 20}, {30, 5, 40, 15}},
                  100,
                  100,
                  {10, 5, 40, 20},
                  {{0, 5, 10, 15}, {20, 0, 30, 10}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Region, NoneShowsTheWholeWindowUnshaped) {
    // A null record means no region was set; the bounds are then the full window and shaped is
    // false, unlike an empty region.
    const w32x::ShapePlan plan = w32x::planShape(nullptr, 1024, 768);
    EXPECT_FALSE(plan.shaped);
    EXPECT_TRUE(sameRect(plan.bounds, {0, 0, 1024, 768}));
}

TEST(Region, CreateRectRgnTakesCornersInEitherOrderAndDeleteObjectFreesIt) {
    // The bottom-right corner comes first here; the record must hold the ordered rectangle.
    const HRGN region = CreateRectRgn(712, 534, 312, 234);
    const w32x::RegionRecord *record = w32x::findRegion(region);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->rects.size(), 1u);
    EXPECT_TRUE(sameRect(record->rects[0], {312, 234, 712, 534}));
    // Equal left and right enclose no area, so the handle is valid but its record holds no
    // rectangle.
    EXPECT_TRUE(w32x::findRegion(CreateRectRgn(5, 5, 5, 9))->rects.empty());
    EXPECT_TRUE(DeleteObject(region));
    EXPECT_EQ(w32x::findRegion(region), nullptr);
    // The first delete removed the record, so the same handle is now unknown and a second delete
    // reports failure.
    EXPECT_FALSE(DeleteObject(region));
}

// ---- Monitors ----

// Which monitor is the Win32 screen, on a 1600x900 root.
TEST(Monitors, PrimaryElseTheOneAtTheCornerElseTheLargestNeverOneOffTheScreen) {
    // Position and size as RandR reports them, whereas the expected RECT holds edges: 640 x 480 at
    // (800,100) becomes (800,100)-(1440,580).
    struct Monitor {
        int x, y, width, height;
        bool primary;
    };
    struct Case {
        const char *name;
        std::vector<Monitor> monitors;
        RECT expected;
    } cases[] = {
        {"none: the screen", {}, {0, 0, 1600, 900}},
        {"the primary one", {{0, 0, 800, 600, false}, {800, 100, 640, 480, true}}, {800, 100, 1440, 580}},
        {"no primary: the one at the corner", {{800, 100, 640, 480, false}, {0, 0, 800, 600, false}}, {0, 0, 800, 600}},
        {"no primary, none at the corner: the largest",
         {{800, 300, 640, 480, false}, {100, 100, 700, 700, false}}, {100, 100, 800, 800}},
        {"a primary one off the screen is passed over",
         {{5000, 5000, 1, 1, true}, {0, 0, 1600, 900, false}}, {0, 0, 1600, 900}},
        {"one off the screen is never chosen", {{5000, 5000, 1, 1, false}, {900, 0, 700, 900, false}},
         {900, 0, 1600, 900}},
        {"only off the screen: the screen", {{-900, 0, 800, 600, false}, {1600, 0, 800, 600, true}},
         {0, 0, 1600, 900}},
        {"partly on the screen counts", {{-400, -300, 800, 600, false}}, {-400, -300, 400, 300}},
        {"empty ones count for nothing", {{0, 0, 0, 0, true}, {10, 10, 20, 20, false}}, {10, 10, 30, 30}},
    };
    // Size is area: 700 x 700 (490000) beats 640 x 480 (307200). A monitor starting at x = 1600 is
    // already off the 1600-wide root, as edges are exclusive. One that overlaps the root partly is
    // returned whole, with its negative corner, not cut to the root.
    for (const Case &c : cases) {
        std::vector<XRRMonitorInfo> monitors;
        for (const Monitor &m : c.monitors)
            monitors.push_back({0, m.primary, False, 0, m.x, m.y, m.width, m.height, 0, 0, nullptr});
        // The first case passes a count of 0, where data() may be null, and expects the whole root
        // back.
        const RECT r = w32x::choosePrimaryMonitor(monitors.data(), static_cast<int>(monitors.size()), 1600, 900);
        EXPECT_TRUE(sameRect(r, c.expected)) << c.name << ": " << show(r);
    }
}

// A lent window's pace: the refresh rate of a mode, from its timings.
TEST(Monitors, RefreshRateOfAModeIsItsFramesASecond) {
    struct Case {
        const char *what;
        // In pixels a second. The rate is the clock divided by hTotal * vTotal, rounded: 148500000
        // / (2200 * 1125) = 60, and 586550000 / (2720 * 1498) = 143.95 gives 144.
        unsigned long dotClock;
        unsigned int hTotal, vTotal;
        // Interlace doubles the result, as each frame is sent as two fields: 74250000 / 2475000 =
        // 30 frames, 60 fields. Double scan halves it, as each line is sent twice: 12588000 /
        // 104800 is about 120, so 60.
        XRRModeFlags flags;
        // 0 stands for unknown; a zero total must lead here and not to a division by zero.
        uint32_t rate;
    } cases[] = {
        {"1920x1080 at 60", 148500000, 2200, 1125, 0, 60},
        {"1024x768 at 75", 78750000, 1312, 800, 0, 75},
        {"2560x1440 at 143.9, rounded", 586550000, 2720, 1498, 0, 144},
        {"1920x1080 interlaced: 60 fields", 74250000, 2200, 1125, RR_Interlace, 60},
        {"320x240 double scan", 12588000, 400, 262, RR_DoubleScan, 60},
        {"no timings (Xvfb)", 0, 0, 0, 0, 0},
        {"a clock but no totals", 148500000, 0, 1125, 0, 0},
    };
    for (const Case &c : cases) {
        XRRModeInfo mode{};
        mode.dotClock = c.dotClock;
        mode.hTotal = c.hTotal;
        mode.vTotal = c.vTotal;
        mode.modeFlags = c.flags;
        EXPECT_EQ(w32x::refreshRate(mode), c.rate) << c.what;
    }
}

// ---- The DIB conversion ----

constexpr uint32_t UNTOUCHED = 0xDEADBEEF;
// As a palette index this is 238, so no case may have a pixel whose own index reaches it. The
// highest now is 16 * 4 + 36 = 100, in the 37 x 5 cases.
constexpr uint8_t PADDING = 0xEE; // fills the pad bytes; its colour must never show

// An 8-bit DIB whose pixel (column c, memory row r) holds index 16 * r + c,
// padded as DIBs are or with rows `pitch` bytes apart, and a palette that
// maps index i to 0x1000000 + i.
struct Dib {
    int width, height; // height > 0 bottom-up
    std::vector<uint8_t> bits;
    uint32_t colours[256];

    // A pitch of 0 asks rowPitch for the usual DIB row, rounded up to 4 bytes. The sign of h only
    // tells the row order, so sizes use its absolute value.
    Dib(int w, int h, int pitch = 0) : width(w), height(h) {
        const int stride = w32x::rowPitch(w, pitch);
        // Filled with padding first; the loop then overwrites the w pixels of each row, leaving
        // the marker only in the bytes between w and stride.
        bits.assign(static_cast<size_t>(stride) * std::abs(h), PADDING);
        for (int r = 0; r < std::abs(h); ++r)
            for (int c = 0; c < w; ++c) bits[static_cast<size_t>(r) * stride + c] = static_cast<uint8_t>(16 * r + c);
        for (int i = 0; i < 256; ++i) colours[i] = 0x1000000u + i;
    }
};

struct Target {
    int width, height;
    std::vector<uint32_t> pixels;
    Target(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, UNTOUCHED) {}
    // Rows lie without gaps, so the width serves as the row step too. The view points into the
    // vector and is good only while this Target lives.
    w32x::Pixels32 view() { return {pixels.data(), width, height, width}; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

TEST(StretchDib, PaddedBottomUpRowsDoubledByHand) {
    // 3 x 2, rows padded to 4 bytes; memory row 0 is the bottom row on screen.
    Dib dib(3, 2);
    Target t(6, 4);
    RECT touched{};
    // The result counts source rows, 2, not the 4 rows drawn.
    EXPECT_EQ(w32x::stretchDib8(dib.bits.data(), 3, 2, dib.colours, 0, 0, 3, 2, 0, 0, 6, 4, t.view(), &touched), 2);
    // Indices 16 * row + column, as the screen shows them.
    const uint32_t expected[4][6] = {
        {0x10, 0x10, 0x11, 0x11, 0x12, 0x12},
        {0x10, 0x10, 0x11, 0x11, 0x12, 0x12},
        {0x00, 0x00, 0x01, 0x01, 0x02, 0x02},
        {0x00, 0x00, 0x01, 0x01, 0x02, 0x02},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(t.at(x, y), 0x1000000u + expected[y][x]) << x << "," << y;
    // The touched rectangle is in target pixels, here the whole 6 x 4 destination.
    EXPECT_TRUE(sameRect(touched, {0, 0, 6, 4}));
}

struct StretchCase {
    const char *name;
    // A negative height means the first memory row is the top one.
    int dibWidth, dibHeight;
    // For a bottom-up DIB ySrc counts from the bottom row, for a top-down one from the top, so in
    // both it is a memory row.
    int xSrc, ySrc, srcWidth, srcHeight;
    // May start at negative coordinates or run past the target; the scale still follows the full
    // size, not the part left after cutting.
    int xDest, yDest, destWidth, destHeight;
    int targetWidth, targetHeight;
};
void PrintTo(const StretchCase &c, std::ostream *os) { *os << c.name; }

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

// Every target pixel is either untouched (outside the destination or the
// DIB) or the colour of the nearest source pixel, counted from the source
// rectangle's top-left corner on screen.
TEST_P(StretchTest, EachPixelTakesItsSourcePixel) {
    const StretchCase &c = GetParam();
    // DIB rows, rows as they lie (HintRowPitch), and rows further apart.
    for (int pitch : {0, c.dibWidth, c.dibWidth + 5}) {
    SCOPED_TRACE("pitch " + std::to_string(pitch));
    // For a width of 5 the three pitches give rows 8, 5 and 10 bytes apart; the pixels drawn must
    // not differ.
    Dib dib(c.dibWidth, c.dibHeight, pitch);
    for (bool stream : {false, true}) { // through the cache and around it: the same bytes
    SCOPED_TRACE(stream ? "streamed" : "cached");
    // A new target for each pass, so pixels from the cached pass cannot stand in for ones the
    // streamed pass failed to write.
    Target t(c.targetWidth, c.targetHeight);
    RECT touched{};
    w32x::stretchDib8(dib.bits.data(), c.dibWidth, c.dibHeight, dib.colours, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight,
                      c.xDest, c.yDest, c.destWidth, c.destHeight, t.view(), &touched, stream, pitch);
    const int rows = std::abs(c.dibHeight);
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            uint32_t expected = UNTOUCHED;
            const int dx = x - c.xDest, dy = y - c.yDest;
            // Checked before the divisions below, which round toward zero and would map a slightly
            // negative dx to column 0.
            if (dx >= 0 && dy >= 0 && dx < c.destWidth && dy < c.destHeight) {
                // Rounds down: 3 columns over 7 pixels give 0,0,0,1,1,2,2. With xDest = -3 at 2x,
                // target pixel 0 has dx = 3 and so shows column 1.
                const int column = c.xSrc + dx * c.srcWidth / c.destWidth;
                const int down = dy * c.srcHeight / c.destHeight; // rows below the source's top
                // Screen rows run down while bottom-up memory rows run up. In sourcePart (ySrc 1,
                // srcHeight 4, 8 rows drawn) dy = 0 reads row 4 and dy = 7 reads row 1.
                const int row = c.dibHeight > 0 ? c.ySrc + c.srcHeight - 1 - down : c.ySrc + down;
                // A source rectangle may reach past the DIB. In sourceBeyondTheDib columns 4 and 5
                // and rows 4 and 5 do not exist, so only the lower left 2 x 2 pixels are drawn.
                if (column >= 0 && column < c.dibWidth && row >= 0 && row < rows)
                    expected = 0x1000000u + static_cast<uint32_t>(16 * row + column);
            }
            ASSERT_EQ(t.at(x, y), expected) << "at " << x << "," << y;
        }
    }
    for (uint32_t p : t.pixels) ASSERT_NE(p, 0x1000000u + PADDING) << "a pad byte was drawn";
    }
    }
}

// The wide cases cut source pixels in part: width37at2xCut begins at the second half of column 1
// and, at dx = 72, ends on the first half of column 36.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchTest,
    ::testing::Values(StretchCase{"width1", 1, 3, 0, 0, 1, 3, 0, 0, 1, 3, 4, 4},
                      StretchCase{"width5at1x", 5, 4, 0, 0, 5, 4, 1, 1, 5, 4, 8, 8},
                      StretchCase{"width6at2x", 6, 3, 0, 0, 6, 3, 0, 0, 12, 6, 12, 6},
                      StretchCase{"width7at4x", 7, 2, 0, 0, 7, 2, 2, 0, 28, 8, 32, 8},
                      StretchCase{"width8at4x", 8, 2, 0, 0, 8, 2, 0, 0, 32, 8, 32, 8},
                      StretchCase{"oneRowOfWidth5", 5, 1, 0, 0, 5, 1, 0, 3, 20, 4, 20, 8},
                      StretchCase{"topDown", 5, -4, 0, 0, 5, 4, 0, 0, 10, 8, 10, 8},
                      StretchCase{"sourcePart", 7, 6, 2, 1, 3, 4, 0, 0, 6, 8, 8, 8},
                      StretchCase{"nonIntegerScale", 3, 3, 0, 0, 3, 3, 0, 0, 7, 5, 7, 5},
                      StretchCase{"cutLeftAndTop", 5, 4, 0, 0, 5, 4, -3, -5, 10, 8, 8, 8},
                      StretchCase{"cutRightAndBottom", 5, 4, 0, 0, 5, 4, 4, 5, 10, 8, 8, 8},
                      StretchCase{"sourceBeyondTheDib", 4, 4, 2, 2, 4, 4, 0, 0, 4, 4, 4, 4},
                      StretchCase{"entirelyOutside", 4, 4, 0, 0, 4, 4, 20, 20, 4, 4, 8, 8},
                      // Integer zooms over wider rows: whole rounds of four
                      // source pixels, partly cut first and last pixels.
                      StretchCase{"width37at1x", 37, 5, 0, 0, 37, 5, 3, 2, 37, 5, 44, 9},
                      StretchCase{"width37at2xCut", 37, 5, 0, 0, 37, 5, -3, -1, 74, 10, 70, 8},
                      StretchCase{"width23at4xCutBothSides", 23, 3, 0, 0, 23, 3, -5, -6, 92, 12, 81, 5},
                      StretchCase{"sourcePartAt4x", 19, 6, 3, 2, 13, 3, 1, 0, 52, 12, 56, 12}),
    [](const auto &info) { return std::string(info.param.name); });

// Null bits, a zero source width and a negative (mirrored) destination height each return 0 rows
// and must leave the target as it was.
TEST(StretchDib, RefusesWhatItCannotDraw) {
    Dib dib(4, 4);
    Target t(4, 4);
    EXPECT_EQ(w32x::stretchDib8(nullptr, 4, 4, dib.colours, 0, 0, 4, 4, 0, 0, 4, 4, t.view(), nullptr), 0);
    EXPECT_EQ(w32x::stretchDib8(dib.bits.data(), 4, 4, dib.colours, 0, 0, 0, 4, 0, 0, 4, 4, t.view(), nullptr), 0);
    EXPECT_EQ(w32x::stretchDib8(dib.bits.data(), 4, 4, dib.colours, 0, 0, 4, 4, 0, 0, 4, -4, t.view(), nullptr), 0);
    for (uint32_t p : t.pixels) EXPECT_EQ(p, UNTOUCHED);
}

} // namespace
