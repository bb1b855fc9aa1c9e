// The program end to end: each test starts its own Xvfb (and openbox where it
// says so), runs the program on it, drives it through XTEST and reads the
// root window's pixels back. PARTICLES_PROBE is the same program with a core
// system seam that reports at exit how many work blocks were allocated and
// released.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "xtest_support.h"

namespace {

using xtest::Box;

// The desktop's colour. Its blue is not 0, so it is never a colour of the
// orange-fire palette, whose blue is always 0 and red never below green.
constexpr uint32_t DESKTOP = 0x3A6EA5;
constexpr char TITLE[] = "Virudarazed's Particles";
constexpr char RELEASED[] = "probe: work blocks allocated 1, released 1";
constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;

bool orangeFire(uint32_t p) {
    const uint32_t red = p >> 16, green = (p >> 8) & 0xFF, blue = p & 0xFF;
    return blue == 0 && red >= green;
}

class ProgramTest : public ::testing::Test {
protected:
    xtest::Server server;
    xtest::Child program;
    xtest::Child wm;

    void TearDown() override {
        xtest::stop(program);
        xtest::stop(wm);
        xtest::stopServer(server);
    }

    void startScreen(int width, int height, const std::vector<std::string> &extraArgs = {}) {
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, width, height, extraArgs, DESKTOP, error)) << error;
    }

    void startProgram(const char *path = PARTICLES_PROBE, std::vector<std::string> wrapper = {}) {
        wrapper.emplace_back(path);
        program = xtest::spawn(wrapper, {"DISPLAY=" + server.name});
    }

    void startOpenbox() {
        std::string error;
        ASSERT_TRUE(xtest::startOpenbox(server, wm, error)) << error;
    }

    // Waits until the picture covers exactly `expected`, the desktop all
    // around it, and checks that every pixel of it is an orange-fire colour.
    ::testing::AssertionResult pictureAt(const Box &expected, xtest::Shot *shown = nullptr) {
        xtest::Shot shot;
        Box box{};
        const bool placed = xtest::waitFor(
            [&] {
                shot = xtest::grab(server.display);
                box = xtest::changedBox(shot, DESKTOP);
                return box == expected;
            },
            TIMEOUT_MS);
        if (!placed)
            return ::testing::AssertionFailure() << "the picture covers " << xtest::describe(box) << " instead of "
                                                 << xtest::describe(expected) << "; program's stderr: " << program.errText;
        for (int y = expected.top; y < expected.bottom; ++y)
            for (int x = expected.left; x < expected.right; ++x)
                if (!orangeFire(shot.at(x, y)))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                         << shot.at(x, y) << ", not an orange-fire colour";
        if (shown) *shown = shot;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult endsWith255AfterRelease() {
        if (!xtest::waitExit(program, TIMEOUT_MS)) return ::testing::AssertionFailure() << "the program still runs";
        if (!WIFEXITED(program.status))
            return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(program.status);
        if (WEXITSTATUS(program.status) != 255)
            return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(program.status) << "; stderr: "
                                                 << program.errText;
        if (program.errText.find(RELEASED) == std::string::npos)
            return ::testing::AssertionFailure() << "the work block was not released; stderr: " << program.errText;
        return ::testing::AssertionSuccess();
    }

    ::Window programWindow() {
        ::Window w = 0;
        xtest::waitFor([&] { return (w = xtest::findWindowByName(server.display, TITLE)) != 0; }, TIMEOUT_MS);
        return w;
    }
};

const Box CENTRE_1024 = {312, 234, 712, 534};

TEST_F(ProgramTest, PictureFillsTheCentredRectangleAndChangesFromFrameToFrame) {
    startScreen(1024, 768);
    startProgram(PARTICLES_PROGRAM);
    xtest::Shot first;
    ASSERT_TRUE(pictureAt(CENTRE_1024, &first));
    const auto lit = [](const xtest::Shot &s) {
        return std::count_if(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return p != DESKTOP && p != 0; });
    };
    xtest::Shot later;
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            later = xtest::grab(server.display);
            return later.pixels != first.pixels && lit(later) > 0;
        },
        TIMEOUT_MS))
        << "the picture does not change or stays black";
    EXPECT_TRUE(pictureAt(CENTRE_1024));
}

