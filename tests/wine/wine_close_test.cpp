// The Windows build under Wine, with the Options dialog the active window:
// a press on the picture, and the window manager's close of it, first ask the
// picture by WM_MOUSEACTIVATE whether to activate it and whether to keep the
// press. The first drag must move the picture and the close must end the
// program, before and after a storm of clicks, with the dialog open or closed
// first; so must a close that comes in the middle of a drag. Each test has
// its own Xvfb without a window manager, as in the other Wine tests; the
// close is sent as a window manager sends it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "wine_support.h"
#include "xtest_support.h"

namespace {

using namespace winetest;

// Windows come and go while the tests look at them; a request about one that
// is gone is no failure here.
int ignoreXErrors(Display *, XErrorEvent *) { return 0; }



// The picture is the middle 400 x 300 of the 1024 x 768 screen.
constexpr xtest::Box PICTURE = {312, 234, 712, 534};

class WineActivationTest : public ::testing::Test {
protected:
    xtest::Server server;
    xtest::Child program;
    std::string trace;
    ::Window main = 0, dialog = 0;

    void SetUp() override {
        XSetErrorHandler(ignoreXErrors);
        ASSERT_TRUE(makePrefix());
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
        trace = ::testing::TempDir() + "activation_trace_" + std::to_string(getpid()) + ".txt";
    }

    void TearDown() override {
        xtest::stop(program);
        killWine();
        xtest::stopServer(server);
        std::remove(trace.c_str());
        removePrefixIfPassed();
    }

    Display *d() { return server.display; }

    ::Window waitForWindow(const char *title, int timeoutMs) {
        ::Window w = 0;
        xtest::waitFor([&] { return xtest::viewable(d(), w = xtest::findWindowByName(d(), title)); }, timeoutMs);
        return xtest::viewable(d(), w) ? w : 0;
    }

    // The trace build under Wine, with the Options dialog opened by a
    // right-click on the picture: the dialog is then the active window.
    ::testing::AssertionResult start(bool withDialog = true) {
        program = xtest::spawn({WINE_PROGRAM, PARTICLES_TRACE_EXE},
                               {"DISPLAY=" + server.name, prefixVar(), "WINEDEBUG=-all",
                                "WINEDLLOVERRIDES=winemenubuilder.exe=d", "PARTICLES_TRACE_FILE=Z:" + trace});
        if (!(main = waitForWindow(TITLE, WINE_START_MS)))
            return ::testing::AssertionFailure() << "no picture; stderr: " << program.errText;
        for (int attempt = 0; attempt < 3 && withDialog && !dialog; ++attempt) {
            xtest::click(d(), 512, 384, 3);
            dialog = waitForWindow("Options", TIMEOUT_MS / 2);
        }
        if (withDialog && !dialog) return ::testing::AssertionFailure() << "no dialog; stderr: " << program.errText;
        return ::testing::AssertionSuccess();
    }

    // A point of the picture that the dialog does not cover.
    bool uncoveredPoint(int &x, int &y) {
        const xtest::Box b = xtest::rootBox(d(), dialog);
        for (y = PICTURE.top + 10; y < PICTURE.bottom - 10; y += 20)
            for (x = PICTURE.left + 10; x < PICTURE.right - 10; x += 20)
                if (x < b.left - 5 || x >= b.right + 5 || y < b.top - 5 || y >= b.bottom + 5) return true;
        return false;
    }

    // Clicks with the left and right buttons over the picture and over the
    // dialog, with a pause now and then so that Wine keeps up. Left presses on
    // the picture start Wine's move loop, which the release ends.
    void storm(int clicks) {
        std::mt19937 random(12);
        for (int i = 0; i < clicks; ++i) {
            const bool onDialog = random() % 2;
            const xtest::Box b = onDialog ? xtest::rootBox(d(), dialog) : PICTURE;
            const int x = std::clamp(b.left + static_cast<int>(random() % b.width()), 0, server.width - 1);
            const int y = std::clamp(b.top + static_cast<int>(random() % b.height()), 0, server.height - 1);
            // Right-clicks on the picture only: the dialog's controls take
            // the left button.
            const unsigned button = onDialog ? 1 : (random() % 3 == 0 ? 3 : 1);
            xtest::click(d(), x, y, button);
            if (i % 20 == 19) usleep(50 * 1000);
        }
    }

    std::string messages() { return "messages:\n" + joined(readLines(trace)); }

