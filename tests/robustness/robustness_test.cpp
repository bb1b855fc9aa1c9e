// Storms of input over the real program: random clicks, drags and keys over
// the picture and the dialog, the dialog opened and closed in every way, and
// window size, zoom and count switched as fast as the clicks go. Seeded, so a
// failure repeats; the program must keep running throughout and still end
// with status 255 when its window is closed.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "program_support.h"
#include "settings.h"

namespace {

using programs::Dice;
using xtest::Box;

constexpr int WIDTH = 1024, HEIGHT = 768;
constexpr int STORM_EVENTS = 6000;

class StormTest : public programs::ProgramTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(startServer(WIDTH, HEIGHT));
    }
    void TearDown() override {
        std::printf("events sent: %ld\n", eventsSent);
        programs::ProgramTest::TearDown();
    }

    // A point in the box, or anywhere when it is empty.
    static void pointIn(Dice &dice, const Box &b, int &x, int &y) {
        const Box area = b.width() > 0 && b.height() > 0 ? b : Box{0, 0, WIDTH, HEIGHT};
        x = std::clamp(area.left + static_cast<int>(dice.below(static_cast<uint32_t>(area.width()))), 0, WIDTH - 1);
        y = std::clamp(area.top + static_cast<int>(dice.below(static_cast<uint32_t>(area.height()))), 0, HEIGHT - 1);
    }

    // Thousands of events, aimed at the dialog when it shows, else at the
    // picture, now and then anywhere; the program is checked as it goes.
    void runStorm(uint64_t seed) {
        Dice dice{seed};
        const char *keys[] = {"a", "z", "space", "Return", "Escape", "Tab", "Left", "Up", "F1", "F10",
                              "BackSpace", "Delete", "Home", "Menu", "1", "KP_Enter"};
        const long start = eventsSent;
        Box dialogBox{}, pictureBox{};
        ::Window mainNow = 0;
        for (int step = 0; eventsSent - start < STORM_EVENTS; ++step) {
            // Where the windows are, every few steps: walking the tree for
            // every event would slow the storm down under a window manager.
            if (step % 16 == 0) {
                const std::vector<::Window> shown = dialogsShown();
                mainNow = mainWindow();
                dialogBox = shown.empty() ? Box{} : xtest::rootBox(d(), shown.front());
                pictureBox = mainNow ? xtest::rootBox(d(), mainNow) : Box{};
            }
            Box target = {0, 0, WIDTH, HEIGHT};
            const uint32_t aim = dice.below(10);
            if (aim < 5 && dialogBox.width() > 0) target = dialogBox;
            else if (aim < 9 && pictureBox.width() > 0) target = pictureBox;
            int x, y;
            pointIn(dice, target, x, y);
            const uint32_t what = dice.below(100);
            if (what < 45) click(x, y);
            else if (what < 55) click(x, y, 3);
            else if (what < 60) click(x, y, 2 + 2 * dice.below(2)); // middle, wheel up
            else if (what < 70) {
                // A drag that would take the picture's middle off the
                // screen goes the other way, so that later right-clicks and
                // the checks at the end still find the picture.
                int dx = static_cast<int>(dice.below(201)) - 100, dy = static_cast<int>(dice.below(201)) - 100;
                const int cx = (pictureBox.left + pictureBox.right) / 2, cy = (pictureBox.top + pictureBox.bottom) / 2;
                if (cx + dx < 50 || cx + dx > WIDTH - 50) dx = -dx;
                if (cy + dy < 50 || cy + dy > HEIGHT - 50) dy = -dy;
                drag(x, y, dx, dy);
                if (mainNow) pictureBox = xtest::rootBox(d(), mainNow);
            }
            else if (what < 75) move(x, y);
            else key(keys[dice.below(std::size(keys))]);
            if (step % 200 == 0) {
                ASSERT_TRUE(running()) << "seed " << seed << ": " << program.errText;
            }
        }
        ASSERT_TRUE(running()) << "seed " << seed << ": " << program.errText;
    }
};

// Random input over the picture and the dialog, with and without a window
// manager, and the close. Without one, first, still answering: a reset from
// a fresh dialog opened on the picture wherever the storm dragged it. (Under
// openbox the storm's clicks on the desktop reach its menus, which may take
// the picture to another desktop, so no dialog is opened there after it.)
struct Storm {
    const char *name;
    bool windowManager;
    uint32_t seed;
    bool resetAfter;
};
void PrintTo(const Storm &s, std::ostream *os) { *os << s.name; }