TEST_F(ProgramTest, ClickJustOutsideReachesTheWindowBeneath) {
    startScreen(1024, 768);
    // A desktop window under the program that records the clicks it gets.
    Display *d = server.display;
    XSetWindowAttributes a{};
    a.background_pixel = DESKTOP;
    a.override_redirect = True;
    a.event_mask = ButtonPressMask;
    const ::Window beneath = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1024, 768, 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XMapWindow(d, beneath);
    XSync(d, False);
    startProgram(PARTICLES_PROGRAM);
    ASSERT_TRUE(pictureAt(CENTRE_1024));

    struct Edge {
        const char *name;
        int insideX, insideY, outsideX, outsideY;
    };
    const Edge edges[] = {
        {"left", 312, 400, 311, 400},
        {"right", 711, 400, 712, 400},
        {"top", 500, 234, 500, 233},
        {"bottom", 500, 533, 500, 534},
    };
    for (const Edge &e : edges) {
        SCOPED_TRACE(e.name);
        // The click inside comes first: if it leaked through, it would be
        // the first press the window beneath sees.
        for (const auto &[x, y] : {std::pair{e.insideX, e.insideY}, std::pair{e.outsideX, e.outsideY}}) {
            xtest::movePointer(d, x, y);
            xtest::button(d, 1, true);
            xtest::button(d, 1, false);
        }
        XEvent event;
        ASSERT_TRUE(xtest::waitFor([&] { return XCheckWindowEvent(d, beneath, ButtonPressMask, &event); }, TIMEOUT_MS))
            << "no click reached the window beneath";
        EXPECT_EQ(event.xbutton.x, e.outsideX);
        EXPECT_EQ(event.xbutton.y, e.outsideY);
    }
    EXPECT_TRUE(pictureAt(CENTRE_1024)) << "a click moved the picture";
}

TEST_F(ProgramTest, LeftDragMovesThePictureByThePointersMove) {
    startScreen(1024, 768);
    startProgram(PARTICLES_PROGRAM);
    ASSERT_TRUE(pictureAt(CENTRE_1024));
    xtest::drag(server.display, 500, 400, -200, 150);
    ASSERT_TRUE(pictureAt({112, 384, 512, 684}));
    // A second drag starts from where the first one left the window.
    xtest::drag(server.display, 200, 500, 450, -300);
    EXPECT_TRUE(pictureAt({562, 84, 962, 384}));
}

TEST_F(ProgramTest, UnderOpenboxThePictureIsCentredAndDrags) {
    startScreen(1024, 768);
    startOpenbox();
    startProgram(PARTICLES_PROGRAM);
    ASSERT_TRUE(pictureAt(CENTRE_1024));
    // Managed, and without a frame.
    Display *d = server.display;
    const ::Window w = programWindow();
    ASSERT_NE(w, 0u);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, AnyPropertyType,
                                 &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 4u) << "openbox does not manage the window";
    const auto *extents = reinterpret_cast<const unsigned long *>(data);
    EXPECT_EQ(extents[0] + extents[1] + extents[2] + extents[3], 0u) << "the window has a frame";
    XFree(data);
    xtest::drag(server.display, 500, 400, 150, -120);
    EXPECT_TRUE(pictureAt({462, 114, 862, 414}));
}

// Every way a user closes the picture ends the program with 255, the work
// block released: the window manager's close, and Alt+F4 with the program's
// own handling or openbox's.
struct CloseWay {
    const char *name;
    bool altF4;   // else the window manager's close message
    bool openbox; // Alt+F4 is then openbox's, not the program's own
};
void PrintTo(const CloseWay &way, std::ostream *os) { *os << way.name; }

