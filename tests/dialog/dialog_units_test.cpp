// The dialog arithmetic of the layer, without a server: base units from a
// font, dialog units to pixels, the Options template placed in pixels,
// centring, and the frame the layer draws when no window manager runs.
#include <gtest/gtest.h>

#include "platform/x11/internal.h"
#include "win32rc.h"

namespace {

using w32x::BaseUnits;

// The width handed in is the sum over all 52 letters, so the divisor is 52 and the rounding edge
// lies at a multiple of 26: 338 / 52 is exactly 6.5. The height has no arithmetic at all and must
// come back as given.
TEST(BaseUnits, AverageOfTheFiftyTwoLettersRoundedAndTheFontHeight) {
    struct Case {
        int widthOfLetters, height;
        BaseUnits expected;
    };
    const Case cases[] = {
        {312, 13, {6, 13}}, // exactly 6
        {337, 13, {6, 13}}, // 6.48
        {338, 13, {7, 13}}, // 6.5 rounds up
        {343, 13, {7, 13}}, // DejaVu Sans at 8 points, 96 dpi
        {390, 16, {8, 16}}, // 7.5
        {25, 5, {0, 5}},    // under half a pixel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.widthOfLetters);
        const BaseUnits b = w32x::baseUnitsOf(c.widthOfLetters, c.height);
        EXPECT_EQ(b.x, c.expected.x);
        EXPECT_EQ(b.y, c.expected.y);
    }
}

// The horizontal unit at other resolutions: the one rounded at 96 dpi in
// proportion, never rounded anew from the larger font.
TEST(BaseUnits, AverageWidthInProportionToTheResolution) {
    // Each row is the width at 96 dpi times dpi / 96, rounded to nearest with halves going up: 7 *
    // 144 / 96 = 10.5 gives 11, while 7 * 72 / 96 = 5.25 gives 5. The 96 dpi row must return its
    // input unchanged.
    const int cases[][3] = {
        // at 96 dpi, dpi, pixels
        {7, 96, 7},   {7, 120, 9}, // 8.75
        {7, 144, 11},              // 10.5 rounds up
        {7, 192, 14}, {6, 120, 8}, // 7.5
        {7, 72, 5},                // 5.25
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " at " << c[1] << " dpi");
        EXPECT_EQ(w32x::averageWidthAtDpi(c[0], c[1]), c[2]);
    }
}

TEST(DialogUnits, QuarterAndEighthOfTheBaseUnitsRoundedHalfAwayFromZero) {
    struct Case {
        int units, base, divisor, pixels;
    };
    // The negative rows tell rounding away from zero from adding a half and flooring: -12 * 13 / 8
    // = -19.5 must give -20, where flooring -19.5 + 0.5 would give -19.
    const Case cases[] = {
        {130, 7, 4, 228}, // 227.5
        {5, 7, 4, 9},     // 8.75
        {4, 7, 4, 7},     // exact
        {370, 13, 8, 601}, // 601.25
        {10, 13, 8, 16},  // 16.25
        {12, 13, 8, 20},  // 19.5
        {0, 13, 8, 0},
        {-12, 13, 8, -20}, // -19.5: away from zero
        {-5, 7, 4, -9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " * " << c.base << " / " << c.divisor);
        EXPECT_EQ(w32x::mulDiv(c.units, c.base, c.divisor), c.pixels);
    }
    // The same 130 units on both axes show that the divisors differ: 130 * 7 / 4 = 227.5 gives 228
    // across, 130 * 13 / 8 = 211.25 gives 211 down.
    EXPECT_EQ(w32x::dialogXToPixels(130, {7, 13}), 228);
    EXPECT_EQ(w32x::dialogYToPixels(130, {7, 13}), 211);
    // A zero divisor yields -1 instead of a division trap, as the Windows MulDiv does.
    EXPECT_EQ(w32x::mulDiv(1, 1, 0), -1);
}

// The Options template as the layer places it, for the base units of our
// font and of the font the template was made for.
class OptionsPlacement : public testing::TestWithParam<BaseUnits> {
protected:
    const rc::DialogTemplate *t = rc::findDialogTemplate("Options");
    w32x::DialogPlacement placed;

    // Runs before each parameterised test. A fatal failure here keeps the test body from running,
    // so the bodies use t without checking it again.
    void SetUp() override {
        ASSERT_NE(t, nullptr);
        std::vector<RECT> units;
        // The template stores position and size, but a RECT holds edges, hence the sums. These are
        // still dialog units; placeDialog turns them into pixels.
        for (const rc::DialogControl &c : t->controls) units.push_back({c.x, c.y, c.x + c.cx, c.y + c.cy});
        placed = w32x::placeDialog(t->cx, t->cy, units, GetParam());
        // The tests pair template control i with placed rectangle i, so both lists must have the
        // same length and order.
        ASSERT_EQ(placed.controls.size(), t->controls.size());
    }

