// The Options dialog of the real program, end to end: each test starts its
// own Xvfb (and openbox where it says so), runs the program on it, opens the
// dialog with a right-click on the picture, clicks its buttons through XTEST
// and reads the screen back: which radio buttons show a dot, where the
// picture is and what its pixels are. PARTICLES_PROBE is the program with a
// core system seam that reports at exit how many work blocks it allocated
// and released.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "dialog_support.h"
#include "settings.h"

namespace {

using dialogtest::ScreenControl;
using xtest::Box;

constexpr uint32_t DESKTOP = 0x3A6EA5; // never a colour of the orange-fire or grey palettes
constexpr char TITLE[] = "Virudarazed's Particles";
constexpr int WIDTH = 1280, HEIGHT = 1024;
constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;
constexpr uint32_t FACE = 0xD4D0C8, CAPTION = 0x0A246A; // the dialog's face, our caption bar

// The selection of every group at start, in template order.
const std::vector<int> DEFAULTS = {ID_TAILS_MEDIUM, ID_SIZE_MEDIUM, ID_START_EXPLOSION, ID_WINDOW_400, ID_ZOOM_1X,
                                   ID_COUNT_300, ID_DETECT_32, ID_FORCE_NORMAL, ID_REPULSION_2000, ID_LIMIT_50,
                                   ID_COLOUR_ORANGE_FIRE};

// The image rectangle of a displayed size centred on the screen, moved by
// (dx, dy) when the window was dragged.
Box centred(int width, int height, int dx = 0, int dy = 0) {
    const int left = (WIDTH - width) / 2 + dx, top = (HEIGHT - height) / 2 + dy;
    return {left, top, left + width, top + height};
}

bool orangeFire(uint32_t p) {
    const uint32_t red = p >> 16, green = (p >> 8) & 0xFF, blue = p & 0xFF;
    return blue == 0 && red >= green;
}
bool grey(uint32_t p) { return (p >> 16) == ((p >> 8) & 0xFF) && (p >> 16) == (p & 0xFF); }

int ignoreErrors(Display *, XErrorEvent *) { return 0; }

class DialogProgramTest : public ::testing::Test {
protected:
    xtest::Server server;
    xtest::Child program;
    xtest::Child wm;
    ::Window dialog = 0;
    std::vector<ScreenControl> controls;
    // The part of the screen the dialog does not cover once moved aside.
    Box picturesSide = {0, 0, WIDTH, HEIGHT};