class CloseTest : public ProgramTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(CloseTest, EndsWith255AfterReleasingTheWorkBlock) {
    const CloseWay &way = GetParam();
    startScreen(1024, 768);
    if (way.openbox) startOpenbox();
    startProgram();
    ASSERT_TRUE(pictureAt(CENTRE_1024));
    Display *d = server.display;
    if (!way.altF4) {
        const ::Window w = programWindow();
        ASSERT_NE(w, 0u);
        xtest::sendDeleteWindow(d, w);
    } else {
        xtest::movePointer(d, 500, 400); // the keyboard follows the pointer
        if (way.openbox) {
            // A click gives it the focus, which openbox's Alt+F4 closes.
            xtest::button(d, 1, true);
            xtest::button(d, 1, false);
        }
        xtest::key(d, "Alt_L", true);
        xtest::key(d, "F4", true);
        xtest::key(d, "F4", false);
        xtest::key(d, "Alt_L", false);
    }
    EXPECT_TRUE(endsWith255AfterRelease());
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest,
                         ::testing::Values(CloseWay{"windowManagersClose", false, false},
                                           CloseWay{"altF4", true, false}, CloseWay{"altF4UnderOpenbox", true, true}),
                         [](const ::testing::TestParamInfo<CloseWay> &info) { return std::string(info.param.name); });

// Other screens, and servers the program cannot share memory with.
struct Screen {
    const char *name;
    int width, height;
    std::vector<std::string> serverArgs;
    std::vector<std::string> wrapper; // runs the program through this
    Box expected;
};
void PrintTo(const Screen &c, std::ostream *os) { *os << c.name; }

class ScreenTest : public ProgramTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(ScreenTest, ShowsTheAnimatedPictureCentred) {
    const Screen &s = GetParam();
    if (!s.wrapper.empty()) {
        xtest::Child probe = xtest::spawn({s.wrapper[0], s.wrapper[1], "/bin/true"});
        if (!xtest::waitExit(probe, TIMEOUT_MS) || !WIFEXITED(probe.status) || WEXITSTATUS(probe.status) != 0)
            GTEST_SKIP() << s.wrapper[0] << " " << s.wrapper[1] << " is not permitted here";
    }
    startScreen(s.width, s.height, s.serverArgs);
    startProgram(PARTICLES_PROGRAM, s.wrapper);
    xtest::Shot first;
    ASSERT_TRUE(pictureAt(s.expected, &first));
    EXPECT_TRUE(xtest::waitFor([&] { return xtest::grab(server.display).pixels != first.pixels; }, TIMEOUT_MS))
        << "the picture does not change";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenTest,
    ::testing::Values(Screen{"wide1366x768", 1366, 768, {}, {}, {483, 234, 883, 534}},
                      Screen{"small640x480", 640, 480, {}, {}, {120, 90, 520, 390}},
                      Screen{"serverWithoutShm", 1024, 768, {"-extension", "MIT-SHM"}, {}, CENTRE_1024},
                      Screen{"otherIpcNamespace", 1024, 768, {}, {"/usr/bin/unshare", "--ipc"}, CENTRE_1024}),
    [](const auto &info) { return std::string(info.param.name); });

// No display: one line on stderr that says so, status 1, at once.
TEST(ProgramWithoutDisplay, SaysSoOnOneLineAndExitsWithOne) {
    for (const char *display : {"DISPLAY", "DISPLAY=:65000"}) {
        SCOPED_TRACE(display);
        xtest::Child program = xtest::spawn({PARTICLES_PROGRAM}, {display});
        ASSERT_TRUE(xtest::waitExit(program, TIMEOUT_MS)) << "the program waits";
        ASSERT_TRUE(WIFEXITED(program.status));
        EXPECT_EQ(WEXITSTATUS(program.status), 1);
        EXPECT_EQ(program.errText.rfind("particles: ", 0), 0u) << program.errText;
        EXPECT_NE(program.errText.find("display"), std::string::npos) << program.errText;
        EXPECT_EQ(std::count(program.errText.begin(), program.errText.end(), '\n'), 1) << program.errText;
    }
}

TEST_F(ProgramTest, DisplayGoingAwayEndsItWithOneLineAndStatusOne) {
    startScreen(1024, 768);
    startProgram(PARTICLES_PROGRAM);
    ASSERT_TRUE(pictureAt(CENTRE_1024));
    XCloseDisplay(server.display);
    server.display = nullptr;
    xtest::stopServer(server);
    ASSERT_TRUE(xtest::waitExit(program, TIMEOUT_MS)) << "the program goes on without its display";
    ASSERT_TRUE(WIFEXITED(program.status));
    EXPECT_EQ(WEXITSTATUS(program.status), 1);
    EXPECT_EQ(program.errText, "particles: lost the connection to the X display\n");
    EXPECT_EQ(std::count(program.errText.begin(), program.errText.end(), '\n'), 1) << program.errText;
}

} // namespace
