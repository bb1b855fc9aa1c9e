// The shell's window and presentation through the layer, in this process, on
// a private Xvfb: every image pixel must land in its place on the screen, for
// widths that are and are not DIB widths, for zooms, for a picture larger
// than the screen, and through both ways of reaching the server.
#include <gtest/gtest.h>

#include <chrono>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "appstate.h"
#include "options.h"
#include "platform/x11/internal.h"
#include "shell/mainloop.h"
#include "shell/mainwindow.h"
#include "shell/picture.h"
#include "random.h"
#include "run.h"
#include "xtest_support.h"

namespace {

constexpr uint32_t DESKTOP = 0x3A6EA5;

class ServerTest : public ::testing::Test {
protected:
    xtest::Server server;

    void startScreen(int width, int height, const std::vector<std::string> &serverArgs = {}) {
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, width, height, serverArgs, DESKTOP, error)) << error;
        ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
    }

    void TearDown() override {
        w32x::closeDisplay();
        if (appState.header) releaseWorkBlock();
        xtest::stopServer(server);
    }

    // The startup's window steps for these settings, with an image whose
    // every index has a colour of its own, so a misplaced pixel shows.
    static void showPicture(uint32_t imageWidth, uint32_t imageHeight, uint32_t zoomShift) {
        const ScreenSize screen = screenSize();
        startRun(RANDOM_INITIAL_STATE, screen.width, screen.height);
        appState.settings.imageWidth = imageWidth;
        appState.settings.imageHeight = imageHeight;
        appState.settings.zoomShift = zoomShift;
        runRebuild(Rebuild::fullRebuild, screen.width, screen.height);
        paintPattern();
        shellState.moduleInstance = GetModuleHandleA(NULL);
        registerMainClass(); // once per process; later calls find it registered
        createMainWindow();
        applyWindowRegion();
        ShowWindow(shellState.mainWindow, SW_SHOWNORMAL);
        presentFrame();
        XSync(w32x::display, False);
    }

    static void paintPattern() {
        const Settings &s = appState.settings;
        PaletteEntry *palette = currentPalette();
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), 0};
        for (uint32_t r = 0; r < s.imageHeight; ++r)
            for (uint32_t c = 0; c < s.imageWidth; ++c) appState.image[r * s.imageWidth + c] = (r * 31 + c * 17) & 0xFF;
    }

    // Dispatches messages as the main loop does, without frames.
    static void dispatchWaiting() {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    static uint32_t colourOf(uint8_t index) {
        const PaletteEntry &p = currentPalette()[index];
        return (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
    }

    // What the screen should show at (x, y) with the picture's top-left
    // corner at (left, top) in root coordinates.
    static uint32_t expectedAt(int x, int y, int left, int top) {
        const Settings &s = appState.settings;
        const int w = static_cast<int>(s.imageWidth << s.zoomShift), h = static_cast<int>(s.imageHeight << s.zoomShift);
        if (x < left || y < top || x >= left + w || y >= top + h) return DESKTOP;
        const uint32_t col = static_cast<uint32_t>(x - left) >> s.zoomShift;
        const uint32_t row = s.imageHeight - 1 - (static_cast<uint32_t>(y - top) >> s.zoomShift);
        return colourOf(appState.image[row * s.imageWidth + col]);
    }

    ::testing::AssertionResult screenShowsPictureAt(int left, int top) {
        const xtest::Shot shot = xtest::grab(server.display);
        int wrong = 0;
        std::string first;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (shot.at(x, y) != expectedAt(x, y, left, top) && wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                            std::to_string(shot.at(x, y)) + ", expected " + std::to_string(expectedAt(x, y, left, top));
        if (wrong) return ::testing::AssertionFailure() << wrong << " pixels wrong, the first at " << first;
        return ::testing::AssertionSuccess();
    }
};

struct PresentCase {
    const char *name;
    int screenWidth, screenHeight;
    uint32_t imageWidth, imageHeight, zoomShift;
    std::vector<std::string> serverArgs;
    w32x::BlitPath path;
};
void PrintTo(const PresentCase &c, std::ostream *os) { *os << c.name; }

class PresentTest : public ServerTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(PresentTest, EveryImagePixelLandsInItsPlace) {
    const PresentCase &c = GetParam();
    startScreen(c.screenWidth, c.screenHeight, c.serverArgs);
    showPicture(c.imageWidth, c.imageHeight, c.zoomShift);
    EXPECT_EQ(w32x::blitPath(), c.path);
    const ScreenLayout &l = appState.layout;
    EXPECT_TRUE(screenShowsPictureAt(l.imageLeft, l.imageTop));
}

using w32x::BlitPath;
INSTANTIATE_TEST_SUITE_P(
    Layouts, PresentTest,
    ::testing::Values(
        PresentCase{"default400x300", 1024, 768, 400, 300, 0, {}, BlitPath::shm},
        PresentCase{"size640x480at4x", 1024, 768, 160, 120, 2, {}, BlitPath::shm},
        // "desktop" on a 1366-wide screen: rows of 1366 and 341 bytes are no
        // DIB rows, drawn with their pitch (HintRowPitch).
        PresentCase{"desktop1366at1x", 1366, 768, 1366, 768, 0, {}, BlitPath::shm},
        PresentCase{"desktop1366at4x", 1366, 768, 341, 192, 2, {}, BlitPath::shm},
        PresentCase{"desktop1366at2x", 1366, 768, 683, 384, 1, {}, BlitPath::shm},
        // Larger than the screen: the middle shows, the edges are cut.
        PresentCase{"size800x600on640x480", 640, 480, 800, 600, 0, {}, BlitPath::shm},
        PresentCase{"withoutShm", 1024, 768, 400, 300, 0, {"-extension", "MIT-SHM"}, BlitPath::putImage},
        PresentCase{"withoutShmDesktopAt4x", 1366, 768, 341, 192, 2, {"-extension", "MIT-SHM"}, BlitPath::putImage}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerTest, FramesAfterFramesKeepTheirPlaceWithBothBuffers) {
    // Two images alternate on the way to the server; each frame must show
    // whole, whichever buffer it went through.
    startScreen(1024, 768);
    showPicture(400, 300, 0);
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        for (uint32_t i = 0; i < appState.settings.pixelCount; ++i) appState.image[i] = (i + frame * 40) & 0xFF;
        presentFrame();
        XSync(w32x::display, False);
        ASSERT_TRUE(screenShowsPictureAt(312, 234));
    }
}

// The paced loop's wait between frames: asked to wake for posted messages
// only, it sleeps through what the server sends (the completion of the
// frame just put, a window manager's close), which the next PeekMessageA
// reads; a posted message ends it at once. Asked to wake for input, the
// completion alone ends it.
TEST_F(ServerTest, AWaitForPostedMessagesSleepsThroughWhatTheServerSends) {
    startScreen(1024, 768);
    showPicture(400, 300, 0);
    dispatchWaiting();
    const auto waitFor = [](DWORD mask, DWORD milliseconds, DWORD &answer) {
        const auto start = std::chrono::steady_clock::now();
        answer = MsgWaitForMultipleObjects(0, NULL, FALSE, milliseconds, mask);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // A frame that changes every pixel: its put has a completion to come.
    auto presentAnother = [frame = 0]() mutable {
        ++frame;
        for (uint32_t i = 0; i < appState.settings.pixelCount; ++i) appState.image[i] = (i + frame * 40) & 0xFF;
        presentFrame();
    };
    const ::Window window = xtest::findWindowByName(server.display, "Virudarazed's Particles");
    ASSERT_NE(window, 0u);
    presentAnother();
    xtest::sendDeleteWindow(server.display, window);
    XSync(server.display, False);
    DWORD answer = 0;
    EXPECT_GE(waitFor(QS_POSTMESSAGE, 300, answer), 295);
    EXPECT_EQ(answer, static_cast<DWORD>(WAIT_TIMEOUT));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_CLOSE));

    PostMessageA(shellState.mainWindow, WM_SYSCOMMAND, 0, 0);
    EXPECT_LT(waitFor(QS_POSTMESSAGE, 10000, answer), 5000);
    EXPECT_EQ(answer, static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)); // taken, not dispatched

    presentAnother();
    EXPECT_LT(waitFor(QS_ALLINPUT, 10000, answer), 5000);
    EXPECT_EQ(answer, static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST_F(ServerTest, ARegionSetAfterADragKeepsTheWindowsNewPosition) {
    startScreen(1024, 768);
    showPicture(400, 300, 0);
    xtest::drag(server.display, 500, 400, -100, 50);
    RECT r{};
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            dispatchWaiting();
            GetWindowRect(shellState.mainWindow, &r);
            return r.left == -100 && r.top == 50;
        },
        5000))
        << "the window is at " << r.left << ", " << r.top;
    // The full rebuild of a size change, while the drag's notices are still
    // on their way.
    appState.settings.imageWidth = 640;
    appState.settings.imageHeight = 480;
    const ScreenSize screen = screenSize();
    runRebuild(Rebuild::fullRebuild, screen.width, screen.height);
    paintPattern();
    applyWindowRegion();
    XSync(w32x::display, False);
    dispatchWaiting();
    GetWindowRect(shellState.mainWindow, &r);
    EXPECT_EQ(r.left, -100);
    EXPECT_EQ(r.top, 50);
    presentFrame();
    XSync(w32x::display, False);
    EXPECT_TRUE(screenShowsPictureAt(192 - 100, 144 + 50));
}