    void SetUp() override {
        // The program's windows come and go while this connection looks at
        // them; a window gone between two requests is not a failure.
        XSetErrorHandler(ignoreErrors);
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, WIDTH, HEIGHT, {}, DESKTOP, error)) << error;
    }

    void TearDown() override {
        xtest::stop(program);
        xtest::stop(wm);
        xtest::stopServer(server);
    }

    void startOpenbox() {
        std::string error;
        ASSERT_TRUE(xtest::startOpenbox(server, wm, error)) << error;
    }

    void startProgram() {
        program = xtest::spawn({PARTICLES_PROBE}, {"DISPLAY=" + server.name});
        ASSERT_TRUE(pictureAt(centred(400, 300), orangeFire)) << "the program did not start";
    }

    // Started with these options; its window shown.
    void startProgramWith(const std::vector<std::string> &options) {
        std::vector<std::string> argv = {PARTICLES_PROBE};
        argv.insert(argv.end(), options.begin(), options.end());
        program = xtest::spawn(argv, {"DISPLAY=" + server.name});
        ASSERT_TRUE(xtest::waitFor(
            [&] {
                const ::Window w = xtest::findWindowByName(d(), TITLE);
                return w && xtest::viewable(d(), w);
            },
            TIMEOUT_MS))
            << "the program did not start: " << program.errText;
    }

    Display *d() { return server.display; }

    std::vector<::Window> dialogsShown() {
        std::vector<::Window> shown;
        for (::Window w : xtest::findWindowsByName(d(), "Options"))
            if (xtest::viewable(d(), w)) shown.push_back(w);
        return shown;
    }

    // Right-clicks at (x, y) and waits for the dialog, then pairs its
    // controls with the template's.
    ::testing::AssertionResult rightClickOpens(int x, int y) {
        xtest::click(d(), x, y, 3);
        std::vector<::Window> shown;
        if (!xtest::waitFor([&] { return !(shown = dialogsShown()).empty(); }, TIMEOUT_MS))
            return ::testing::AssertionFailure() << "no Options window; stderr: " << program.errText;
        dialog = shown.front();
        std::string error;
        // The controls are made before the dialog shows.
        controls = dialogtest::screenControls(d(), dialog, error);
        if (controls.empty()) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }

    // Moves the dialog to the screen's top-left corner, so that it covers no
    // part of the picture the tests look at: dragged by our own caption, or
    // under a window manager moved by it as a pager asks (a drag of its
    // title bar that comes while it is still busy with the dialog's arrival
    // can be lost on a loaded machine).
    void moveDialogAside() {
        std::vector<long> e = {0, 0, 0, 0}; // our own frame is part of the X window
        if (wm.pid > 0) {
            ASSERT_TRUE(xtest::waitFor([&] { return (e = frameExtents(dialog)).size() == 4; }, TIMEOUT_MS))
                << "openbox does not frame the dialog";
        }
        const auto frame = [&] {
            const Box c = xtest::rootBox(d(), dialog);
            return Box{c.left - static_cast<int>(e[0]), c.top - static_cast<int>(e[2]),
                       c.right + static_cast<int>(e[1]), c.bottom + static_cast<int>(e[3])};
        };
        // A window manager may still be placing the window when the first
        // drag comes; then the drag is repeated from where the window is.
        for (int attempt = 0; attempt < 3 && (frame().left != 0 || frame().top != 0); ++attempt) {
            const Box f = frame();
            if (wm.pid > 0) xtest::askWindowManagerToMove(d(), dialog, 0, 0);
            else xtest::drag(d(), f.left + 40, f.top + 10, -f.left, -f.top);
            xtest::waitFor([&] { return frame().left == 0 && frame().top == 0; }, TIMEOUT_MS / 4);
        }
        const Box f = frame();
        ASSERT_TRUE(f.left == 0 && f.top == 0) << "the dialog did not move; its frame is at " << xtest::describe(f);
        picturesSide = {f.right, 0, WIDTH, HEIGHT};
    }

    std::vector<long> frameExtents(::Window w) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char *data = nullptr;
        std::vector<long> extents;
        if (XGetWindowProperty(d(), w, XInternAtom(d(), "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            count == 4)
            extents.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + 4);
        if (data) XFree(data);
        return extents;
    }

    Box boxOf(int id) {
        const ScreenControl *c = dialogtest::controlWithId(controls, id);
        return c ? xtest::rootBox(d(), c->window) : Box{0, 0, 0, 0};
    }

    void clickButton(int id) {
        const Box b = boxOf(id);
        ASSERT_GT(b.width(), 0) << "no button " << id;
        xtest::click(d(), (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }

    // Waits until exactly these buttons show a dot.
    ::testing::AssertionResult marked(std::vector<int> ids) {
        std::vector<int> shown;
        std::string error;
        const auto order = [&](int id) {
            for (size_t i = 0; i < controls.size(); ++i)
                if (controls[i].id == id) return i;
            return controls.size();
        };
        std::sort(ids.begin(), ids.end(), [&](int a, int b) { return order(a) < order(b); });
        if (xtest::waitFor([&] { return (shown = dialogtest::checkedIds(d(), controls, error)) == ids; }, TIMEOUT_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "marked: " << ::testing::PrintToString(shown) << ", expected "
                                             << ::testing::PrintToString(ids) << " " << error;
    }

    // The defaults with these groups changed: each ID replaces its group's.
    static std::vector<int> defaultsWith(const std::vector<int> &changed) {
        std::vector<int> ids = DEFAULTS;
        for (int id : changed)
            for (int &selected : ids)
                if (selected / 10 == id / 10) selected = id; // groups are the tens of their IDs
        return ids;
    }

    // Waits until the picture covers exactly `expected` within the part of
    // the screen the dialog leaves free, the desktop around it, and every
    // pixel of it passes `colour`.
    ::testing::AssertionResult pictureAt(const Box &expected, bool (*colour)(uint32_t), xtest::Shot *shown = nullptr) {
        xtest::Shot shot;
        Box box{};
        uint32_t wrong = 0;
        int wrongX = 0, wrongY = 0;
        const bool ok = xtest::waitFor(
            [&] {
                shot = xtest::grab(d(), picturesSide);
                box = xtest::changedBox(shot, DESKTOP);
                if (box != expected) return false;
                for (int y = expected.top; y < expected.bottom; ++y)
                    for (int x = expected.left; x < expected.right; ++x)
                        if (!colour(shot.at(x, y))) {
                            wrong = shot.at(x, y), wrongX = x, wrongY = y;
                            return false;
                        }
                return true;
            },
            TIMEOUT_MS);
        if (shown) *shown = shot;
        if (ok) return ::testing::AssertionSuccess();
        if (box != expected)
            return ::testing::AssertionFailure() << "the picture covers " << xtest::describe(box) << " instead of "
                                                 << xtest::describe(expected) << "; stderr: " << program.errText;
        return ::testing::AssertionFailure() << "pixel (" << wrongX << ", " << wrongY << ") is " << std::hex << wrong;
    }

    // Whether every 4 x 4 block of the rectangle, counted from its corner,
    // is one colour: the picture enlarged four times.
    static bool blocksOfFour(const xtest::Shot &shot, const Box &r) {
        for (int y = r.top; y < r.bottom; y += 4)
            for (int x = r.left; x < r.right; x += 4)
                for (int i = 0; i < 16; ++i)
                    if (shot.at(x + i % 4, y + i / 4) != shot.at(x, y)) return false;
        return true;
    }

    void sendDelete(::Window w) { xtest::sendDeleteWindow(d(), w); }

    // The rows of our caption's colour in the window's column three
    // quarters across, between the title and the close box.
    int captionRows(const Box &window) {
        const xtest::Shot shot = xtest::grab(d(), window);
        const int x = window.left + window.width() * 3 / 4;
        int rows = 0;
        for (int y = window.top; y < window.bottom; ++y) rows += shot.at(x, y) == CAPTION;
        return rows;
    }

    // Closes the main window and reads the probe's report.
    std::string blocksAtExit() {
        sendDelete(xtest::findWindowByName(d(), TITLE));
        if (!xtest::waitExit(program, TIMEOUT_MS)) return "the program still runs";
        if (!WIFEXITED(program.status) || WEXITSTATUS(program.status) != 255) return "ended wrongly: " + program.errText;
        const size_t at = program.errText.find("probe: ");
        return at == std::string::npos ? program.errText : program.errText.substr(at, program.errText.find('\n', at) - at);
    }
};

const Box START = centred(400, 300);

TEST_F(DialogProgramTest, RightClickOpensOneCentredDialogWithTheDefaultsMarked) {
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    EXPECT_EQ(dialogsShown().size(), 1u);
    EXPECT_TRUE(marked(DEFAULTS));
    // Centred, our caption included.
    const Box b = xtest::rootBox(d(), dialog);
    EXPECT_EQ(b.left, (WIDTH - b.width()) / 2);
    EXPECT_EQ(b.top, (HEIGHT - b.height()) / 2);
    // A second right-click, where the dialog leaves the picture free, then a
    // click in the dialog: once that shows, the right-click was handled.
    xtest::click(d(), START.left + 20, START.top + 20, 3);
    clickButton(ID_TAILS_LONG);
    EXPECT_TRUE(marked(defaultsWith({ID_TAILS_LONG})));
    EXPECT_EQ(dialogsShown().size(), 1u);
    EXPECT_EQ(xtest::findWindowsByName(d(), "Options").size(), 1u);
}

// The settings chosen on the command line are the dialog's when it opens,
// whatever their order there; a click then changes them as usual.
TEST_F(DialogProgramTest, TheDialogShowsTheSettingsTheCommandLineChose) {
    startProgramWith({"--colours", "ice-blue", "--zoom", "2", "--tails", "short", "--start", "vertical", "--count",
                      "600", "--detection", "16", "--forces", "super-strong", "--repulsion-every", "65000",
                      "--repulsion-limit", "none", "--particle-size", "big", "--window", "640x480", "--seed", "5"});
    ASSERT_TRUE(rightClickOpens(640, 512));
    const std::vector<int> chosen = {ID_TAILS_SHORT,     ID_SIZE_BIG,   ID_START_VERTICAL, ID_WINDOW_640,
                                     ID_ZOOM_2X,         ID_COUNT_600,  ID_DETECT_16,      ID_FORCE_SUPER,
                                     ID_REPULSION_65000, ID_LIMIT_NONE, ID_COLOUR_ICE_BLUE};
    EXPECT_TRUE(marked(chosen));
    clickButton(ID_TAILS_LONG);
    std::vector<int> changed = chosen;
    changed[0] = ID_TAILS_LONG;
    EXPECT_TRUE(marked(changed));
    // The picture is 640x480 at 2x, centred.
    EXPECT_EQ(xtest::rootBox(d(), xtest::findWindowByName(d(), TITLE)), centred(640, 480));
}

TEST_F(DialogProgramTest, OldMovieTurnsThePictureGreyAtOnce) {
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    moveDialogAside();
    ASSERT_TRUE(pictureAt(START, orangeFire));
    clickButton(ID_COLOUR_OLD_MOVIE);
    xtest::Shot shot;
    ASSERT_TRUE(pictureAt(START, grey, &shot));
    EXPECT_TRUE(std::any_of(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p != DESKTOP && p != 0; }))
        << "the picture is black";
    EXPECT_TRUE(marked(defaultsWith({ID_COLOUR_OLD_MOVIE})));
}

TEST_F(DialogProgramTest, SizeAndZoomKeepTheDraggedPlaceAndEnlargeEachPixel) {
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    moveDialogAside();
    xtest::drag(d(), 700, 500, 100, -60);
    ASSERT_TRUE(pictureAt(centred(400, 300, 100, -60), orangeFire));

    // The window stays where it was dragged; the new rectangle is centred
    // on it, so it moves by the drag as well.
    const Box big = centred(640, 480, 100, -60);
    clickButton(ID_WINDOW_640);
    xtest::Shot shot;
    ASSERT_TRUE(pictureAt(big, orangeFire, &shot));
    EXPECT_TRUE(marked(defaultsWith({ID_WINDOW_640})));
    // 4x: a quarter of the image in each direction, shown in the same
    // rectangle, each image pixel a block of 4 x 4.
    clickButton(ID_ZOOM_4X);
    EXPECT_TRUE(marked(defaultsWith({ID_WINDOW_640, ID_ZOOM_4X})));
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            return pictureAt(big, orangeFire, &shot) && blocksOfFour(shot, big) &&
                   std::any_of(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p != DESKTOP && p; });
        },
        TIMEOUT_MS))
        << "not in blocks of 4 x 4";
    // Back at 1x the same rectangle shows single pixels again.
    clickButton(ID_ZOOM_1X);
    EXPECT_TRUE(xtest::waitFor([&] { return pictureAt(big, orangeFire, &shot) && !blocksOfFour(shot, big); },
                               TIMEOUT_MS))
        << "still in blocks at 1x";
    EXPECT_TRUE(marked(defaultsWith({ID_WINDOW_640})));
}

