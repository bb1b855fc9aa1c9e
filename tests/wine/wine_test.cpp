// The Windows build under Wine, on a private Xvfb: the program itself, and
// the message sequences of its two window procedures held against those of
// the same program on our own layer, for the same scripted input.
//
// Setup: Wine runs here without a window manager. With one, Wine hands a
// screen-sized popup to it as a full-screen window, which the window
// manager then refuses to move, so a caption drag tests the window manager
// rather than the program. Without one, Wine moves the window itself, as
// Windows does. What Wine then does not do is shape the X window by the
// region: the screen around the picture is black instead of the desktop, so
// these tests look for the picture inside its rectangle, not for the desktop
// around it (the X11 tests check that part on our layer). Nothing draws a
// caption for the dialog either, so its close box is the window manager's
// message, sent as a window manager would send it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "wine_support.h"
#include "xtest_support.h"
#include "settings.h"

namespace {

using namespace winetest;

struct Rect {
    int left, top, width, height;
};

Rect rootGeometry(Display *d, ::Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

bool viewable(Display *d, ::Window w) {
    XWindowAttributes a{};
    return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

void click(Display *d, int x, int y, unsigned which = 1) {
    xtest::movePointer(d, x, y);
    xtest::button(d, which, true);
    xtest::button(d, which, false);
}

uint32_t red(uint32_t p) { return p >> 16; }
uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t blue(uint32_t p) { return p & 0xFF; }

// Where a control of the Options template lies on the screen. On our layer
// every control is an X window of its own: the "Tails" box (5, 5, 50 x 45
// dialog units) gives the client origin and the dialog units. Under Wine the
// controls are drawn into the dialog's X window, which is its client area
// of 130 x 370 units (400 in the screensaver's settings, which add a group).
struct DialogPlace {
    double originX, originY, unitX, unitY; // pixels per dialog unit

    // The middle of a control at (x, y) of size (cx, cy) in dialog units.
    int screenX(int x, int cx) const { return static_cast<int>(originX + (x + cx / 2.0) * unitX); }
    int screenY(int y, int cy) const { return static_cast<int>(originY + (y + cy / 2.0) * unitY); }
};

::Window findChildByName(Display *d, ::Window parent, const char *name) {
    ::Window rootReturn, parentReturn, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(d, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char *text = nullptr;
        if (XFetchName(d, children[i], &text) && text) {
            if (std::string(text) == name) found = children[i];
            XFree(text);
        }
        if (!found) found = findChildByName(d, children[i], name);
    }
    if (children) XFree(children);
    return found;
}

DialogPlace placeDialog(Display *d, ::Window dialog, int heightUnits = 370) {
    if (::Window tails = findChildByName(d, dialog, "Tails")) {
        const Rect r = rootGeometry(d, tails);
        const double ux = r.width / 50.0, uy = r.height / 45.0;
        return {r.left - 5 * ux, r.top - 5 * uy, ux, uy};
    }
    const Rect r = rootGeometry(d, dialog);
    return {static_cast<double>(r.left), static_cast<double>(r.top), r.width / 130.0, r.height / double(heightUnits)};
}

// Radio and push buttons of the template that the script clicks.
struct Control {
    int id, x, y, cx, cy;
};
constexpr Control OLD_MOVIE = {ID_COLOUR_OLD_MOVIE, 70, 235, 50, 10};
constexpr Control DETECT_64 = {ID_DETECT_64, 70, 35, 50, 10};
constexpr Control NOW = {ID_REPULSION_NOW, 80, 145, 30, 10};
constexpr Control COUNT_600 = {ID_COUNT_600, 10, 305, 40, 10};
constexpr Control ZOOM_2X = {ID_ZOOM_2X, 10, 245, 40, 10};
constexpr Control ICE_BLUE = {ID_COLOUR_ICE_BLUE, 70, 255, 50, 10};
// The screensaver settings' "Speed" group: 60 frames a second.
constexpr Control SPEED_60 = {125, 102, 336, 22, 10};

// Windows come and go while the tests look at them (a dialog closing, a
// program ending); a request about one that is gone is no failure here.
int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

class WineTest : public ::testing::Test {
protected:
    xtest::Server server;
    xtest::Child program;

    void SetUp() override {
        XSetErrorHandler(ignoreXErrors);
        // A fresh prefix: no screensaver settings kept from an earlier test.
        ASSERT_TRUE(makePrefix());
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
    }

    void TearDown() override {
        xtest::stop(program);
        killWine();
        xtest::stopServer(server);
        removePrefixIfPassed();
    }

    static std::vector<std::string> wineEnv(const std::string &display) {
        return {"DISPLAY=" + display, prefixVar(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
    }

    void startWine(const char *exe, const std::vector<std::string> &extraEnv = {},
                   const std::vector<std::string> &args = {}) {
        program = spawnWine(exe, extraEnv, args);
    }

    xtest::Child spawnWine(const char *exe, const std::vector<std::string> &extraEnv = {},
                           const std::vector<std::string> &args = {}) {
        std::vector<std::string> env = wineEnv(server.name);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> argv = {WINE_PROGRAM, exe};
        argv.insert(argv.end(), args.begin(), args.end());
        return xtest::spawn(argv, env);
    }

    void startNative(const char *path, const std::vector<std::string> &extraEnv = {}) {
        std::vector<std::string> env = {"DISPLAY=" + server.name};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        program = xtest::spawn({path}, env);
    }

    ::Window waitForWindow(const char *title, int timeoutMs) {
        ::Window w = 0;
        xtest::waitFor(
            [&] { return viewable(server.display, w = xtest::findWindowByName(server.display, title)); }, timeoutMs);
        return viewable(server.display, w) ? w : 0;
    }

    // The box around every lit pixel over several frames: lit pixels are the
    // picture's (the screen outside it is black under Wine, see above).
    xtest::Box litBox(int shots) {
        xtest::Box box{1 << 30, 1 << 30, 0, 0};
        for (int i = 0; i < shots; ++i) {
            const xtest::Shot shot = xtest::grab(server.display);
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    const uint32_t p = shot.at(x, y);
                    if (p != 0 && p != DESKTOP) {
                        box.left = std::min(box.left, x);
                        box.top = std::min(box.top, y);
                        box.right = std::max(box.right, x + 1);
                        box.bottom = std::max(box.bottom, y + 1);
                    }
                }
        }
        return box;
    }

    // Every lit pixel within `inside`, in colours that `accept` allows.
    template <typename Accept>
    ::testing::AssertionResult pictureWithin(const xtest::Box &inside, Accept accept) {
        std::string problem;
        const bool ok = xtest::waitFor(
            [&] {
                const xtest::Shot shot = xtest::grab(server.display);
                int lit = 0;
                for (int y = 0; y < shot.height; ++y)
                    for (int x = 0; x < shot.width; ++x) {
                        const uint32_t p = shot.at(x, y);
                        const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
                        if (!in) {
                            if (p != 0 && p != DESKTOP) {
                                problem = "lit pixel outside at " + std::to_string(x) + "," + std::to_string(y);
                                return false;
                            }
                            continue;
                        }
                        if (p && !accept(p)) {
                            problem = "pixel of another palette at " + std::to_string(x) + "," + std::to_string(y);
                            return false;
                        }
                        lit += p != 0;
                    }
                problem = "nothing lit";
                return lit > 100;
            },
            TIMEOUT_MS);
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << problem << "; stderr: " << program.errText;
    }

    ::testing::AssertionResult exitsWith255() {
        if (!xtest::waitExit(program, TIMEOUT_MS)) return ::testing::AssertionFailure() << "still running";
        if (!WIFEXITED(program.status)) return ::testing::AssertionFailure() << "ended by a signal";
        if (WEXITSTATUS(program.status) != 255)
            return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(program.status);
        return ::testing::AssertionSuccess();
    }

    // particles.scr /s with the kept settings: the whole screen in colours
    // that `accept` allows, until a key ends it with 255.
    template <typename Accept>
    void fullScreenShows(Accept accept) {
        startWine(PARTICLES_SCR, {}, {"/s"});
        ASSERT_NE(waitForWindow(TITLE, WINE_START_MS), 0u) << program.errText;
        EXPECT_TRUE(pictureWithin({0, 0, 1024, 768}, accept));
        xtest::key(server.display, "space", true);
        xtest::key(server.display, "space", false);
        EXPECT_TRUE(exitsWith255());
        program = {};
    }
};

bool orangeFire(uint32_t p) { return blue(p) == 0 && red(p) >= green(p); }
bool grey(uint32_t p) { return red(p) == green(p) && green(p) == blue(p); }

TEST_F(WineTest, ThePictureIsCentredMovesWhenDraggedAndClosingEndsWith255) {
    startWine(PARTICLES_EXE);
    const ::Window main = waitForWindow(TITLE, WINE_START_MS);
    ASSERT_NE(main, 0u) << program.errText;
    EXPECT_TRUE(pictureWithin({312, 234, 712, 534}, orangeFire));
    const Rect before = rootGeometry(server.display, main);

    xtest::drag(server.display, 512, 384, 40, 30);
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            const Rect r = rootGeometry(server.display, main);
            return r.left == before.left + 40 && r.top == before.top + 30;
        },
        TIMEOUT_MS));
    EXPECT_TRUE(pictureWithin({352, 264, 752, 564}, orangeFire));

    xtest::sendDeleteWindow(server.display, main);
    EXPECT_TRUE(exitsWith255());
}

// particles.scr, the same module under the screensaver's name: /s fills the
// whole screen with the swarm, a second /s starts nothing, the first key
// ends it.
TEST_F(WineTest, AsTheScreensaverSlashSFillsTheScreenAndAKeyEndsIt) {
    startWine(PARTICLES_SCR, {}, {"/s"});
    xtest::Box lit{};
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            lit = litBox(1);
            return lit.width() > 700 && lit.height() > 520;
        },
        WINE_START_MS))
        << "lit over " << xtest::describe(lit) << "; stderr: " << program.errText;
    EXPECT_TRUE(pictureWithin({0, 0, 1024, 768}, orangeFire));
    xtest::Child second = spawnWine(PARTICLES_SCR, {}, {"/s"});
    EXPECT_TRUE(xtest::waitExit(second, WINE_START_MS)) << "a second full screen runs";
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0) << second.status;
    EXPECT_FALSE(xtest::waitExit(program, 0)) << "the first one ended too";
    xtest::key(server.display, "space", true);
    xtest::key(server.display, "space", false);
    EXPECT_TRUE(exitsWith255());
}