// Longs of a 32-bit property; empty when it is missing.
std::vector<unsigned long> longsOf(Display *d, ::Window w, const char *name) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 20, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<unsigned long *>(data), reinterpret_cast<unsigned long *>(data) + count);
    if (data) XFree(data);
    return values;
}

TEST_F(ServerTest, MainWindowIsAnUndecoratedManagedWindowWithTitleClassCloseAndIcon) {
    startScreen(1024, 768);
    showPicture(400, 300, 0);
    Display *d = server.display;
    const ::Window w = w32x::findWindow(shellState.mainWindow)->xWindow;
    const std::string title = "Virudarazed's Particles";

    char *name = nullptr;
    ASSERT_TRUE(XFetchName(d, w, &name));
    EXPECT_EQ(name, title);
    XFree(name);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, w, &hint));
    EXPECT_EQ(hint.res_name, title);
    EXPECT_EQ(hint.res_class, title);
    XFree(hint.res_name);
    XFree(hint.res_class);

    XWindowAttributes attributes;
    XGetWindowAttributes(d, w, &attributes);
    EXPECT_FALSE(attributes.override_redirect) << "window managers must see it, for its taskbar entry and close";
    // Only as large as the region, where the region is.
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 300);
    int x, y;
    ::Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 312);
    EXPECT_EQ(y, 234);

    const auto motif = longsOf(d, w, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_TRUE(motif[0] & 2) << "decorations field not in use";
    EXPECT_EQ(motif[2], 0u) << "decorated";

    Atom *protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(d, w, &protocols, &count));
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    EXPECT_NE(std::find(protocols, protocols + count, deleteWindow), protocols + count);
    XFree(protocols);

    // The class icon: 32 x 32, opaque, more than one colour.
    const auto icon = longsOf(d, w, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    for (size_t i = 2; i < icon.size(); ++i) ASSERT_EQ((icon[i] & 0xFFFFFFFFu) >> 24, 0xFFu) << "pixel " << i - 2 << " not opaque";
    EXPECT_NE(std::count(icon.begin() + 2, icon.end(), icon[2]), 32 * 32);

    const auto pid = longsOf(d, w, "_NET_WM_PID");
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_EQ(pid[0], static_cast<unsigned long>(getpid()));
    XWMHints *wmHints = XGetWMHints(d, w);
    ASSERT_NE(wmHints, nullptr);
    EXPECT_TRUE((wmHints->flags & InputHint) && wmHints->input) << "it takes no keys";
    XFree(wmHints);
    // Its own position and a size that cannot change, where it is.
    XSizeHints sizeHints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, w, &sizeHints, &supplied));
    EXPECT_TRUE(sizeHints.flags & USPosition);
    EXPECT_EQ(sizeHints.x, 312);
    EXPECT_EQ(sizeHints.y, 234);
    ASSERT_TRUE(sizeHints.flags & PMinSize);
    ASSERT_TRUE(sizeHints.flags & PMaxSize);
    EXPECT_EQ(sizeHints.min_width, 400);
    EXPECT_EQ(sizeHints.max_height, 300);
}