    // Never "activate and discard the press" from the picture.
    void expectNoEatenPress() {
        const std::vector<std::string> lines = readLines(trace);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "main WM_MOUSEACTIVATE 2"), 0) << joined(lines);
    }

    ::testing::AssertionResult exitsWith255() {
        if (!xtest::waitExit(program, TIMEOUT_MS)) return ::testing::AssertionFailure() << "still running; " << messages();
        if (!WIFEXITED(program.status)) return ::testing::AssertionFailure() << "ended by a signal";
        if (WEXITSTATUS(program.status) != 255)
            return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(program.status);
        return ::testing::AssertionSuccess();
    }
};

// With the dialog active, a press on the picture first asks the picture
// whether to activate and keep the press: the first drag must move it.
TEST_F(WineActivationTest, WithTheDialogActiveTheFirstDragMovesThePicture) {
    ASSERT_TRUE(start());
    int x = 0, y = 0;
    ASSERT_TRUE(uncoveredPoint(x, y)) << "the dialog covers the picture";
    const xtest::Box before = xtest::rootBox(d(), main);
    xtest::drag(d(), x, y, 40, 30);
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            const xtest::Box now = xtest::rootBox(d(), main);
            return now.left == before.left + 40 && now.top == before.top + 30;
        },
        TIMEOUT_MS))
        << "the picture stays at " << xtest::describe(xtest::rootBox(d(), main)) << "; " << messages();
    expectNoEatenPress();

    xtest::sendDeleteWindow(d(), main);
    EXPECT_TRUE(exitsWith255());
}

// A close that arrives while a drag of the picture is under way (the
// button still down) destroys the window inside the drag's own message
// loop; the program must still end.
TEST_F(WineActivationTest, TheWindowManagersCloseDuringADragEndsTheProgramWith255) {
    ASSERT_TRUE(start(false));
    xtest::movePointer(d(), 512, 384);
    xtest::button(d(), 1, true);
    xtest::movePointer(d(), 530, 400);
    // The drag has begun when the window follows the pointer.
    ASSERT_TRUE(xtest::waitFor([&] { return xtest::rootBox(d(), main).left != 0; }, TIMEOUT_MS)) << messages();
    xtest::sendDeleteWindow(d(), main);
    ASSERT_TRUE(xtest::waitFor([&] { return !xtest::viewable(d(), main); }, TIMEOUT_MS)) << messages();
    xtest::button(d(), 1, false);
    EXPECT_TRUE(exitsWith255());
}

struct Case {
    const char *name;
    bool storm;            // random clicks over the picture and the dialog first
    bool closeDialogFirst; // the dialog's close, then the picture's
    bool endOnPicture;     // the storm's last click on the picture, not the dialog
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class WineCloseTest : public WineActivationTest, public ::testing::WithParamInterface<Case> {};

TEST_P(WineCloseTest, TheWindowManagersCloseOfThePictureEndsTheProgramWith255) {
    const Case c = GetParam();
    ASSERT_TRUE(start());
    if (c.storm) {
        storm(400);
        ASSERT_TRUE(xtest::viewable(d(), dialog)) << messages();
        // A last click on the dialog's free space, or on the picture.
        const xtest::Box b = xtest::rootBox(d(), dialog);
        int x = b.left + 4, y = b.top + 4;
        ASSERT_TRUE(!c.endOnPicture || uncoveredPoint(x, y));
        xtest::click(d(), x, y);
    }
    ASSERT_FALSE(xtest::waitExit(program, 300)) << "ended early; stderr: " << program.errText;

    if (c.closeDialogFirst) {
        xtest::sendDeleteWindow(d(), dialog);
        ASSERT_TRUE(xtest::waitFor([&] { return !xtest::viewable(d(), dialog); }, TIMEOUT_MS))
            << "the dialog stays; " << messages();
    }
    xtest::sendDeleteWindow(d(), main);
    EXPECT_TRUE(exitsWith255());
    expectNoEatenPress();
}

INSTANTIATE_TEST_SUITE_P(Cases, WineCloseTest,
                         ::testing::Values(Case{"DialogOpen", false, false, false},
                                           Case{"DialogClosedFirst", false, true, false},
                                           Case{"StormThenDialogOpen", true, false, false},
                                           Case{"StormThenDialogClosedFirst", true, true, false},
                                           Case{"StormOnPictureThenDialogOpen", true, false, true},
                                           Case{"StormOnPictureThenDialogClosedFirst", true, true, true}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