    // Shared edges count as inside: right and bottom are exclusive, so a rectangle ending exactly
    // at the outer edge still fits.
    static bool within(const RECT &inner, const RECT &outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    }
};

TEST_P(OptionsPlacement, ButtonsInsideTheirBoxesColumnsApartAllInsideTheDialog) {
    const RECT client = {0, 0, placed.clientWidth, placed.clientHeight};
    // The group box that the controls now being walked belong to. The template has no parent
    // links, so membership follows from order: a box claims the controls listed after it until the
    // next box or a control outside every box.
    const RECT *box = nullptr;
    for (size_t i = 0; i < t->controls.size(); ++i) {
        const rc::DialogControl &c = t->controls[i];
        const RECT &r = placed.controls[i];
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(within(r, client));
        // The button type is a number in the low style bits, not a flag, so it is masked and
        // compared whole. The class is checked too, because other window classes give those bits
        // other meanings.
        if ((c.style & BS_TYPEMASK) == BS_GROUPBOX && c.className == "Button") {
            box = &r;
        } else if (c.className == "Static" || c.id == 1001) {
            box = nullptr; // outside every box
        } else if (box) {
            EXPECT_TRUE(within(r, *box)) << "outside its group box";
        }
    }
    // The columns: every left box ends before any right box begins.
    int leftEnd = 0, rightStart = placed.clientWidth;
    for (size_t i = 0; i < t->controls.size(); ++i) {
        if (t->controls[i].className != "Button") continue;
        // The split is in dialog units, before scaling, so it holds for every font; 65 is the
        // first position of the right column. In base 7 it lands at 65 * 7 / 4 = 113.75, pixel
        // 114.
        if (t->controls[i].x < 65) leftEnd = std::max<int>(leftEnd, placed.controls[i].right);
        else rightStart = std::min<int>(rightStart, placed.controls[i].left);
    }
    // Strictly less, so at least one pixel column stays free between the two, whatever the
    // rounding did.
    EXPECT_LT(leftEnd, rightStart);
}