TEST_F(DialogProgramTest, SixHundredReplacesTheBlockOnceAndKeepsTheWindow) {
    startProgram();
    const ::Window main = xtest::findWindowByName(d(), TITLE);
    ASSERT_TRUE(rightClickOpens(640, 512));
    moveDialogAside();
    clickButton(ID_COUNT_600);
    EXPECT_TRUE(marked(defaultsWith({ID_COUNT_600})));
    // The selected button again: the guard lets nothing happen.
    clickButton(ID_COUNT_600);
    clickButton(ID_COLOUR_GAS_FIRE); // heard after the second "600"
    EXPECT_TRUE(marked(defaultsWith({ID_COUNT_600, ID_COLOUR_GAS_FIRE})));
    EXPECT_TRUE(pictureAt(START, [](uint32_t) { return true; })) << "the window's rectangle changed";
    EXPECT_EQ(xtest::findWindowByName(d(), TITLE), main);
    EXPECT_EQ(blocksAtExit(), "probe: work blocks allocated 2, released 2");
}

// "now!" starts a repulsion burst at once. To see one: the picture fills the
// screen ("desktop") with 600 particles, which slows the frames to about a
// thousand a second; the neighbour window is 16 pixels, forces super strong,
// no crowd limit, and with 65000 cycles no burst comes by itself. A restart
// ("vertical") puts every particle at the centre, where they stay a tight
// swarm; the burst throws them out of each other's windows and their long
// tails light the middle of the screen. Counted in the middle 800 x 800 in
// the old-movie palette, whose grey is the pixel's value: pixels of 200 and
// more. Runs of the core with this script stay under 4700 for the first 1500
// frames after the restart without "now!", and with "now!" anywhere in the
// first 300 frames are above 8000 for 49 frames and more.
TEST_F(DialogProgramTest, NowBlowsTheSwarmApart) {
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    moveDialogAside();
    const std::vector<int> script = {ID_COLOUR_OLD_MOVIE, ID_WINDOW_DESKTOP, ID_COUNT_600, ID_DETECT_16, ID_FORCE_SUPER,
                                     ID_LIMIT_NONE, ID_REPULSION_65000, ID_SIZE_BIG, ID_TAILS_LONG};
    for (int id : script) clickButton(id);
    ASSERT_TRUE(marked(defaultsWith(script)));
    const Box middle = {240, 112, 1040, 912};
    const auto bright = [&] {
        const xtest::Shot shot = xtest::grab(d(), middle);
        return std::count_if(shot.pixels.begin(), shot.pixels.end(),
                             [](uint32_t p) { return grey(p) && (p & 0xFF) >= 200; });
    };
    constexpr long APART = 8000;
    clickButton(ID_START_VERTICAL); // every particle to the centre
    long most = 0;
    xtest::waitFor([&] { return (most = std::max<long>(most, bright())) >= APART; }, 100);
    ASSERT_LT(most, APART) << "the swarm came apart by itself";
    clickButton(ID_REPULSION_NOW);
    long seen = 0;
    EXPECT_TRUE(xtest::waitFor([&] { return (seen = std::max<long>(seen, bright())) >= APART; }, TIMEOUT_MS))
        << "at most " << seen << " bright pixels after now!, " << most << " before";
    // "now!" marks nothing.
    EXPECT_TRUE(marked(defaultsWith({ID_COLOUR_OLD_MOVIE, ID_WINDOW_DESKTOP, ID_COUNT_600, ID_DETECT_16, ID_FORCE_SUPER,
                                     ID_LIMIT_NONE, ID_REPULSION_65000, ID_SIZE_BIG, ID_TAILS_LONG,
                                     ID_START_VERTICAL})));
}