// A command line the screensaver does not understand, or a preview window
// that is not there: the program ends at once and draws nothing.
TEST_F(WineTest, AsTheScreensaverABadCommandLineEndsAtOnceWithoutDrawing) {
    const std::vector<std::vector<std::string>> cases = {
        {"/p"}, {"/p", "0"}, {"/p", "4294967295"}, {"/p", "12x"}, {"/p", "-5"}, {"/s", "now"}, {"/x"}, {"s"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args.size() > 1 ? args[0] + " " + args[1] : args[0]);
        startWine(PARTICLES_SCR, {}, args);
        ASSERT_TRUE(xtest::waitExit(program, WINE_START_MS)) << "still running";
        EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0) << program.status;
        const xtest::Box lit = litBox(1);
        EXPECT_LE(lit.right, lit.left) << "drew over " << xtest::describe(lit);
        program = {};
    }
}

// /p HWND with the window a host program made and passed by its handle: the
// preview runs while that window lives and ends when it is destroyed. (What
// the preview draws into another process's child window did not reach this
// Wine's screen in any run here, so its pixels are not checked.)
TEST_F(WineTest, AsTheScreensaverSlashPLivesAsLongAsTheGivenWindow) {
    startWine(PREVIEW_HOST_EXE, {}, {"Z:" PARTICLES_SCR});
    const ::Window host = waitForWindow("Preview host", WINE_START_MS);
    ASSERT_NE(host, 0u) << program.errText;
    const auto previews = [] { return prefixProcesses("particles.scr /p "); };
    ASSERT_TRUE(xtest::waitFor([&] { return previews() == 1; }, WINE_START_MS)) << "no preview runs";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(previews(), 1) << "the preview ended while its window lived";
    xtest::sendDeleteWindow(server.display, host);
    ASSERT_TRUE(xtest::waitExit(program, WINE_START_MS)) << "the host still runs";
    EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
        << "the preview did not end with its window: " << program.errText;
    EXPECT_EQ(previews(), 0);
}