class RandomInputTest : public StormTest, public ::testing::WithParamInterface<Storm> {};

TEST_P(RandomInputTest, KeepsTheProgramRunningAndAnswering) {
    if (GetParam().windowManager) {
        ASSERT_TRUE(startOpenbox());
    }
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(openDialog(WIDTH / 2, HEIGHT / 2));
    runStorm(GetParam().seed);
    ASSERT_TRUE(closeDialogs());
    if (GetParam().resetAfter) {
        const Box picture = xtest::rootBox(d(), mainWindow());
        ASSERT_TRUE(openDialog((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2));
        ASSERT_TRUE(clickControl(ID_RESET));
        ASSERT_TRUE(closeDialogs());
    }
    EXPECT_TRUE(closesWith255());
}

INSTANTIATE_TEST_SUITE_P(Storms, RandomInputTest,
                         ::testing::Values(Storm{"overPictureAndDialog", false, 0x5107A001u, true},
                                           Storm{"underAWindowManager", true, 0x5107A002u, false}),
                         [](const ::testing::TestParamInfo<Storm> &info) { return std::string(info.param.name); });

// Every way the dialog closes, in turn, many times over: our own close box,
// the window manager's close message, the picture closed under the open
// dialog at the end. A right-click on an open dialog's picture and Escape
// change nothing.
TEST_F(StormTest, TheDialogOpensAndClosesEveryWay) {
    ASSERT_TRUE(startProgram());
    const Box picture = xtest::rootBox(d(), mainWindow());
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(openDialog(picture.left + 5, picture.top + 5)) << "round " << round;
        const Box b = xtest::rootBox(d(), dialog);
        click(picture.left + 5, picture.top + 5, 3); // a second right-click: no second dialog
        key("Escape");
        switch (round % 3) {
        case 0: click(b.right - 13, b.top + 12); break; // our close box
        case 1: xtest::sendDeleteWindow(d(), dialog), ++eventsSent; break;
        case 2: ASSERT_TRUE(clickControl(53 + round % 2 * -2)); // a rebuild first, then the close message
            xtest::sendDeleteWindow(d(), dialog), ++eventsSent;
            break;
        }
        ASSERT_TRUE(xtest::waitFor([&] { return dialogsShown().empty(); }, programs::TIMEOUT_MS)) << "round " << round;
        EXPECT_LE(xtest::findWindowsByName(d(), "Options").size(), 1u) << "round " << round;
        ASSERT_TRUE(running()) << program.errText;
    }
    ASSERT_TRUE(openDialog(picture.left + 5, picture.top + 5));
    EXPECT_TRUE(closesWith255()); // the picture closed while the dialog is open
}

// Under openbox the dialog is framed; its close comes from the window
// manager (the close message, or Alt+F4 on the focused dialog).
TEST_F(StormTest, TheDialogOpensAndClosesUnderAWindowManager) {
    ASSERT_TRUE(startOpenbox());
    ASSERT_TRUE(startProgram());
    const Box picture = xtest::rootBox(d(), mainWindow());
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(openDialog(picture.left + 5, picture.top + 5)) << "round " << round;
        if (round % 2 == 0) {
            xtest::sendDeleteWindow(d(), dialog), ++eventsSent;
        } else {
            // Alt+F4 goes to the focused window: the dialog, once openbox
            // has focused it.
            xtest::waitFor([&] {
                ::Window focus;
                int revert;
                XGetInputFocus(d(), &focus, &revert);
                return focus == dialog;
            }, 2000);
            xtest::key(d(), "Alt_L", true);
            key("F4");
            xtest::key(d(), "Alt_L", false);
            eventsSent += 2;
        }
        ASSERT_TRUE(xtest::waitFor([&] { return dialogsShown().empty(); }, programs::TIMEOUT_MS)) << "round " << round;
        ASSERT_TRUE(running()) << "round " << round << ": " << program.errText;
    }
    EXPECT_TRUE(closesWith255());
}