TEST_F(DialogProgramTest, ResetToDefaultBringsBackEveryDefault) {
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    moveDialogAside();
    const std::vector<int> changes = {ID_COLOUR_OLD_MOVIE, ID_WINDOW_640, ID_ZOOM_2X, ID_COUNT_100, ID_TAILS_LONG,
                                      ID_SIZE_BIG, ID_START_RANDOM, ID_DETECT_64, ID_FORCE_SUPER, ID_REPULSION_65000,
                                      ID_LIMIT_NONE};
    for (int id : changes) clickButton(id);
    ASSERT_TRUE(marked(defaultsWith(changes)));
    ASSERT_TRUE(pictureAt(centred(640, 480), grey));
    clickButton(ID_RESET);
    EXPECT_TRUE(marked(DEFAULTS));
    EXPECT_TRUE(pictureAt(START, orangeFire));
    EXPECT_EQ(dialogsShown().size(), 1u) << "the dialog closed";
}

TEST_F(DialogProgramTest, OurCloseBoxDismissesAndTheNextRightClickShowsTheChanges) {
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    moveDialogAside();
    clickButton(ID_COLOUR_ICE_BLUE);
    clickButton(ID_COUNT_600);
    ASSERT_TRUE(marked(defaultsWith({ID_COLOUR_ICE_BLUE, ID_COUNT_600})));
    // Our close box: the last 16 pixels of the caption, before the border.
    const Box b = xtest::rootBox(d(), dialog);
    xtest::click(d(), b.right - 13, b.top + 12);
    ASSERT_TRUE(xtest::waitFor([&] { return dialogsShown().empty(); }, TIMEOUT_MS)) << "the dialog stays";
    EXPECT_TRUE(xtest::waitFor([&] { return xtest::findWindowsByName(d(), "Options").empty(); }, TIMEOUT_MS))
        << "the dismissed dialog is never destroyed";
    ASSERT_TRUE(rightClickOpens(640, 512));
    EXPECT_TRUE(marked(defaultsWith({ID_COLOUR_ICE_BLUE, ID_COUNT_600})));
    EXPECT_EQ(dialogsShown().size(), 1u);
}