TEST(OptionsPlacementInOurFont, PositionAndSizeEachRoundedOnTheirOwn) {
    const rc::DialogTemplate *t = rc::findDialogTemplate("Options");
    ASSERT_NE(t, nullptr);
    std::vector<RECT> units;
    for (const rc::DialogControl &c : t->controls) units.push_back({c.x, c.y, c.x + c.cx, c.y + c.cy});
    const w32x::DialogPlacement placed = w32x::placeDialog(t->cx, t->cy, units, {7, 13});
    EXPECT_EQ(placed.clientWidth, 228);  // 227.5
    EXPECT_EQ(placed.clientHeight, 601); // 601.25
    struct Case {
        size_t index;
        const char *text;
        RECT pixels;
    };
    // The right edge is the rounded left plus the rounded width, not the scaled right edge. For
    // "Tails", 8.75 gives 9 and 87.5 gives 88, so right is 97; scaling the edge itself, 55 * 7 / 4
    // = 96.25, would give 96.
    const Case cases[] = {
        {0, "Tails", {9, 8, 97, 81}},              // 8.75, 8.125, 87.5 x 73.125
        {1, "short", {18, 24, 88, 40}},            // 17.5, 24.375, 70 x 16.25
        {35, "2000 cycles", {123, 187, 216, 203}}, // 122.5, 186.875, 92.75 x 16.25
        {38, "now!", {140, 236, 193, 252}},        // 140, 235.625, 52.5 x 16.25
        {51, "Reset to default", {114, 496, 219, 520}},
        {54, "[https://particles.example.org]", {0, 569, 228, 585}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Ties the index to the expected control first, so a reordered template stops here instead
        // of failing on pixels of another control.
        ASSERT_EQ(t->controls[c.index].text, c.text);
        const RECT &r = placed.controls[c.index];
        EXPECT_EQ(r.left, c.pixels.left);
        EXPECT_EQ(r.top, c.pixels.top);
        EXPECT_EQ(r.right, c.pixels.right);
        EXPECT_EQ(r.bottom, c.pixels.bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, OptionsPlacement, testing::Values(BaseUnits{7, 13}, BaseUnits{6, 13}, BaseUnits{8, 16}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique in the suite, giving for example base7x13.
                             return "base" + std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

TEST(Centring, CentresOnTheAreaAndKeepsALargerWindowAtItsCorner) {
    struct Case {
        const char *name;
        RECT area;
        int width, height;
        POINT expected;
    };
    // Half the spare room goes before the window, with odd room rounded down: (1024 - 235) / 2 =
    // 394.5 gives 394. A larger window would get a negative offset, (640 - 700) / 2 = -30, and is
    // held at the area's corner so its top left stays reachable. The area's own origin is added
    // last: 100 + 395 = 495.
    const Case cases[] = {
        {"smaller", {0, 0, 1024, 768}, 234, 626, {395, 71}},
        {"odd difference", {0, 0, 1024, 768}, 235, 627, {394, 70}},
        {"same size", {0, 0, 640, 480}, 640, 480, {0, 0}},
        {"larger", {0, 0, 640, 480}, 700, 626, {0, 0}},
        {"area away from the origin", {100, 50, 1124, 818}, 234, 626, {495, 121}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const POINT p = w32x::centreIn(c.area, c.width, c.height);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

TEST(OwnFrame, OnlyCaptionedTopLevelsWithoutAWindowManager) {
    const DWORD dialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFONT | DS_3DLOOK;
    // The RECT returned holds the thickness of each side, not a position. Only the top differs, as
    // it carries the caption below the border.
    const RECT framed = w32x::ownFrameFor(dialog, false);
    EXPECT_EQ(framed.left, w32x::FRAME_BORDER);
    EXPECT_EQ(framed.right, w32x::FRAME_BORDER);
    EXPECT_EQ(framed.bottom, w32x::FRAME_BORDER);
    EXPECT_EQ(framed.top, w32x::FRAME_BORDER + w32x::CAPTION_HEIGHT);
    struct Case {
        const char *name;
        DWORD style;
        bool windowManager;
    };
    // WS_CAPTION is two bits, one of them WS_BORDER, so a border alone must not pass for a
    // caption. The child has both bits and still gets no frame.
    const Case unframed[] = {
        {"a window manager frames it", dialog, true},
        {"popup", WS_POPUP, false},
        {"border without title", WS_POPUP | WS_BORDER, false},
        {"child", WS_CHILD | WS_CAPTION, false},
    };
    for (const Case &c : unframed) {
        SCOPED_TRACE(c.name);
        const RECT f = w32x::ownFrameFor(c.style, c.windowManager);
        EXPECT_EQ(f.left + f.top + f.right + f.bottom, 0);
    }
}

TEST(OwnFrame, HitTestFindsCaptionCloseBoxClientAndBorder) {
    const RECT frame = w32x::ownFrameFor(WS_POPUP | WS_CAPTION, false);
    // The outer size, frame included; the points below are measured from the outer top left
    // corner.
    constexpr int W = 234, H = 626;
    const RECT box = w32x::closeBoxRect(W, frame);
    ASSERT_LT(box.left, box.right);
    // The caption strip runs from frame.top - CAPTION_HEIGHT up to, not including, frame.top. The
    // close box must be non-empty and lie in it, or the points derived from it below would mean
    // nothing.
    ASSERT_GE(box.top, frame.top - w32x::CAPTION_HEIGHT);
    ASSERT_LE(box.bottom, frame.top);
    struct Case {
        const char *name;
        POINT p;
        LRESULT expected;
    };
    // Points sit on both sides of each boundary. Right and bottom edges are exclusive, hence the -
    // 1 for the last pixel inside: y = H - 1 is still border, while x = W is already outside.
    const Case cases[] = {
        {"caption start", {frame.left, frame.top - w32x::CAPTION_HEIGHT}, HTCAPTION},
        {"caption middle", {W / 2, frame.top - w32x::CAPTION_HEIGHT / 2}, HTCAPTION},
        {"close box corner", {box.left, box.top}, w32x::HIT_CLOSE_BOX},
        {"close box far corner", {box.right - 1, box.bottom - 1}, w32x::HIT_CLOSE_BOX},
        {"left of the close box", {box.left - 1, box.top}, HTCAPTION},
        {"client corner", {frame.left, frame.top}, HTCLIENT},
        {"client far corner", {W - frame.right - 1, H - frame.bottom - 1}, HTCLIENT},
        {"top border", {W / 2, 0}, w32x::HIT_BORDER},
        {"left border", {0, H / 2}, w32x::HIT_BORDER},
        {"bottom border", {W / 2, H - 1}, w32x::HIT_BORDER},
        {"outside", {W, H / 2}, HTNOWHERE},
        {"above", {W / 2, -1}, HTNOWHERE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w32x::hitTestFrame(W, H, frame, c.p), c.expected);
    }
}

} // namespace
