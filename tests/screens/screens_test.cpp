// The real program on hostile screens: every size from 1x1 to 16x16 (far
// smaller than the picture and the dialog), the common 640x480 and 1366x768,
// a 7680x4320 one, and a primary monitor away from the screen's corner, at
// every zoom and start pattern with "desktop" chosen before and after the
// zoom. The program must keep running, show its picture where the layout
// puts it, and still end with 255.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "program_support.h"

#include <X11/Xutil.h>

namespace {

using xtest::Box;

constexpr int ZOOMS[] = {111, 112, 113};
constexpr int STARTS[] = {31, 32, 33, 34};

// Where the layout puts a "desktop" picture at this zoom on a monitor.
Box desktopPicture(const Box &monitor, int zoom) {
    const int shift = zoom - 111;
    const int w = std::max(1, monitor.width() >> shift) << shift, h = std::max(1, monitor.height() >> shift) << shift;
    const int left = monitor.left + ((monitor.width() - w) >> 1), top = monitor.top + ((monitor.height() - h) >> 1);
    return {left, top, left + w, top + h};
}

class ScreensTest : public programs::ProgramTest {
protected:
    // Every start pattern at every zoom, "desktop" before and after the
    // zoom, from 400x300 at 1x each time so that no click is the group's
    // current choice.
    void everyZoomAndStart(int x, int y) {
        ASSERT_TRUE(openDialog(x, y));
        for (int zoom : ZOOMS) {
            for (int start : STARTS) {
                for (bool desktopFirst : {true, false}) {
                    for (int id : {41, 111, start, desktopFirst ? 44 : zoom, desktopFirst ? zoom : 44})
                        ASSERT_TRUE(clickControl(id));
                    ASSERT_TRUE(running()) << "zoom " << zoom << " start " << start << ": " << program.errText;
                }
            }
        }
        // Leaves "desktop" at 4x from a random start, the order that broke.
        for (int id : {41, 111, 31, 44, 113, 32, 33, 34, 31}) ASSERT_TRUE(clickControl(id));
    }
};

class TinyScreens : public ScreensTest, public ::testing::WithParamInterface<int> {};

// One test per width, each height in turn on its own server.
TEST_P(TinyScreens, EveryZoomAndStartKeepsTheProgramRunning) {
    const int width = GetParam();
    for (int height = 1; height <= 16; ++height) {
        SCOPED_TRACE("screen " + std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(startServer(width, height));
        ASSERT_TRUE(startProgram());
        everyZoomAndStart(0, 0);
        ASSERT_TRUE(closeDialogs());
        EXPECT_TRUE(pictureAt(desktopPicture({0, 0, width, height}, 113)));
        EXPECT_TRUE(closesWith255());
        programs::ProgramTest::TearDown();
        program = {};
        wm = {};
        server = {};
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, TinyScreens, ::testing::Range(1, 17),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param); });

struct Size {
    int width, height;
};

class CommonScreens : public ScreensTest, public ::testing::WithParamInterface<Size> {};

// The picture at each zoom after "desktop", checked with the dialog closed.
TEST_P(CommonScreens, DesktopAtEveryZoomFillsTheScreen) {
    const Size s = GetParam();
    ASSERT_TRUE(startServer(s.width, s.height));
    ASSERT_TRUE(startProgram());
    const int left = (s.width - 400) / 2, top = (s.height - 300) / 2;
    EXPECT_TRUE(pictureAt({left, top, left + 400, top + 300}));
    everyZoomAndStart(s.width / 2, s.height / 2);
    for (int zoom : ZOOMS) {
        // "desktop" at 1x, then the zoom: the image is the screen divided.
        for (int id : {41, 111, 44, zoom}) ASSERT_TRUE(clickControl(id));
        ASSERT_TRUE(closeDialogs());
        EXPECT_TRUE(pictureAt(desktopPicture({0, 0, s.width, s.height}, zoom))) << "zoom " << zoom;
        ASSERT_TRUE(openDialog(s.width / 2, s.height / 2));
    }
    EXPECT_TRUE(closesWith255());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CommonScreens, ::testing::Values(Size{640, 480}, Size{1366, 768}, Size{7680, 4320}),
                         [](const ::testing::TestParamInfo<Size> &info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A real X server with the dummy video driver, whose RandR monitors can be
// set at will and whose screen takes any of its modes (Xvfb's cannot).
class DummyScreen : public ScreensTest {
protected:
    std::string home;

    void TearDown() override {
        ScreensTest::TearDown();
        std::error_code ignored;
        if (!home.empty()) std::filesystem::remove_all(home, ignored);
    }

    // Starts Xorg on a free display as an ordinary process with a config in
    // a temporary folder, on the first of these modes and able to take the
    // others; false with the reason when it cannot run here.
    bool startDummyXorg(const std::vector<Size> &modes, std::string &error) {
        char folder[] = "/tmp/particles-xorg-XXXXXX";
        if (!mkdtemp(folder)) return error = "mkdtemp failed", false;
        home = folder;
        std::filesystem::create_directory(home + "/conf.d");
        int virtualWidth = 0, virtualHeight = 0;
        std::string modelines, names;
        for (const Size &m : modes) {
            virtualWidth = std::max(virtualWidth, m.width);
            virtualHeight = std::max(virtualHeight, m.height);
            // Four pixels of blanking each way, about 50 Hz within the
            // driver's clocks (11 to 300 MHz): refreshes the monitor's
            // ranges below accept for every size.
            const int w = m.width, h = m.height;
            const std::string name = std::to_string(w) + "x" + std::to_string(h);
            const double clock = std::clamp(50.0 * (w + 4) * (h + 4) / 1e6, 12.0, 290.0);
            modelines += "  Modeline \"" + name + "\" " + std::to_string(clock) + " " +
                         std::to_string(w) + " " + std::to_string(w + 1) + " " + std::to_string(w + 2) + " " +
                         std::to_string(w + 4) + " " + std::to_string(h) + " " + std::to_string(h + 1) + " " +
                         std::to_string(h + 2) + " " + std::to_string(h + 4) + "\n";
            names += " \"" + name + "\"";
        }
        std::ofstream(home + "/xorg.conf")
            << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 64000\nEndSection\n"
            << "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\n"
            << modelines << "EndSection\n"
            << "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
            << "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual " << virtualWidth << " "
            << virtualHeight << "\n    Modes" << names << "\n  EndSubSection\nEndSection\n"
            << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n  Option \"DontVTSwitch\" \"true\"\n"
            << "EndSection\n";
        if (!xtest::startXServer(server,
                                 {"/usr/lib/xorg/Xorg", "-config", home + "/xorg.conf", "-configdir", home + "/conf.d",
                                  "-logfile", home + "/xorg.log", "-nolisten", "tcp", "-noreset", "-novtswitch",
                                  "-sharevts"},
                                 15000, error))
            return false;
        // The program's windows come and go while this connection looks.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        server.width = modes.front().width;
        server.height = modes.front().height;
        const ::Window root = DefaultRootWindow(server.display);
        XSetWindowBackground(server.display, root, programs::DESKTOP);
        XClearWindow(server.display, root);
        XSync(server.display, False);
        return true;
    }

    bool run(const std::string &command) {
        return std::system(("DISPLAY=" + server.name + " " + command + " >/dev/null 2>&1").c_str()) == 0;
    }

    // The screen takes one of its modes, as a user's display settings do.
    bool resize(int width, int height) {
        if (!run("xrandr -s " + std::to_string(width) + "x" + std::to_string(height))) return false;
        server.width = width;
        server.height = height;
        return true;
    }

    // Waits until the window's X window covers this box of the root.
    ::testing::AssertionResult windowAt(::Window w, const Box &expected) {
        Box seen{};
        if (xtest::waitFor([&] { return (seen = xtest::rootBox(d(), w)) == expected; }, programs::TIMEOUT_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window covers " << xtest::describe(seen) << ", not "
                                             << xtest::describe(expected);
    }
};

using OffsetMonitor = DummyScreen;

TEST_F(OffsetMonitor, ThePictureAndDesktopFollowThePrimaryMonitor) {
    std::string error;
    ASSERT_TRUE(startDummyXorg({{2048, 1536}}, error)) << error;
    // The output's own monitor stops being primary; "offset" is.
    ASSERT_TRUE(run("xrandr --output DUMMY0 --noprimary"));
    ASSERT_TRUE(run("xrandr --setmonitor '*offset' 800/200x600/150+1100+700 none"));
    ASSERT_TRUE(run("xrandr --setmonitor corner 1024/270x768/200+0+0 none"));
    ASSERT_TRUE(startProgram());
    const Box monitor = {1100, 700, 1900, 1300};
    EXPECT_TRUE(pictureAt({1300, 850, 1700, 1150}));
    ASSERT_TRUE(openDialog(1500, 1000));
    const Box d = xtest::rootBox(server.display, dialog);
    // Centred across the monitor; taller than it, so its top is kept on it.
    EXPECT_EQ(d.left, monitor.left + (monitor.width() - d.width()) / 2) << "the dialog is not centred on the monitor";
    EXPECT_GE(d.top, monitor.top);
    EXPECT_LT(d.top, monitor.bottom);
    for (int zoom : ZOOMS) {
        for (int id : {41, 111, 31, 44, zoom}) ASSERT_TRUE(clickControl(id));
        ASSERT_TRUE(closeDialogs());
        EXPECT_TRUE(pictureAt(desktopPicture(monitor, zoom))) << "zoom " << zoom;
        ASSERT_TRUE(openDialog(1500, 1000));
    }
    EXPECT_TRUE(closesWith255());
}

// Two monitors side by side, the output's own gone: --monitor N puts the
// picture on the Nth that RandR lists (as xrandr --listmonitors prints them)
// and "desktop" takes its size; a number past the list is refused.
TEST_F(DummyScreen, TheMonitorOptionPutsThePictureOnThatMonitor) {
    std::string error;
    ASSERT_TRUE(startDummyXorg({{2048, 768}}, error)) << error;
    ASSERT_TRUE(run("xrandr --output DUMMY0 --off --fb 2048x768"));
    ASSERT_TRUE(run("xrandr --setmonitor left 1024/270x768/200+0+0 none"));
    ASSERT_TRUE(run("xrandr --setmonitor '*right' 1024/270x768/200+1024+0 none"));
    // The list as xrandr prints it: " 1: right 1024/270x768/200+1024+0  none".
    std::vector<Box> listed;
    FILE *list = popen(("DISPLAY=" + server.name + " xrandr --listmonitors").c_str(), "r");
    ASSERT_NE(list, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, list)) {
        int index, w, h, x, y, mmw, mmh;
        char name[64];
        if (std::sscanf(line, " %d: %63s %d/%dx%d/%d+%d+%d", &index, name, &w, &mmw, &h, &mmh, &x, &y) == 8)
            listed.push_back({x, y, x + w, y + h});
    }
    pclose(list);
    ASSERT_EQ(listed.size(), 2u);
    for (int n : {0, 1}) {
        SCOPED_TRACE("monitor " + std::to_string(n));
        const Box &m = listed[static_cast<size_t>(n)];
        ASSERT_TRUE(startProgram({"--monitor", std::to_string(n)}));
        const int left = m.left + (m.width() - 400) / 2, top = m.top + (m.height() - 300) / 2;
        EXPECT_TRUE(pictureAt({left, top, left + 400, top + 300}));
        ASSERT_TRUE(openDialog(left + 200, top + 150));
        for (int id : {44, 112}) ASSERT_TRUE(clickControl(id));
        ASSERT_TRUE(closeDialogs());
        EXPECT_TRUE(pictureAt(m));
        EXPECT_TRUE(closesWith255());
        program = {};
    }
    program = xtest::spawn({PARTICLES_PROBE, "--monitor", "2"}, {"DISPLAY=" + server.name});
    ASSERT_TRUE(xtest::waitExit(program, programs::TIMEOUT_MS));
    EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 2) << program.status;
    EXPECT_EQ(program.errText.substr(0, program.errText.find("probe:")),
              "particles: --monitor 2: this screen has monitors 0 to 1\n");
}

// The screen changes under the running program, as display settings or a
// monitor plugged in or out change it.
class ScreenChanges : public DummyScreen {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(startDummyXorg({{1920, 1200}, {2560, 1600}, {1024, 768}, {800, 600}, {640, 480}}, error)) << error;
    }

    static Box centred(int screenWidth, int screenHeight, int width, int height) {
        const int left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
        return {left, top, left + width, top + height};
    }
};

TEST_F(ScreenChanges, OnAGrownScreenThePictureIsCentredAndDesktopTakesTheNewSize) {
    ASSERT_TRUE(resize(800, 600));
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(pictureAt(centred(800, 600, 400, 300)));
    ASSERT_TRUE(resize(2560, 1600));
    EXPECT_TRUE(pictureAt(centred(2560, 1600, 400, 300)));
    for (const auto &[id, box] : {std::pair{44, Box{0, 0, 2560, 1600}}, {42, centred(2560, 1600, 640, 480)},
                                  {113, centred(2560, 1600, 640, 480)}, {44, Box{0, 0, 2560, 1600}}}) {
        ASSERT_TRUE(openDialog(1280, 800));
        ASSERT_TRUE(clickControl(id));
        ASSERT_TRUE(closeDialogs());
        EXPECT_TRUE(pictureAt(box)) << "after a click on " << id;
    }
    EXPECT_TRUE(closesWith255());
}

TEST_F(ScreenChanges, OnAShrunkScreenDesktopFollowsAndTheDialogIsBroughtBack) {
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(openDialog(960, 600));
    for (int id : {44, 113}) ASSERT_TRUE(clickControl(id));
    EXPECT_TRUE(windowAt(mainWindow(), {0, 0, 1920, 1200}));
    const Box before = xtest::rootBox(d(), dialog);
    ASSERT_TRUE(resize(1024, 768));
    EXPECT_TRUE(windowAt(mainWindow(), {0, 0, 1024, 768}));
    // Still partly on the screen: it stays where it was.
    EXPECT_TRUE(windowAt(dialog, before));
    ASSERT_TRUE(resize(640, 480));
    EXPECT_TRUE(windowAt(mainWindow(), {0, 0, 640, 480}));
    // Wholly off the screen before: now at its right edge, its top (it is
    // taller than the screen) at the screen's.
    EXPECT_TRUE(windowAt(dialog, {640 - before.width(), 0, 640, before.height()}));
    // Its buttons take real clicks again.
    ASSERT_TRUE(clickControl(41));
    ASSERT_TRUE(closeDialogs());
    EXPECT_TRUE(pictureAt(centred(640, 480, 400, 300)));
    EXPECT_TRUE(closesWith255());
}

TEST_F(ScreenChanges, ADraggedPictureKeepsItsPlaceUnlessItWouldBeOffTheScreen) {
    ASSERT_TRUE(startProgram());
    drag(960, 600, -560, -350);
    ASSERT_TRUE(pictureAt({200, 100, 600, 400}));
    ASSERT_TRUE(resize(1024, 768));
    EXPECT_TRUE(pictureAt({200, 100, 600, 400}));
    drag(400, 250, 600, 500);
    ASSERT_TRUE(pictureAt({800, 600, 1200, 900}));
    ASSERT_TRUE(resize(800, 600));
    // Wholly off the new screen: back at its nearest corner.
    EXPECT_TRUE(pictureAt({400, 300, 800, 600}));
    EXPECT_TRUE(closesWith255());
}

TEST_F(ScreenChanges, WithoutMonitorsDesktopIsTheScreenAsItIsNow) {
    ASSERT_TRUE(run("xrandr --output DUMMY0 --off --fb 1920x1200"));
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(pictureAt(centred(1920, 1200, 400, 300)));
    ASSERT_TRUE(run("xrandr --fb 1024x768"));
    server.width = 1024;
    server.height = 768;
    ASSERT_TRUE(openDialog(512, 384));
    ASSERT_TRUE(clickControl(44));
    ASSERT_TRUE(closeDialogs());
    EXPECT_TRUE(windowAt(mainWindow(), {0, 0, 1024, 768}));
    EXPECT_TRUE(pictureAt({0, 0, 1024, 768}));
    EXPECT_TRUE(closesWith255());
}

// No monitor is primary, and the first one listed lies off the screen.
TEST_F(ScreenChanges, WithoutAPrimaryMonitorThePictureGoesToTheOneAtTheCorner) {
    ASSERT_TRUE(run("xrandr --output DUMMY0 --noprimary"));
    ASSERT_TRUE(run("xrandr --setmonitor TINY 1/1x1/1+5000+5000 none"));
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(pictureAt(centred(1920, 1200, 400, 300)));
    EXPECT_TRUE(closesWith255());
}

// The program's address space limited while it runs, just above what it
// uses with the dialog open, then "desktop" on 1920x1200: a work block of
// 2.3 MB fits either way, the shared images (two of 9.2 MB) never, the one
// image of 9.2 MB that XPutImage sends only with the larger room (here the
// plain image needs 14 MB of room and the shared ones 22 MB: 17 MB lies
// between). Each
// shortage is said in one line; the program draws on with what it has or
// ends with 255. Sanitizer builds reserve far more address space than any
// such limit, so only the plain build runs these.
struct Shortage {
    const char *name;
    long roomKb;     // above the program's size with the dialog open
    bool drawsOn;
};

void PrintTo(const Shortage &s, std::ostream *out) { *out << s.name; }

class ShortOfMemory : public ScreensTest, public ::testing::WithParamInterface<Shortage> {};

TEST_P(ShortOfMemory, IsSaidAndThePictureIsDrawnOrTheProgramEnds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build reserves more address space than the limit";
#endif
    const Shortage c = GetParam();
    ASSERT_TRUE(startServer(1920, 1200));
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(openDialog(960, 600));
    long sizeKb = 0;
    std::ifstream status("/proc/" + std::to_string(program.pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) sizeKb = std::stol(line.substr(7));
    ASSERT_GT(sizeKb, 0);
    const rlimit limit = {static_cast<rlim_t>(sizeKb + c.roomKb) * 1024, static_cast<rlim_t>(sizeKb + c.roomKb) * 1024};
    ASSERT_EQ(prlimit(program.pid, RLIMIT_AS, &limit, nullptr), 0) << std::strerror(errno);
    ASSERT_TRUE(clickControl(44));
    const std::string shared = "particles: cannot share memory with the X server for a 1920x1200 picture; "
                               "sending every picture with XPutImage from now on\n";
    const std::string none = "particles: out of memory for a 1920x1200 picture\n";
    if (c.drawsOn) {
        ASSERT_TRUE(closeDialogs());
        EXPECT_TRUE(pictureAt({0, 0, 1920, 1200}));
        ASSERT_TRUE(running()); // and what it said read
        EXPECT_EQ(program.errText, shared);
        EXPECT_TRUE(closesWith255());
    } else {
        ASSERT_TRUE(xtest::waitExit(program, programs::TIMEOUT_MS)) << "still running: " << program.errText;
        EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 255) << program.status;
        EXPECT_EQ(program.errText.substr(0, shared.size() + none.size()), shared + none);
    }
}

INSTANTIATE_TEST_SUITE_P(Room, ShortOfMemory,
                         ::testing::Values(Shortage{"ForOneImage", 17 * 1024, true},
                                           Shortage{"ForTheWorkBlockOnly", 6 * 1024, false}),
                         [](const ::testing::TestParamInfo<Shortage> &info) { return std::string(info.param.name); });

} // namespace

// Screens whose pixels the layer does not draw: one line that says so and
// status 1 at once, not a window that stays black.
class UndrawableScreens : public ScreensTest, public ::testing::WithParamInterface<int> {};

TEST_P(UndrawableScreens, SayWhatTheScreenIsAndEnd) {
    const int depth = GetParam();
    ASSERT_TRUE(startServer(640, 480, {"-screen", "0", "640x480x" + std::to_string(depth)}));
    program = xtest::spawn({PARTICLES_PROBE}, {"DISPLAY=" + server.name});
    ASSERT_TRUE(xtest::waitExit(program, programs::TIMEOUT_MS)) << "still running on a " << depth << "-bit screen";
    EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 1) << program.status;
    // The probe build adds its own account of the work blocks; the program's
    // words are the rest.
    std::string said = program.errText;
    const size_t probe = said.find("probe: work blocks");
    if (probe != std::string::npos) said.erase(probe);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << program.errText;
    EXPECT_NE(program.errText.find("depth " + std::to_string(depth)), std::string::npos) << program.errText;
    EXPECT_FALSE(mainWindow()) << "a window was made before the screen was checked";
}