// The dialog as it shows at the resolution the server's resources name
// (none: 96 dpi): the window, its caption bar's height in one column, and
// each control's rectangle relative to the window.
struct DialogLayout {
    Box window;
    int captionRows = 0;
    std::vector<Box> controls;
};

// On a screen of the size HiDPI screens have, where the larger dialog fits.
class HighDpiTest : public DialogProgramTest {
protected:
    static constexpr int BIG_WIDTH = 2560, BIG_HEIGHT = 1600;

    void SetUp() override {
        XSetErrorHandler(ignoreErrors);
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, BIG_WIDTH, BIG_HEIGHT, {}, DESKTOP, error)) << error;
    }

    DialogLayout layoutAt(const std::string &resources) {
        DialogLayout layout;
        if (!resources.empty()) xtest::setResources(d(), resources);
        program = xtest::spawn({PARTICLES_PROBE}, {"DISPLAY=" + server.name});
        if (!xtest::waitFor([&] { return xtest::viewable(d(), xtest::findWindowByName(d(), TITLE)); }, TIMEOUT_MS)) {
            ADD_FAILURE() << "the program did not start: " << program.errText;
            return layout;
        }
        const ::testing::AssertionResult opened = rightClickOpens(BIG_WIDTH / 2, BIG_HEIGHT / 2);
        if (!opened) {
            ADD_FAILURE() << opened.message();
            return layout;
        }
        layout.window = xtest::rootBox(d(), dialog);
        // The radio buttons' marks are drawn at the font's size and read.
        EXPECT_TRUE(marked(DEFAULTS));
        layout.captionRows = captionRows(layout.window);
        for (const ScreenControl &c : controls) {
            const Box b = xtest::rootBox(d(), c.window);
            layout.controls.push_back({b.left - layout.window.left, b.top - layout.window.top,
                                       b.right - layout.window.left, b.bottom - layout.window.top});
        }
        xtest::stop(program);
        return layout;
    }
};