// Window size, zoom and count clicked as fast as the clicks go, with no wait
// for the rebuilds in between; then "Reset to default" brings back the
// 400x300 picture in the middle.
TEST_F(StormTest, SizeZoomAndCountSwitchedQuickly) {
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(openDialog(WIDTH / 2, HEIGHT / 2));
    Dice dice{0x5107A003u};
    const int ids[] = {41, 42, 43, 44, 111, 112, 113, 51, 52, 53, 31, 32, 33, 34, 84};
    for (int i = 0; i < 600; ++i) {
        ASSERT_TRUE(clickControl(ids[dice.below(std::size(ids))]));
        if (i % 100 == 99) {
            ASSERT_TRUE(running()) << program.errText;
        }
    }
    ASSERT_TRUE(clickControl(ID_RESET));
    ASSERT_TRUE(closeDialogs());
    const int left = (WIDTH - 400) / 2, top = (HEIGHT - 300) / 2;
    EXPECT_TRUE(pictureAt({left, top, left + 400, top + 300}));
    EXPECT_TRUE(closesWith255());
}

// The program's resident memory in KiB, from /proc.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A long run, not part of the suite (scripts/soak.sh runs it): storms and
// option switches in turn for PARTICLES_SOAK_SECONDS (default 600), with the
// resident memory sampled after each round in the same state (defaults,
// dialog closed), so the samples compare. It must stay flat once the first
// minute is over: the end at most 10 % above the one-minute sample.
TEST_F(StormTest, DISABLED_Soak) {
    const char *text = std::getenv("PARTICLES_SOAK_SECONDS");
    const int seconds = text ? std::atoi(text) : 600;
    ASSERT_TRUE(startProgram());
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long atStart = residentKiB(program.pid);
    long peak = atStart;
    // Each round's sample, by the time it was taken: a single sample swings
    // by a fifth from round to round, the lowest over a minute does not.
    std::vector<std::pair<double, long>> samples;
    std::printf("soak: %.0f s rss %ld KiB (start)\n", elapsed(), atStart);
    const int ids[] = {11, 12, 13, 21, 22, 23, 31, 32, 33, 34, 41, 42, 43, 44, 111, 112, 113, 51, 52, 53,
                       61, 62, 63, 71, 72, 73, 81, 82, 83, 84, 91, 92, 93, 94, 101, 102, 103, 104, 105, 106};
    Dice dice{0x50A4u};
    for (int round = 0; elapsed() < seconds; ++round) {
        // Option switches: fifty random buttons, as fast as the clicks go.
        const Box picture = xtest::rootBox(d(), mainWindow());
        ASSERT_TRUE(openDialog((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2));
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(clickControl(ids[dice.below(std::size(ids))]));
        // A storm over whatever is on the screen now.
        runStorm(0x50A40000u + static_cast<uint64_t>(round));
        // Back to the same state for the sample.
        ASSERT_TRUE(closeDialogs());
        const Box now = xtest::rootBox(d(), mainWindow());
        ASSERT_TRUE(openDialog((now.left + now.right) / 2, (now.top + now.bottom) / 2));
        ASSERT_TRUE(clickControl(ID_RESET));
        ASSERT_TRUE(closeDialogs());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long rss = residentKiB(program.pid);
        peak = std::max(peak, rss);
        samples.emplace_back(elapsed(), rss);
        std::printf("soak: %.0f s rss %ld KiB (round %d, %ld events so far)\n", elapsed(), rss, round, eventsSent);
        std::fflush(stdout);
    }
    const double end = elapsed();
    const auto lowestBetween = [&](double from, double to) {
        long lowest = -1;
        for (const auto &[t, rss] : samples)
            if (t >= from && t < to && (lowest < 0 || rss < lowest)) lowest = rss;
        return lowest;
    };
    // The second minute against the last one, when the run is long enough
    // for the two not to overlap.
    const long secondMinute = lowestBetween(60, 120), lastMinute = lowestBetween(end - 60, end + 1);
    std::printf("soak: rss start %ld KiB, lowest in the second minute %ld KiB, in the last %ld KiB, peak %ld KiB; "
                "%ld events in %.0f s\n",
                atStart, secondMinute, lastMinute, peak, eventsSent, end);
    if (end >= 180 && secondMinute > 0 && lastMinute > 0) {
        EXPECT_LE(lastMinute, secondMinute + secondMinute / 10);
    }
    EXPECT_TRUE(closesWith255());
}

} // namespace