INSTANTIATE_TEST_SUITE_P(Depths, UndrawableScreens, ::testing::Values(8),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "bit"; });

// 16-bit screens, 565 (depth 16) and 555 (depth 15): the picture in its
// place in orange-fire colours as the server holds them, the desktop around
// it untouched, and the program still ends with 255.
class SixteenBitScreens : public ScreensTest, public ::testing::WithParamInterface<int> {};

TEST_P(SixteenBitScreens, ShowThePictureInItsColours) {
    const int depth = GetParam();
    ASSERT_TRUE(startServer(1024, 768, {"-screen", "0", "1024x768x" + std::to_string(depth)}));
    ASSERT_EQ(DefaultDepth(d(), DefaultScreen(d())), depth);
    ASSERT_TRUE(startProgram());
    Visual *v = DefaultVisual(d(), DefaultScreen(d()));
    // A channel of a server pixel, widened to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (!(mask & 1)) mask >>= 1, ++shift;
        int bits = 0;
        for (unsigned long m = mask; m & 1; m >>= 1) ++bits;
        return static_cast<unsigned>(((pixel >> shift) & mask) << (8 - bits));
    };
    const xtest::Box picture = {312, 234, 712, 534};
    long lit = 0, wrong = 0, outside = 0, uncovered = 0;
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            XImage *image = XGetImage(d(), DefaultRootWindow(d()), 0, 0, 1024, 768, AllPlanes, ZPixmap);
            if (!image) return false;
            const unsigned long desktop = XGetPixel(image, 0, 0);
            lit = wrong = outside = uncovered = 0;
            for (int y = 0; y < 768; ++y)
                for (int x = 0; x < 1024; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    const bool inside = x >= picture.left && x < picture.right && y >= picture.top &&
                                        y < picture.bottom;
                    if (!inside) {
                        outside += p != desktop;
                        continue;
                    }
                    if (p == desktop) {
                        ++uncovered;
                        continue;
                    }
                    const unsigned r = channel(p, v->red_mask), g = channel(p, v->green_mask),
                                   b = channel(p, v->blue_mask);
                    if (r || g || b) ++lit;
                    // Orange fire: red then green, never blue, green never above red.
                    if (b != 0 || g > r) ++wrong;
                }
            XDestroyImage(image);
            return uncovered == 0 && lit > 200;
        },
        programs::TIMEOUT_MS))
        << "no picture on a " << depth << "-bit screen (" << uncovered << " pixels of the desktop, " << lit
        << " lit); stderr: " << program.errText;
    EXPECT_EQ(wrong, 0) << "pixels not of the orange-fire palette";
    EXPECT_EQ(outside, 0) << "pixels drawn outside the picture";
    EXPECT_TRUE(closesWith255());
}

INSTANTIATE_TEST_SUITE_P(Depths, SixteenBitScreens, ::testing::Values(16, 15),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "bit"; });