// Xft.dpi 192: the font doubles, and with it the dialog units, so the whole
// dialog grows to twice its size, every control where the larger units put
// it, and the caption our layer draws is twice as high. The horizontal unit
// is the font's average width rounded at 96 dpi (7 pixels) and doubled, the
// vertical one the font's height (13 and 26 pixels), so what is left is
// the rounding of each control's pixels: a pixel at most.
TEST_F(HighDpiTest, At192DpiTheDialogIsTwiceTheSizeWithEveryControlInProportion) {
    const DialogLayout normal = layoutAt("");
    ASSERT_FALSE(HasFailure());
    const DialogLayout high = layoutAt("Xft.dpi:\t192\n");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(normal.captionRows, 18) << "a 19-pixel caption less the line below it";
    EXPECT_EQ(high.captionRows, 2 * normal.captionRows + 1) << "a 38-pixel caption less the line below it";
    // The client areas, inside our 3-pixel border and below the caption.
    const auto client = [](const DialogLayout &l) {
        return Box{3, 3 + l.captionRows + 1, l.window.width() - 3, l.window.height() - 3};
    };
    const Box n = client(normal), h = client(high);
    EXPECT_EQ(n.width(), 228);
    EXPECT_EQ(n.height(), 601);
    EXPECT_NEAR(h.width(), 2 * n.width(), 1) << h.width() << " wide at 192 dpi, " << n.width() << " at 96";
    EXPECT_NEAR(h.height(), 2 * n.height(), 1) << h.height() << " high at 192 dpi, " << n.height() << " at 96";
    // The same controls, each twice as large and twice as far from the
    // client area's corner, to the pixel that rounding leaves.
    ASSERT_EQ(high.controls.size(), normal.controls.size());
    for (size_t i = 0; i < normal.controls.size(); ++i) {
        const Box a = normal.controls[i], b = high.controls[i];
        EXPECT_NEAR(b.left - h.left, 2 * (a.left - n.left), 1) << "control " << i;
        EXPECT_NEAR(b.top - h.top, 2 * (a.top - n.top), 1) << "control " << i;
        EXPECT_NEAR(b.width(), 2 * a.width(), 1) << "control " << i;
        EXPECT_NEAR(b.height(), 2 * a.height(), 1) << "control " << i;
    }
}