// particles.exe takes no notice of the screensaver's arguments, nor of its
// kept settings.
TEST_F(WineTest, TheProgramIgnoresTheScreensaversArguments) {
    std::filesystem::create_directories(settingsFolder());
    std::ofstream(settingsFolder() / "particles.ini") << "[Options]\r\ncolours=ice-blue\r\nzoom=4\r\n";
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{"/s"}, {"/c"}, {"/p", "12"}}) {
        SCOPED_TRACE(args[0]);
        startWine(PARTICLES_EXE, {}, args);
        const ::Window main = waitForWindow(TITLE, WINE_START_MS);
        ASSERT_NE(main, 0u) << program.errText;
        EXPECT_TRUE(pictureWithin({312, 234, 712, 534}, orangeFire));
        xtest::sendDeleteWindow(server.display, main);
        EXPECT_TRUE(exitsWith255());
        program = {};
    }
}

// Neither grey, as what is left of a closed dialog on the screen, nor the
// desktop, before the full screen covers it, is ice blue.
bool iceBlue(uint32_t p) { return p != DESKTOP && blue(p) >= green(p) && green(p) >= red(p) && blue(p) > red(p); }

std::string readAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The settings dialog's choices are kept when it closes, and the full
// screen shows them: ice blue at 60 frames a second.
TEST_F(WineTest, AsTheScreensaverTheChoicesOfSlashCAreWhatSlashSShows) {
    startWine(PARTICLES_SCR, {}, {"/c"});
    const ::Window dialog = waitForWindow("Options", WINE_START_MS);
    ASSERT_NE(dialog, 0u) << program.errText;
    const DialogPlace place = placeDialog(server.display, dialog, 400);
    for (const Control &c : {ICE_BLUE, SPEED_60}) click(server.display, place.screenX(c.x, c.cx), place.screenY(c.y, c.cy));
    // Nothing is kept before the dialog closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(std::filesystem::exists(settingsFolder() / "particles.ini"));
    xtest::sendDeleteWindow(server.display, dialog);
    ASSERT_TRUE(xtest::waitExit(program, TIMEOUT_MS)) << "the settings still run";
    EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0) << program.status;
    const std::string kept = readAll(settingsFolder() / "particles.ini");
    EXPECT_NE(kept.find("colours=ice-blue"), std::string::npos) << kept;
    EXPECT_NE(kept.find("speed=60"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("window="), std::string::npos) << "the window size is the screen's: " << kept;
    EXPECT_FALSE(std::filesystem::exists(settingsFolder() / "particles.ini.new"));
    program = {};

    ASSERT_NO_FATAL_FAILURE(fullScreenShows(iceBlue));

    // Opened again, the dialog shows what was kept; "Reset to default"
    // then keeps the defaults.
    startWine(PARTICLES_SCR, {}, {"/c"});
    const ::Window again = waitForWindow("Options", WINE_START_MS);
    ASSERT_NE(again, 0u) << program.errText;
    const DialogPlace place2 = placeDialog(server.display, again, 400);
    click(server.display, place2.screenX(65, 60), place2.screenY(305, 15));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xtest::sendDeleteWindow(server.display, again);
    ASSERT_TRUE(xtest::waitExit(program, TIMEOUT_MS)) << "the settings still run";
    const std::string reset = readAll(settingsFolder() / "particles.ini");
    EXPECT_NE(reset.find("colours=orange-fire"), std::string::npos) << reset;
    EXPECT_NE(reset.find("speed=30"), std::string::npos) << reset;
}

