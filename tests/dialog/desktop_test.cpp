// The real program under the window managers people use, stacking and
// tiling: each test starts its own Xvfb and the window manager, runs the
// program and does what a new user does first. The picture must come up
// centred on the desktop (a tiling window manager must float it), drag by
// the drag, open one focused "Options" that has no taskbar entry of its own
// and offers only move and close, turn grey with "old movie", and end with
// 255 when the window manager closes it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "dialog_support.h"
#include "settings.h"

namespace {

using xtest::Box;

constexpr uint32_t DESKTOP = 0x3A6EA5;
constexpr char TITLE[] = "Virudarazed's Particles";
constexpr int WIDTH = 1280, HEIGHT = 1024;
constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;
// The part of the screen the tests look at: panels and taskbars stay outside.
constexpr Box MIDDLE = {160, 120, 1120, 904};

Box centred(int width, int height, int dx = 0, int dy = 0) {
    const int left = (WIDTH - width) / 2 + dx, top = (HEIGHT - height) / 2 + dy;
    return {left, top, left + width, top + height};
}

bool orangeFire(uint32_t p) { return (p & 0xFF) == 0 && (p >> 16) >= ((p >> 8) & 0xFF); }
bool grey(uint32_t p) { return (p >> 16) == ((p >> 8) & 0xFF) && (p >> 16) == (p & 0xFF); }
bool inside(const Box &b, int x, int y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

int ignoreErrors(Display *, XErrorEvent *) { return 0; }

struct Manager {
    const char *name;
    // What the window manager still lists among the dialog's allowed
    // actions although the dialog's hints ask for move and close only.
    std::vector<std::string> stillAllowed;
};

void PrintTo(const Manager &m, std::ostream *out) { *out << m.name; }

class DesktopTest : public ::testing::TestWithParam<Manager> {
protected:
    xtest::Server server;
    xtest::Child wm, program;
    ::Window other = 0;

    Display *d() { return server.display; }

    void SetUp() override {
        XSetErrorHandler(ignoreErrors);
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, WIDTH, HEIGHT, {}, DESKTOP, error)) << error;
        ASSERT_TRUE(xtest::startWindowManager(server, GetParam().name, wm, error)) << error;
        // Whatever the window manager did to the root, the desktop is ours.
        XSetWindowBackground(d(), DefaultRootWindow(d()), DESKTOP);
        XClearWindow(d(), DefaultRootWindow(d()));
        XSync(d(), False);
    }

    void TearDown() override {
        xtest::stop(program);
        xtest::stop(wm);
        xtest::stopServer(server);
    }

    // Waits until the middle of the screen shows exactly the desktop and a
    // picture covering `expected`, whose pixels all pass `colour`.
    ::testing::AssertionResult pictureAt(const Box &expected, bool (*colour)(uint32_t)) {
        Box box{};
        std::string problem;
        const bool ok = xtest::waitFor(
            [&] {
                const xtest::Shot shot = xtest::grab(d(), MIDDLE);
                box = xtest::changedBox(shot, DESKTOP);
                if (box != expected) return problem = "covers " + xtest::describe(box), false;
                for (int y = expected.top; y < expected.bottom; ++y)
                    for (int x = expected.left; x < expected.right; ++x)
                        if (!colour(shot.at(x, y)))
                            return problem = "pixel " + std::to_string(x) + "," + std::to_string(y), false;
                return true;
            },
            TIMEOUT_MS);
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the picture " << problem << " instead of " << xtest::describe(expected)
                                             << "; stderr: " << program.errText;
    }