TEST_F(DialogProgramTest, UnderOpenboxItsFrameCarriesCaptionAndCloseBox) {
    startOpenbox();
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    // Framed by openbox, with a title bar; no caption of our own inside.
    const std::vector<long> extents = frameExtents(dialog);
    ASSERT_EQ(extents.size(), 4u) << "openbox does not manage the dialog";
    EXPECT_GT(extents[2], 0) << "no title bar";
    const Box client = xtest::rootBox(d(), dialog);
    EXPECT_LT(xtest::rootBox(d(), controls.front().window).top - client.top, 15) << "our own caption is drawn";
    EXPECT_TRUE(marked(DEFAULTS));
    moveDialogAside();
    clickButton(ID_COLOUR_GAS_FIRE);
    EXPECT_TRUE(marked(defaultsWith({ID_COLOUR_GAS_FIRE})));
    // Gas fire: blue where orange fire has none.
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            const xtest::Shot shot = xtest::grab(d(), START);
            return std::any_of(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return (p & 0xFF) > 0; });
        },
        TIMEOUT_MS));
    // Openbox's close, which it sends to the dialog as WM_DELETE_WINDOW.
    xtest::askWindowManagerToClose(d(), dialog);
    ASSERT_TRUE(xtest::waitFor([&] { return dialogsShown().empty(); }, TIMEOUT_MS)) << "the dialog stays";
    ASSERT_TRUE(rightClickOpens(640, 512));
    EXPECT_TRUE(marked(defaultsWith({ID_COLOUR_GAS_FIRE})));
}

// How the window manager goes: killed, when the server hands its windows
// back to the root where they are, or asked to exit, when it hands them back
// itself.
class FrameFollowsTest : public DialogProgramTest, public ::testing::WithParamInterface<const char *> {
protected:
    void endWindowManager() {
        if (std::string(GetParam()) == "killed") {
            xtest::stop(wm);
            return;
        }
        xtest::Child exit = xtest::spawn({"/usr/bin/openbox", "--exit"}, {"DISPLAY=" + server.name});
        EXPECT_TRUE(xtest::waitExit(exit, TIMEOUT_MS)) << "openbox --exit: " << exit.errText;
        EXPECT_TRUE(xtest::waitExit(wm, TIMEOUT_MS)) << "openbox does not exit";
    }
};