// A kept file that is not what the settings write, in whole or in part:
// each setting it does not give is the default, and the full screen runs.
TEST_F(WineTest, AsTheScreensaverADamagedSettingsFileGivesTheDefaults) {
    static const char binary[] = "\xff\xfe[Opt\x00ions]\ncolours=ice-blue\x00\x01\x02";
    const std::vector<std::string> damaged = {
        std::string(binary, sizeof binary - 1),
        "[Options]\r\ncolours=purple\r\nspeed=0\r\nzoom=3\r\ncount=-1\r\n",
        "[Options]\r\ncolours=\r\nspeed=99999999999999999999\r\n[Options\r\ntails\r\n",
    };
    for (const std::string &content : damaged) {
        SCOPED_TRACE(::testing::PrintToString(content));
        std::filesystem::create_directories(settingsFolder());
        std::ofstream(settingsFolder() / "particles.ini", std::ios::binary) << content;
        ASSERT_NO_FATAL_FAILURE(fullScreenShows(orangeFire));
    }
}

TEST_F(WineTest, RightClickOpensOptionsAndOldMovieTurnsThePictureGrey) {
    startWine(PARTICLES_EXE);
    const ::Window main = waitForWindow(TITLE, WINE_START_MS);
    ASSERT_NE(main, 0u) << program.errText;
    EXPECT_TRUE(pictureWithin({312, 234, 712, 534}, orangeFire));

    click(server.display, 512, 384, 3);
    const ::Window dialog = waitForWindow("Options", TIMEOUT_MS);
    ASSERT_NE(dialog, 0u);
    const DialogPlace place = placeDialog(server.display, dialog);
    // 130 x 370 dialog units on a screen 768 high.
    EXPECT_GT(place.unitY * 370, 300);
    EXPECT_LT(place.unitY * 370, 768);

    click(server.display, place.screenX(OLD_MOVIE.x, OLD_MOVIE.cx), place.screenY(OLD_MOVIE.y, OLD_MOVIE.cy));
    // The dialog covers part of the picture; look at the rest of it.
    const Rect d = rootGeometry(server.display, dialog);
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            const xtest::Shot shot = xtest::grab(server.display);
            int lit = 0;
            for (int y = 234; y < 534; ++y)
                for (int x = 312; x < 712; ++x) {
                    if (x >= d.left && x < d.left + d.width && y >= d.top && y < d.top + d.height) continue;
                    const uint32_t p = shot.at(x, y);
                    if (p && !grey(p)) return false;
                    lit += p != 0;
                }
            return lit > 50;
        },
        TIMEOUT_MS));

    xtest::sendDeleteWindow(server.display, dialog);
    EXPECT_TRUE(xtest::waitFor([&] { return !viewable(server.display, dialog); }, TIMEOUT_MS));
    xtest::sendDeleteWindow(server.display, main);
    EXPECT_TRUE(exitsWith255());
}