// Some window managers (weston's for X clients) place a window where its X
// window was created and take no move before its first map as the
// program's: the window that is mapped must have been created where it
// shows, although the main window starts screen-sized and its region then
// leaves only the picture.
TEST_F(ServerTest, TheMainWindowIsMappedWhereItsXWindowWasCreated) {
    startScreen(1024, 768);
    Display *d = server.display;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    showPicture(400, 300, 0);
    const ::Window w = w32x::findWindow(shellState.mainWindow)->xWindow;
    XSync(d, False);
    bool created = false, mapped = false;
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == CreateNotify && e.xcreatewindow.window == w) {
            created = true;
            EXPECT_FALSE(mapped);
            EXPECT_EQ(e.xcreatewindow.x, 312);
            EXPECT_EQ(e.xcreatewindow.y, 234);
            EXPECT_EQ(e.xcreatewindow.width, 400);
            EXPECT_EQ(e.xcreatewindow.height, 300);
        }
        if (e.type == MapNotify && e.xmap.window == w) mapped = true;
    }
    EXPECT_TRUE(created);
    EXPECT_TRUE(mapped);
}

TEST_F(ServerTest, ThePrimaryMonitorIsTheScreenAndItsCornerTheOrigin) {
    std::string error;
    ASSERT_TRUE(xtest::startServer(server, 1600, 900, {}, DESKTOP, error)) << error;
    Display *d = server.display;
    const ::Window root = DefaultRootWindow(d);
    const struct {
        const char *name;
        int x, y, width, height;
        bool primary;
    } monitors[] = {{"LEFT", 0, 0, 800, 600, false}, {"RIGHT", 800, 100, 640, 480, true}};
    for (const auto &m : monitors) {
        XRRMonitorInfo *info = XRRAllocateMonitor(d, 0);
        info->name = XInternAtom(d, m.name, False);
        info->primary = m.primary;
        info->x = m.x;
        info->y = m.y;
        info->width = m.width;
        info->height = m.height;
        info->mwidth = m.width / 4;
        info->mheight = m.height / 4;
        XRRSetMonitor(d, root, info);
        XFree(info);
    }
    XSync(d, False);
    ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    showPicture(400, 300, 0);
    EXPECT_TRUE(screenShowsPictureAt(800 + 120, 100 + 90));
}

} // namespace