// A window manager that starts while the dialog is open frames it, and the
// caption we drew goes: one title bar, with the client area where it was.
// When the window manager goes, the dialog has its place on the root again,
// and our caption and close box come back and work.
TEST_P(FrameFollowsTest, AWindowManagerThatComesAndGoes) {
    startProgram();
    ASSERT_TRUE(rightClickOpens(640, 512));
    const Box ours = xtest::rootBox(d(), dialog);
    ASSERT_EQ(captionRows(ours), 18) << "no caption of our own without a window manager";
    const Box client = {ours.left + 3, ours.top + 3 + 19, ours.right - 3, ours.bottom - 3};

    startOpenbox();
    std::vector<long> extents;
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            extents = frameExtents(dialog);
            return extents.size() == 4 && extents[2] > 0 && xtest::frameOf(d(), dialog) != dialog;
        },
        TIMEOUT_MS))
        << "openbox gives the dialog no title bar";
    // Ours is gone: the client area alone, its top rows the dialog's face and
    // no pixel of our caption's colour anywhere in it.
    Box managed{};
    xtest::Shot shot;
    const auto onlyTheClient = [&] {
        managed = xtest::rootBox(d(), dialog);
        if (managed.width() != client.width() || managed.height() != client.height()) return false;
        shot = xtest::grab(d(), managed);
        for (int y = managed.top; y < managed.top + 5; ++y)
            for (int x = managed.left; x < managed.right; ++x)
                if (shot.at(x, y) != FACE) return false;
        return std::none_of(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p == CAPTION; });
    };
    EXPECT_TRUE(xtest::waitFor(onlyTheClient, TIMEOUT_MS))
        << "two title bars: the dialog's window is " << xtest::describe(managed) << ", its client area was "
        << xtest::describe(client) << ", and " << captionRows(managed) << " rows of our caption show";
    // Framed where it was: openbox puts its frame around the client area.
    EXPECT_EQ(managed, client) << xtest::describe(managed) << " instead of " << xtest::describe(client);
    EXPECT_TRUE(marked(DEFAULTS)) << "the controls are not where they were in the client area";

    endWindowManager();
    Box back{};
    const auto oursAgain = [&] {
        if (xtest::frameOf(d(), dialog) != dialog) return false;
        back = xtest::rootBox(d(), dialog);
        return back.width() == ours.width() && back.height() == ours.height() && captionRows(back) == 18;
    };
    ASSERT_TRUE(xtest::waitFor(oursAgain, TIMEOUT_MS))
        << "without openbox the dialog is " << xtest::describe(back) << " with " << captionRows(back)
        << " rows of caption; at first it was " << xtest::describe(ours);
    // The client area stays where openbox's frame held it.
    EXPECT_EQ(back.left + 3, managed.left);
    EXPECT_EQ(back.top + 3 + 19, managed.top);
    EXPECT_TRUE(marked(DEFAULTS));
    // The caption drags...
    const int toX = 20, toY = 30;
    xtest::drag(d(), back.left + 40, back.top + 10, toX - back.left, toY - back.top);
    Box moved{};
    EXPECT_TRUE(xtest::waitFor(
        [&] { return (moved = xtest::rootBox(d(), dialog)).left == toX && moved.top == toY; }, TIMEOUT_MS))
        << "the caption drag took the dialog to " << xtest::describe(moved);
    // ... and the close box dismisses.
    xtest::click(d(), moved.right - 13, moved.top + 12);
    EXPECT_TRUE(xtest::waitFor([&] { return dialogsShown().empty(); }, TIMEOUT_MS)) << "the close box does nothing";
    ASSERT_TRUE(rightClickOpens(START.right - 20, START.bottom - 20));
    EXPECT_EQ(captionRows(xtest::rootBox(d(), dialog)), 18);
}

INSTANTIATE_TEST_SUITE_P(WindowManagerGoes, FrameFollowsTest, ::testing::Values("killed", "exits"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