// The process's dialogs as count-dialogs.exe, a second Wine process,
// enumerates them: "dialogs N shown S windows W".
std::string countDialogs(const std::string &display) {
    xtest::Child counter = xtest::spawn({WINE_PROGRAM, COUNT_DIALOGS_EXE, TITLE},
                                        {"DISPLAY=" + display, prefixVar(), "WINEDEBUG=-all"});
    if (!xtest::waitExit(counter, WINE_START_MS)) {
        xtest::stop(counter);
        return "count-dialogs did not finish";
    }
    const std::string &out = counter.errText;
    const size_t at = out.find("dialogs ");
    return at == std::string::npos ? "count-dialogs: " + out : out.substr(at, out.find_first_of("\r\n", at) - at);
}

// Every dismissed dialog is destroyed: twenty openings and closings leave
// no dialog window in the process, hidden or shown, and the next
// right-click still opens one.
TEST_F(WineTest, DismissedDialogsLeaveNoWindowBehindAndTheDialogStillOpens) {
    startWine(PARTICLES_EXE);
    const ::Window main = waitForWindow(TITLE, WINE_START_MS);
    ASSERT_NE(main, 0u) << program.errText;
    ASSERT_TRUE(pictureWithin({312, 234, 712, 534}, orangeFire));
    const auto shownDialog = [&] {
        for (::Window w : xtest::findWindowsByName(server.display, "Options"))
            if (viewable(server.display, w)) return w;
        return ::Window{0};
    };
    const auto open = [&] {
        ::Window dialog = 0;
        click(server.display, 512, 384, 3);
        xtest::waitFor([&] { return (dialog = shownDialog()) != 0; }, TIMEOUT_MS);
        return dialog;
    };
    for (int cycle = 0; cycle < 20; ++cycle) {
        const ::Window dialog = open();
        ASSERT_NE(dialog, 0u) << "cycle " << cycle << ": no dialog";
        // The window manager's close. Wine unmaps a window it has handed to
        // a window manager only once that one withdraws it, or after two
        // seconds without one: each cycle takes that long here.
        xtest::sendDeleteWindow(server.display, dialog);
        ASSERT_TRUE(xtest::waitFor([&] { return shownDialog() == 0; }, TIMEOUT_MS)) << "cycle " << cycle;

    }
    const std::string after = countDialogs(server.name);
    EXPECT_EQ(after.substr(0, after.find(" windows")), "dialogs 0 shown 0") << after;
    const ::Window last = open();
    ASSERT_NE(last, 0u) << "the dialog no longer opens";
    const std::string open1 = countDialogs(server.name);
    EXPECT_EQ(open1.substr(0, open1.find(" windows")), "dialogs 1 shown 1") << open1;
    // The dialog is closed before the main window, as in the tests above.
    xtest::sendDeleteWindow(server.display, last);
    ASSERT_TRUE(xtest::waitFor([&] { return shownDialog() == 0; }, TIMEOUT_MS));
    xtest::sendDeleteWindow(server.display, main);
    EXPECT_TRUE(exitsWith255());
}