    ::Window activeWindow() {
        const std::vector<unsigned long> active = xtest::property32(d(), DefaultRootWindow(d()), "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }

    // Another program's window in the top-left corner, active: the dialog
    // must take the focus from it.
    void startOtherProgram() {
        other = XCreateSimpleWindow(d(), DefaultRootWindow(d()), 0, 0, 120, 60, 0, 0, 0x808080);
        XStoreName(d(), other, "Other");
        XSizeHints hints{};
        hints.flags = USPosition | PMinSize | PMaxSize;
        hints.min_width = hints.max_width = 120;
        hints.min_height = hints.max_height = 60;
        XSetWMNormalHints(d(), other, &hints);
        XMapWindow(d(), other);
        XSync(d(), False);
        ASSERT_TRUE(xtest::waitFor(
            [&] {
                if (!xtest::viewable(d(), other)) return false;
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = other;
                e.xclient.message_type = XInternAtom(d(), "_NET_ACTIVE_WINDOW", False);
                e.xclient.format = 32;
                e.xclient.data.l[0] = 2; // a pager: the user's choice
                XSendEvent(d(), DefaultRootWindow(d()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
                XSync(d(), False);
                return xtest::waitFor([&] { return activeWindow() == other; }, 200);
            },
            TIMEOUT_MS))
            << "the other program's window never became active";
    }
};

TEST_P(DesktopTest, ThePictureFloatsCentredDragsAndOpensOneFocusedDialog) {
    program = xtest::spawn({PARTICLES_PROGRAM}, {"DISPLAY=" + server.name});
    ASSERT_TRUE(pictureAt(centred(400, 300), orangeFire)) << "not centred on the desktop";

    xtest::drag(d(), 700, 500, 100, -60);
    const Box moved = centred(400, 300, 100, -60);
    ASSERT_TRUE(pictureAt(moved, orangeFire)) << "the drag did not move it by the drag";

    startOtherProgram();
    xtest::click(d(), moved.left + 20, moved.top + 20, 3);
    std::vector<::Window> shown;
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            shown.clear();
            for (::Window w : xtest::findWindowsByName(d(), "Options"))
                if (xtest::viewable(d(), w)) shown.push_back(w);
            return !shown.empty();
        },
        TIMEOUT_MS))
        << "no Options window; stderr: " << program.errText;
    ASSERT_EQ(shown.size(), 1u);
    const ::Window dialog = shown.front();
    EXPECT_TRUE(xtest::waitFor([&] { return activeWindow() == dialog; }, TIMEOUT_MS))
        << "the active window is " << activeWindow() << ", not the dialog " << dialog;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(d(), &focus, &revert);
    EXPECT_EQ(focus, dialog) << "the keyboard focus is elsewhere";

    // No taskbar or pager entry: the state the window manager keeps for it.
    std::vector<std::string> states;
    for (unsigned long a : xtest::property32(d(), dialog, "_NET_WM_STATE")) states.push_back(xtest::atomName(d(), a));
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end())
        << ::testing::PrintToString(states);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_PAGER"), states.end())
        << ::testing::PrintToString(states);
    // Move and close, nothing that changes its size or hides it (where the
    // window manager says what it allows).
    std::vector<std::string> offered;
    for (unsigned long a : xtest::property32(d(), dialog, "_NET_WM_ALLOWED_ACTIONS"))
        offered.push_back(xtest::atomName(d(), a));
    if (!offered.empty()) {
        for (const char *needed : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"})
            EXPECT_NE(std::find(offered.begin(), offered.end(), needed), offered.end()) << needed;
        std::vector<std::string> unwanted = {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                             "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_MINIMIZE"};
        for (const std::string &kept : GetParam().stillAllowed) std::erase(unwanted, kept);
        for (const std::string &action : unwanted)
            EXPECT_EQ(std::find(offered.begin(), offered.end(), action), offered.end()) << action << " is offered";
    }

    // "old movie": the picture turns grey where the dialog leaves it free.
    std::string error;
    const std::vector<dialogtest::ScreenControl> controls = dialogtest::screenControls(d(), dialog, error);
    ASSERT_FALSE(controls.empty()) << error;
    const dialogtest::ScreenControl *oldMovie = dialogtest::controlWithId(controls, ID_COLOUR_OLD_MOVIE);
    ASSERT_NE(oldMovie, nullptr);
    const Box button = xtest::rootBox(d(), oldMovie->window);
    xtest::click(d(), (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    const Box frame = xtest::rootBox(d(), xtest::frameOf(d(), dialog));
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            const xtest::Shot shot = xtest::grab(d(), moved);
            int lit = 0;
            for (int y = moved.top; y < moved.bottom; ++y)
                for (int x = moved.left; x < moved.right; ++x) {
                    if (inside(frame, x, y)) continue;
                    const uint32_t p = shot.at(x, y);
                    if (!grey(p)) return false;
                    lit += p != 0;
                }
            return lit > 50;
        },
        TIMEOUT_MS))
        << "the picture did not turn grey";

    // The window manager's close, asked of it as a taskbar asks.
    const ::Window main = xtest::findWindowByName(d(), TITLE);
    xtest::askWindowManagerToClose(d(), main);
    ASSERT_TRUE(xtest::waitExit(program, TIMEOUT_MS)) << "the program still runs";
    ASSERT_TRUE(WIFEXITED(program.status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(program.status), 255);
}

// Openbox lets no client take minimising away (it reads only the Motif
// hints' resize and move); the others honour what the hints say.
INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopTest,
                         ::testing::Values(Manager{"openbox", {"_NET_WM_ACTION_MINIMIZE"}}, Manager{"xfwm4", {}},
                                           Manager{"fluxbox", {}}, Manager{"icewm", {}}, Manager{"i3", {}}),
                         [](const ::testing::TestParamInfo<Manager> &info) { return std::string(info.param.name); });

} // namespace
