// The presentation of what changed, on a private Xvfb: the real frame step
// and the shell's presentFrame over long seeded runs, and after every frame
// both the buffer that was drawn and the screen must equal a full conversion
// of the image, at every zoom, for widths that are and are not DIB widths,
// through XShm and through the XPutImage fallback, while the picture is
// dragged, options change the palette, the tails and the zoom, and another
// window covers the picture and goes, leaving an exposure.
#include <gtest/gtest.h>

#include "appstate.h"
#include "frame.h"
#include "options.h"
#include "platform/x11/internal.h"
#include "shell/mainloop.h"
#include "shell/mainwindow.h"
#include "shell/picture.h"
#include "run.h"
#include "xtest_support.h"

namespace {

constexpr uint32_t DESKTOP = 0x3A6EA5;

struct RunCase {
    const char *name;
    int screenWidth, screenHeight;
    std::vector<int32_t> clicks; // from the defaults, before the first frame
    std::vector<std::string> serverArgs;
};
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class PresentChangesTest : public ::testing::TestWithParam<RunCase> {
protected:
    xtest::Server server;

    void TearDown() override {
        w32x::closeDisplay();
        if (appState.header) releaseWorkBlock();
        xtest::stopServer(server);
    }

    // An option as the dialog applies it.
    static void click(int32_t id) {
        const OptionEffect e = applyOptionCommand(id);
        const ScreenSize screen = screenSize();
        runRebuild(e.rebuild, screen.width, screen.height);
        if (e.rebuild == Rebuild::fullRebuild) applyWindowRegion();
    }

    static void dispatchWaiting() {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    // The image pixel a full conversion shows at window point (x, y); false
    // outside the picture.
    static bool pictureAt(int x, int y, uint32_t &rgb) {
        const Settings &s = appState.settings;
        const ScreenLayout &l = appState.layout;
        const int col = (x - l.imageLeft) >> s.zoomShift, fromTop = (y - l.imageTop) >> s.zoomShift;
        if (x < l.imageLeft || y < l.imageTop || col >= static_cast<int>(s.imageWidth) ||
            fromTop >= static_cast<int>(s.imageHeight))
            return false;
        const PaletteEntry &p = currentPalette()[appState.image[(s.imageHeight - 1 - fromTop) * s.imageWidth + col]];
        rgb = (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
        return true;
    }

    ::testing::AssertionResult bufferIsAFullConversion(int buffer) {
        w32x::WindowRecord *w = w32x::findWindow(shellState.mainWindow);
        const XImage *image = w->surface.images[buffer];
        if (!image) return ::testing::AssertionFailure() << "no buffer " << buffer;
        for (int y = 0; y < w->surface.height; ++y)
            for (int x = 0; x < w->surface.width; ++x) {
                uint32_t rgb;
                if (!pictureAt(x + w->xBounds.left, y + w->xBounds.top, rgb)) continue;
                const uint32_t held =
                    reinterpret_cast<const uint32_t *>(image->data + static_cast<size_t>(y) * image->bytes_per_line)[x] &
                    0xFFFFFF;
                if (held != rgb)
                    return ::testing::AssertionFailure() << "buffer " << buffer << " holds " << std::hex << held
                                                         << " at (" << std::dec << x << ", " << y << "), a full conversion "
                                                         << std::hex << rgb;
            }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult screenIsAFullConversion() {
        RECT r{};
        GetWindowRect(shellState.mainWindow, &r);
        const xtest::Shot shot = xtest::grab(server.display);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                uint32_t rgb = DESKTOP;
                pictureAt(x - r.left, y - r.top, rgb);
                if (shot.at(x, y) != rgb)
                    return ::testing::AssertionFailure() << "the screen shows " << std::hex << shot.at(x, y) << " at ("
                                                         << std::dec << x << ", " << y << "), a full conversion "
                                                         << std::hex << rgb;
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_P(PresentChangesTest, BufferAndScreenShowAFullConversionOfEveryFrame) {
    const RunCase &c = GetParam();
    std::string error;
    ASSERT_TRUE(xtest::startServer(server, c.screenWidth, c.screenHeight, c.serverArgs, DESKTOP, error)) << error;
    ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
    const ScreenSize screen = screenSize();
    startRun(0x5EED1234u, screen.width, screen.height);
    shellState.moduleInstance = GetModuleHandleA(NULL);
    registerMainClass();
    createMainWindow();
    applyWindowRegion();
    ShowWindow(shellState.mainWindow, SW_SHOWNORMAL);
    for (int32_t id : c.clicks) click(id);
    dispatchWaiting();
    Display *d = server.display;

    for (int frame = 0; frame < 160; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        switch (frame) {
        case 30: click(ID_COLOUR_ICE_BLUE); break;
        case 50: click(ID_TAILS_LONG); break;
        case 70: { // a window over the picture, then gone: an exposure
            const ScreenLayout &l = appState.layout;
            const ::Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), l.imageLeft + 10, l.imageTop + 10,
                                                       120, 90, 0, 0, 0xFFFFFF);
            XSetWindowAttributes a{};
            a.override_redirect = True;
            XChangeWindowAttributes(d, cover, CWOverrideRedirect, &a);
            XMapRaised(d, cover);
            XSync(d, False);
            XDestroyWindow(d, cover);
            XSync(d, False);
            xtest::waitFor([] { dispatchWaiting(); return false; }, 50);
            break;
        }
        case 90: { // dragged most of the way off the screen's left edge
            RECT r{};
            GetWindowRect(shellState.mainWindow, &r);
            const ScreenLayout &l = appState.layout;
            const int x = r.left + l.imageLeft + static_cast<int>(appState.settings.imageWidth << appState.settings.zoomShift) - 20;
            const int dx = 3 - std::min(x, c.screenWidth - 1);
            xtest::drag(d, std::min(x, c.screenWidth - 1), r.top + l.imageTop + 20, dx, 7);
            ASSERT_TRUE(xtest::waitFor(
                [&] {
                    dispatchWaiting();
                    RECT now{};
                    GetWindowRect(shellState.mainWindow, &now);
                    return now.left == r.left + dx && now.top == r.top + 7;
                },
                5000));
            break;
        }
        case 120:
            click(appState.settings.zoomShift == 2 ? ID_ZOOM_2X : ID_ZOOM_4X);
            break;
        default: break;
        }
        w32x::WindowRecord *w = w32x::findWindow(shellState.mainWindow);
        const int drawn = w->surface.current;
        computeFrame();
        presentFrame();
        XSync(w32x::display, False);
        dispatchWaiting();
        ASSERT_TRUE(bufferIsAFullConversion(drawn));
        ASSERT_TRUE(screenIsAFullConversion());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PresentChangesTest,
    ::testing::Values(
        RunCase{"defaults", 1024, 768, {ID_COUNT_600}, {}},
        RunCase{"size640at2x", 1024, 768, {ID_WINDOW_640, ID_ZOOM_2X}, {}},
        // Rows of 1366 and 341 bytes are no DIB rows: the shell gives the
        // layer their pitch (HintRowPitch).
        RunCase{"desktop1366at1x", 1366, 768, {ID_WINDOW_DESKTOP, ID_COUNT_600}, {}},
        RunCase{"desktop1366at4x", 1366, 768, {ID_WINDOW_DESKTOP, ID_ZOOM_4X}, {}},
        RunCase{"withoutShm", 1024, 768, {}, {"-extension", "MIT-SHM"}},
        RunCase{"withoutShmDesktopAt2x", 1366, 768, {ID_WINDOW_DESKTOP, ID_ZOOM_2X}, {"-extension", "MIT-SHM"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