// ---- message sequences


// The sequence both systems must agree on: the messages our procedures act
// on, with what they answered. Hit tests are checked apart:
// Windows (and Wine) hit-test on every pointer motion over the window, our
// layer only where a press needs the answer, so their number differs. Each
// answer must be 2 on both, and one must come before every press.
struct Sequence {
    std::vector<std::string> acted;
    bool hitTestsAll2 = true;
    bool hitTestBeforeEachPress = true;
};

Sequence normalise(const std::vector<std::string> &lines) {
    Sequence s;
    bool sawHitTest = false;
    for (const std::string &line : lines) {
        if (line.rfind("main WM_NCHITTEST", 0) == 0) {
            sawHitTest = true;
            if (line != "main WM_NCHITTEST 2") s.hitTestsAll2 = false;
            continue;
        }
        // The dialog procedure does nothing with WM_DESTROY, which comes
        // inside its own WM_CLOSE (it destroys the dialog there) and so is
        // traced before it.
        if (line.rfind("dialog WM_DESTROY", 0) == 0) continue;
        if (line.rfind("main WM_NCRBUTTONDOWN", 0) == 0) {
            if (!sawHitTest) s.hitTestBeforeEachPress = false;
            sawHitTest = false;
        }
        s.acted.push_back(line);
    }
    return s;
}


class MessageSequenceTest : public WineTest {
protected:
    // Drag, right-click, a few buttons, the dialog's close box, the main
    // window's close: the same input for both systems.
    std::vector<std::string> script(bool wine, const std::string &trace) {
        const char *const traceVar = "PARTICLES_TRACE_FILE=";
        if (wine) startWine(PARTICLES_TRACE_EXE, {traceVar + ("Z:" + trace)});
        else startNative(PARTICLES_TRACE_NATIVE, {traceVar + trace});
        const ::Window main = waitForWindow(TITLE, wine ? WINE_START_MS : TIMEOUT_MS);
        if (!main) {
            ADD_FAILURE() << "no main window; stderr: " << program.errText;
            return {};
        }
        xtest::waitFor([&] { return litBox(1).right > 0; }, TIMEOUT_MS);

        xtest::drag(server.display, 512, 384, 40, 30);
        const Rect moved = rootGeometry(server.display, main);
        (void)moved;
        xtest::waitFor([&] { return litBox(1).right > 712; }, 1000);
        click(server.display, 552, 414, 3);
        const ::Window dialog = waitForWindow("Options", TIMEOUT_MS);
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return {};
        }
        const DialogPlace place = placeDialog(server.display, dialog);
        for (const Control &c : {OLD_MOVIE, DETECT_64, NOW, COUNT_600, ZOOM_2X}) {
            click(server.display, place.screenX(c.x, c.cx), place.screenY(c.y, c.cy));
            // Wait for the command to arrive before the next click.
            const std::string want = "dialog WM_COMMAND " + std::to_string(c.id) + " 0";
            xtest::waitFor(
                [&] {
                    const auto lines = readLines(trace);
                    return std::find(lines.begin(), lines.end(), want) != lines.end();
                },
                TIMEOUT_MS);
        }
        xtest::sendDeleteWindow(server.display, dialog);
        xtest::waitFor([&] { return !viewable(server.display, dialog); }, TIMEOUT_MS);
        xtest::sendDeleteWindow(server.display, main);
        EXPECT_TRUE(exitsWith255()) << (wine ? "wine" : "native");
        return readLines(trace);
    }
};

TEST_F(MessageSequenceTest, OurLayerAndWineAgreeOnEveryMessageOurCodeActsOn) {
    const std::string base = ::testing::TempDir() + "trace_" + std::to_string(getpid());
    const std::vector<std::string> native = script(false, base + "_native.txt");
    xtest::stop(program);
    const std::vector<std::string> wine = script(true, base + "_wine.txt");
    std::remove((base + "_native.txt").c_str());
    std::remove((base + "_wine.txt").c_str());

    const Sequence a = normalise(native), b = normalise(wine);
    const std::vector<std::string> expected = {
        "dialog WM_INITDIALOG 1",      // inside the right-click's handling
        "main WM_NCRBUTTONDOWN 2",
        "dialog WM_COMMAND 101 0",
        "dialog WM_COMMAND 63 0",
        "dialog WM_COMMAND 84 0",
        "dialog WM_COMMAND 53 0",
        "dialog WM_COMMAND 112 0",
        "dialog WM_CLOSE 1",
        "main WM_DESTROY 2", // inside WM_CLOSE's default handling
        "main WM_CLOSE 2",
    };
    EXPECT_EQ(a.acted, expected) << "our layer:\n" << joined(native);
    EXPECT_EQ(b.acted, expected) << "Wine:\n" << joined(wine);
    EXPECT_TRUE(a.hitTestsAll2) << joined(native);
    EXPECT_TRUE(b.hitTestsAll2) << joined(wine);
    EXPECT_TRUE(a.hitTestBeforeEachPress) << joined(native);
    EXPECT_TRUE(b.hitTestBeforeEachPress) << joined(wine);
}

} // namespace
