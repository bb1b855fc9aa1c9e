// The program beyond its own window: drawing into a window it is lent (as a
// screensaver lends one) and onto the desktop's root, ending on signals and
// when that window goes, and at a pace set by --fps.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "program_support.h"
#include "settings.h"

#include <X11/Xutil.h>

namespace {

using xtest::Box;

// Never a colour of the orange-fire palette, whose green never passes its red.
constexpr uint32_t LENT_BACKGROUND = 0x00FF00;

class RolesTest : public programs::ProgramTest {
protected:
    ::Window lent = 0;

    // A window of the test's own, shown, to lend to the program.
    void makeWindow(int x, int y, int width, int height) {
        lent = XCreateSimpleWindow(d(), DefaultRootWindow(d()), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, LENT_BACKGROUND);
        XMapWindow(d(), lent);
        XSync(d(), False);
        ASSERT_TRUE(xtest::waitFor([&] { return xtest::viewable(d(), lent); }, programs::TIMEOUT_MS));
    }

    // The pixels of `box` that still show `colour`, and those outside it that
    // differ from the desktop; -1 each when the screen cannot be read.
    struct Count {
        long showing = -1, outside = -1, lit = -1;
    };
    Count look(const Box &box, uint32_t colour, const Box &alsoAllowed = {}) {
        const xtest::Shot shot = xtest::grab(d());
        Count c{0, 0, 0};
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t p = shot.at(x, y);
                const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                const bool allowed = x >= alsoAllowed.left && x < alsoAllowed.right && y >= alsoAllowed.top &&
                                     y < alsoAllowed.bottom;
                if (in) {
                    c.showing += p == colour;
                    c.lit += p != 0 && p != colour;
                } else if (!allowed && p != programs::DESKTOP) {
                    ++c.outside;
                }
            }
        return c;
    }

    // Waits until the picture covers all of `box` (none of `colour` left, some
    // of it lit) and nothing outside it changed.
    ::testing::AssertionResult pictureFills(const Box &box, uint32_t colour, const Box &alsoAllowed = {}) {
        Count c;
        if (xtest::waitFor(
                [&] {
                    c = look(box, colour, alsoAllowed);
                    return c.showing == 0 && c.outside == 0 && c.lit > 100;
                },
                programs::TIMEOUT_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << xtest::describe(box) << ": " << c.showing << " pixels still "
                                             << std::hex << colour << std::dec << ", " << c.lit << " lit, "
                                             << c.outside << " changed outside; stderr: " << program.errText;
    }
};

TEST_F(RolesTest, ALentWindowIsFilledFollowedAsItGrowsAndItsEndEndsTheProgram) {
    ASSERT_TRUE(startServer(1024, 768));
    makeWindow(100, 80, 500, 400);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", lent);
    spawnProgram({"--window-id", id, "--fps", "60"});
    EXPECT_TRUE(pictureFills({100, 80, 600, 480}, LENT_BACKGROUND));
    XResizeWindow(d(), lent, 700, 300);
    XSync(d(), False);
    EXPECT_TRUE(pictureFills({100, 80, 800, 380}, LENT_BACKGROUND));
    XDestroyWindow(d(), lent);
    XSync(d(), False);
    EXPECT_TRUE(endsWith255());
}

// The readout at the picture's corner, in its colour, also in a lent window
// whose owner redirects its children's requests (as many programs do).
TEST_F(RolesTest, TheFrameRateReadoutShowsAtThePicturesCorner) {
    ASSERT_TRUE(startServer(1024, 768));
    makeWindow(100, 80, 500, 400);
    XSelectInput(d(), lent, SubstructureRedirectMask);
    XSync(d(), False);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--window-id", std::to_string(lent)}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "its own window" : "a lent window");
        const Box corner = args.empty() ? Box{312, 234, 462, 264} : Box{100, 80, 250, 110};
        std::vector<std::string> all = args;
        // Ice blue: no colour of the picture is a shade of the readout's yellow.
        all.insert(all.end(), {"--show-fps", "--fps", "30", "--colours", "ice-blue"});
        spawnProgram(all);
        long yellow = 0;
        EXPECT_TRUE(xtest::waitFor(
            [&] {
                const xtest::Shot shot = xtest::grab(d(), corner);
                yellow = std::count_if(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) {
                    const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
                    return r == g && r > 0x60 && b == 0;
                });
                return yellow > 40;
            },
            programs::TIMEOUT_MS))
            << yellow << " pixels of the readout's colour; stderr: " << program.errText;
        kill(program.pid, SIGTERM);
        xtest::waitExit(program, programs::TIMEOUT_MS);
        program = {};
    }
}

// As the screensaver lends its window: named by XSCREENSAVER_WINDOW. Each
// signal ends the program at once, its work block released, and the window,
// still there, shows its own background again.
TEST_F(RolesTest, SignalsEndTheProgramAndGiveTheWindowBack) {
    ASSERT_TRUE(startServer(800, 600));
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        makeWindow(50, 40, 320, 240);
        spawnProgram({}, {"XSCREENSAVER_WINDOW=" + std::to_string(lent)});
        ASSERT_TRUE(pictureFills({50, 40, 370, 280}, LENT_BACKGROUND));
        const auto sent = std::chrono::steady_clock::now();
        kill(program.pid, sig);
        EXPECT_TRUE(endsWith255());
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
        Count c;
        EXPECT_TRUE(xtest::waitFor(
            [&] { return (c = look({50, 40, 370, 280}, LENT_BACKGROUND)).showing == 320 * 240; }, programs::TIMEOUT_MS))
            << c.showing << " pixels of the window's background; stderr: " << program.errText;
        XDestroyWindow(d(), lent);
        XSync(d(), False);
        program = {};
    }
}

// Windows destroyed by another client at random moments, as a screensaver,
// a desktop or a stray program may: the program goes on where it can and
// otherwise ends as documented, and never with an X error.
enum class Destroyed : uint8_t {
    lentWindow,    // the window it was lent, from the moment it starts
    lentReadout,   // the readout it made in a lent window
    rootReadout,   // the readout it made on the root
    mainWindow,    // its own main window, once shown
    mainReadout,   // the readout in its own window
    dialog,        // the Options dialog, once open
    dialogControl, // one of the dialog's radio buttons
};

struct DestroyedCase {
    const char *what;
    Destroyed target;
    std::vector<std::string> args;
    bool ends; // the program ends with the window; otherwise it goes on
    int runs;
};

class DestroyedTest : public RolesTest {
protected:
    // The readout: the program's override-redirect child of `parent`.
    ::Window readoutIn(::Window parent) {
        for (::Window child : xtest::childrenOf(d(), parent)) {
            XWindowAttributes a{};
            if (child != lent && XGetWindowAttributes(d(), child, &a) && a.override_redirect &&
                a.map_state == IsViewable)
                return child;
        }
        return 0;
    }

    // What it wrote is its own lines only: no X error text.
    ::testing::AssertionResult onlyItsOwnLines() {
        size_t start = 0;
        const std::string &text = program.errText;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            if (line.rfind("particles: ", 0) != 0 && line.rfind("probe: ", 0) != 0)
                return ::testing::AssertionFailure() << "a line not its own: \"" << line << "\" in:\n" << text;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return ::testing::AssertionSuccess();
    }

    // Destroys a window; false when it was gone already.
    bool destroy(::Window window) {
        static int error;
        XSync(d(), False);
        error = 0;
        const XErrorHandler before = XSetErrorHandler([](Display *, XErrorEvent *e) {
            error = e->error_code;
            return 0;
        });
        XDestroyWindow(d(), window);
        XSync(d(), False);
        XSetErrorHandler(before);
        return error == 0;
    }

    // Waits for a window to show up, then destroys it a random moment later:
    // the one there then (the program may have made its window anew at its
    // place meanwhile).
    ::testing::AssertionResult destroyWhenThere(const std::function<::Window()> &find, programs::Dice &dice,
                                                ::Window &destroyed) {
        if (!xtest::waitFor([&] { return (destroyed = find()) != 0; }, programs::TIMEOUT_MS))
            return ::testing::AssertionFailure() << "the window to destroy never showed; stderr: " << program.errText;
        std::this_thread::sleep_for(std::chrono::milliseconds(dice.below(50)));
        if (xtest::waitFor([&] { return (destroyed = find()) != 0 && destroy(destroyed); }, programs::TIMEOUT_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window to destroy went before it could be destroyed";
    }

    void runCase(const DestroyedCase &c, programs::Dice &dice) {
        std::vector<std::string> args = c.args, env;
        if (c.target == Destroyed::lentWindow || c.target == Destroyed::lentReadout) {
            makeWindow(100, 80, 320, 240);
            if (c.target == Destroyed::lentWindow) args.insert(args.begin(), {"--window-id", std::to_string(lent)});
            else env.push_back("XSCREENSAVER_WINDOW=" + std::to_string(lent));
        }
        spawnProgram(args, env);
        ::Window destroyed = 0;
        switch (c.target) {
        case Destroyed::lentWindow:
            // From its first moments: before it looked at the window, while
            // it takes it, or while it draws.
            std::this_thread::sleep_for(std::chrono::milliseconds(dice.below(60)));
            XDestroyWindow(d(), destroyed = lent);
            XSync(d(), False);
            break;
        case Destroyed::lentReadout:
            ASSERT_TRUE(destroyWhenThere([&] { return readoutIn(lent); }, dice, destroyed));
            break;
        case Destroyed::rootReadout:
            ASSERT_TRUE(destroyWhenThere([&] { return readoutIn(DefaultRootWindow(d())); }, dice, destroyed));
            break;
        case Destroyed::mainWindow:
            ASSERT_TRUE(destroyWhenThere([&] { return mainWindow(); }, dice, destroyed));
            break;
        case Destroyed::mainReadout:
            ASSERT_TRUE(destroyWhenThere([&] { return mainWindow() ? readoutIn(mainWindow()) : 0; }, dice, destroyed));
            break;
        case Destroyed::dialog:
        case Destroyed::dialogControl:
            ASSERT_TRUE(xtest::waitFor([&] { return mainWindow() && xtest::viewable(d(), mainWindow()); },
                                       programs::TIMEOUT_MS));
            ASSERT_TRUE(openDialog(500, 380));
            std::this_thread::sleep_for(std::chrono::milliseconds(dice.below(50)));
            destroyed = c.target == Destroyed::dialog ? xtest::frameOf(d(), dialog)
                                                      : dialogtest::controlWithId(controls, ID_COUNT_600)->window;
            XDestroyWindow(d(), destroyed);
            XSync(d(), False);
            break;
        }
        if (c.ends) {
            ASSERT_TRUE(xtest::waitExit(program, programs::TIMEOUT_MS))
                << "the program still runs, its window " << (mainWindow() ? "shown" : "gone") << "; stderr: "
                << program.errText;
            // Gone before the program could look at it: the documented refusal.
            const std::string refusal = "particles: cannot draw there: there is no window " + [&] {
                char id[32];
                std::snprintf(id, sizeof id, "0x%lx", destroyed);
                return std::string(id);
            }() + "\n";
            if (!(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 2 && program.errText.rfind(refusal, 0) == 0)) {
                EXPECT_TRUE(endsWith255());
            }
        } else {
            // It goes on: still running a while later, its readout back.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ASSERT_TRUE(running()) << "ended with status " << program.status << ": " << program.errText;
            if (c.target == Destroyed::lentReadout) {
                EXPECT_TRUE(xtest::waitFor([&] { return readoutIn(lent) != 0; }, programs::TIMEOUT_MS));
            }
            if (c.target == Destroyed::mainReadout) {
                EXPECT_TRUE(xtest::waitFor([&] { return readoutIn(mainWindow()) != 0; }, programs::TIMEOUT_MS));
            }
            if (c.target == Destroyed::dialog || c.target == Destroyed::dialogControl) {
                // The dialog opens again, and its buttons still act.
                if (c.target == Destroyed::dialog) {
                    EXPECT_TRUE(openDialog(500, 380));
                }
                EXPECT_TRUE(clickControl(ID_COLOUR_ICE_BLUE));
            }
            if (c.target == Destroyed::lentReadout || c.target == Destroyed::rootReadout) {
                kill(program.pid, SIGTERM);
                EXPECT_TRUE(endsWith255());
            } else {
                EXPECT_TRUE(closesWith255());
            }
        }
        EXPECT_TRUE(onlyItsOwnLines());
        program = {};
        if (lent && c.target != Destroyed::lentWindow) XDestroyWindow(d(), lent);
        lent = 0;
        XSync(d(), False);
    }
};

TEST_F(DestroyedTest, AWindowDestroyedByAnotherClientNeverEndsTheProgramWithAnXError) {
    ASSERT_TRUE(startServer(1024, 768));
    const std::vector<DestroyedCase> cases = {
        {"the lent window", Destroyed::lentWindow, {"--show-fps"}, true, 30},
        {"the lent window, unpaced", Destroyed::lentWindow, {"--show-fps", "--fps", "0"}, true, 15},
        {"the readout in a screensaver's window", Destroyed::lentReadout, {"--show-fps"}, false, 10},
        {"the readout on the root", Destroyed::rootReadout, {"--root", "--show-fps"}, false, 10},
        {"its own window", Destroyed::mainWindow, {"--show-fps"}, true, 15},
        {"the readout in its own window", Destroyed::mainReadout, {"--show-fps"}, false, 10},
        {"the Options dialog", Destroyed::dialog, {}, false, 6},
        {"a button of the dialog", Destroyed::dialogControl, {}, false, 6},
    };
    programs::Dice dice{20270102};
    for (const DestroyedCase &c : cases)
        for (int run = 0; run < c.runs; ++run) {
            SCOPED_TRACE(std::string(c.what) + ", run " + std::to_string(run));
            runCase(c, dice);
            if (HasFatalFailure()) return;
        }
}

// Under a window manager, on the root: the desktop shows the picture around
// a window, which keeps its own pixels; once ended, the desktop is its own.
TEST_F(RolesTest, OnTheRootThePictureIsTheDesktopBehindOtherWindows) {
    ASSERT_TRUE(startServer(1024, 768));
    ASSERT_TRUE(startOpenbox());
    makeWindow(300, 250, 400, 250);
    // Where openbox put it, and its frame, which the picture must not cover either.
    ASSERT_TRUE(xtest::waitFor([&] { return xtest::frameOf(d(), lent) != lent; }, programs::TIMEOUT_MS));
    const Box inside = xtest::rootBox(d(), lent), frame = xtest::rootBox(d(), xtest::frameOf(d(), lent));
    spawnProgram({"--root", "--zoom", "2"});
    Count c;
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            c = look(inside, LENT_BACKGROUND, frame);
            return c.showing == inside.width() * inside.height() && c.outside > 1000;
        },
        programs::TIMEOUT_MS))
        << "the window shows " << c.showing << " of its pixels, " << c.outside << " of the desktop changed";
    kill(program.pid, SIGTERM);
    EXPECT_TRUE(endsWith255());
    EXPECT_TRUE(xtest::waitFor([&] { return (c = look(inside, LENT_BACKGROUND, frame)).outside == 0; },
                               programs::TIMEOUT_MS))
        << c.outside << " pixels of the desktop still changed";
}

// Between frames of a slow pace the loop still handles each input as it
// comes: a drag follows the pointer step by step, well within a period.
TEST_F(RolesTest, AtFiveFramesASecondADragFollowsThePointerAtOnce) {
    ASSERT_TRUE(startServer(1024, 768));
    ASSERT_TRUE(startProgram({"--fps", "5"}));
    const ::Window w = mainWindow();
    Box at = xtest::rootBox(d(), w);
    ASSERT_EQ(at, (Box{312, 234, 712, 534}));
    xtest::movePointer(d(), 500, 400);
    xtest::button(d(), 1, true);
    for (int step = 1; step <= 8; ++step) {
        xtest::movePointer(d(), 500 + 20 * step, 400 + 10 * step);
        const Box expected = {312 + 20 * step, 234 + 10 * step, 712 + 20 * step, 534 + 10 * step};
        EXPECT_TRUE(xtest::waitFor([&] { return (at = xtest::rootBox(d(), w)) == expected; }, 100))
            << "step " << step << ": the window is at " << xtest::describe(at);
    }
    xtest::button(d(), 1, false);
    EXPECT_TRUE(closesWith255());
}

// The real screensaver (Debian's xscreensaver) with a settings file that
// lists only the program, started through the package's script: activated,
// it runs the program, whose swarm then fills the screen; deactivated, it
// ends the program. The screensaver starts no program as root, so as root
// it runs as nobody.
class ScreensaverTest : public RolesTest {
protected:
    std::string home;
    std::vector<std::string> asUser; // the command's prefix that runs it as the screensaver's user

    void TearDown() override {
        if (!home.empty()) {
            saverCommand("-exit");
            xtest::waitExit(program, programs::TIMEOUT_MS);
        }
        RolesTest::TearDown();
        std::error_code ignored;
        if (!home.empty()) std::filesystem::remove_all(home, ignored);
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env = {"DISPLAY=" + server.name, "HOME=" + home, "PATH=/usr/bin:/bin",
                                        "XSCREENSAVER_WINDOW"};
        if (!leakOptions.empty()) env.push_back(leakOptions);
        return env;
    }

    // Under the leak checker, its suppressions as the screensaver's user can
    // read them: a copy in that user's home (the source tree may lie where
    // only root looks, as /root does).
    std::string leakOptions;
    void shareLeakSuppressions() {
        const char *options = std::getenv("LSAN_OPTIONS");
        const std::string all = options ? options : "", key = "suppressions=";
        const size_t at = all.find(key);
        if (at == std::string::npos) return;
        const size_t end = all.find(':', at);
        const std::string file = all.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size());
        const std::string copy = home + "/lsan.supp";
        std::error_code ignored;
        std::filesystem::copy_file(file, copy, ignored);
        leakOptions = "LSAN_OPTIONS=" + all.substr(0, at) + key + copy + (end == std::string::npos ? "" : all.substr(end));
    }

    std::string lastAnswer; // what the last command said on stderr

    bool saverCommand(const std::string &what, const std::string &value = "") {
        std::vector<std::string> argv = asUser;
        argv.insert(argv.end(), {"/usr/bin/xscreensaver-command", what});
        if (!value.empty()) argv.push_back(value);
        xtest::Child c = xtest::spawn(argv, environment());
        const bool ok = xtest::waitExit(c, programs::TIMEOUT_MS) && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
        lastAnswer = c.errText;
        return ok;
    }

    // The /proc folders of the processes that run this program file.
    static std::vector<std::filesystem::path> processesOf(const std::string &program) {
        std::vector<std::filesystem::path> found;
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code e;
            if (std::filesystem::read_symlink(entry.path() / "exe", e) == program) found.push_back(entry.path());
        }
        return found;
    }
    static int processesRunning(const std::string &program) { return static_cast<int>(processesOf(program).size()); }

    // A pixel of the swarm in its default palette, orange fire: red at
    // least half lit, no blue, green never past red.
    static bool orangeFire(uint32_t p) {
        const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        return r >= 0x80 && b == 0 && g <= r;
    }

    // The package's layout in a home of the screensaver's user, with a
    // settings file that lists only the program, with these arguments; the
    // screensaver started there, talking of what it does.
    ::testing::AssertionResult startScreensaver(const std::string &arguments) {
        char folder[] = "/tmp/particles-saver-XXXXXX";
        if (!mkdtemp(folder)) return ::testing::AssertionFailure() << "no folder";
        home = folder;
        namespace fs = std::filesystem;
        // The package's layout: the script beside the program it starts.
        fs::create_directories(home + "/libexec/xscreensaver");
        fs::create_directories(home + "/bin");
        script = home + "/libexec/xscreensaver/particles";
        copy = home + "/bin/particles";
        fs::copy_file(PARTICLES_HACK_SCRIPT, script);
        fs::copy_file(PARTICLES_PROGRAM, copy);
        shareLeakSuppressions();
        std::ofstream(home + "/.xscreensaver") << "mode: one\nselected: 0\nsplash: False\nlock: False\nfade: False\n"
                                               << "unfade: False\ntimeout: 1:00:00\ncycle: 0\n"
                                               << "programs: " << script << " " << arguments << " \\n\n";
        for (const std::string &path :
             {home, home + "/libexec", home + "/libexec/xscreensaver", home + "/bin", script, copy})
            fs::permissions(path, fs::perms(0755));
        if (geteuid() == 0) {
            for (const auto &entry : fs::recursive_directory_iterator(home))
                if (lchown(entry.path().c_str(), 65534, 65534) != 0) return ::testing::AssertionFailure() << "chown";
            if (chown(home.c_str(), 65534, 65534) != 0) return ::testing::AssertionFailure() << "chown";
            asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
        std::vector<std::string> argv = asUser;
        argv.insert(argv.end(), {"/usr/bin/xscreensaver", "-no-splash", "-verbose"});
        program = xtest::spawn(argv, environment());
        if (!xtest::waitFor([&] { return saverCommand("-version"); }, programs::TIMEOUT_MS))
            return ::testing::AssertionFailure() << "the screensaver does not answer: " << lastAnswer
                                                 << (running(), program.errText);
        return ::testing::AssertionSuccess();
    }

    std::string script, copy;
};

TEST_F(ScreensaverTest, RunsTheProgramAsOneOfItsOwnAndEndsIt) {
    ASSERT_TRUE(startServer(1024, 768));
    ASSERT_TRUE(startScreensaver("--root"));
    ASSERT_TRUE(saverCommand("-activate"));
    ASSERT_TRUE(xtest::waitFor([&] { return processesRunning(copy) == 1; }, programs::TIMEOUT_MS))
        << "the screensaver did not start the program: " << program.errText;
    // Orange-fire pixels spread over the screen.
    Box lit{};
    long count = 0;
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            const xtest::Shot shot = xtest::grab(d());
            lit = {shot.width, shot.height, 0, 0};
            count = 0;
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    if (!orangeFire(shot.at(x, y))) continue;
                    ++count;
                    lit = {std::min(lit.left, x), std::min(lit.top, y), std::max(lit.right, x + 1),
                           std::max(lit.bottom, y + 1)};
                }
            return count > 500 && lit.width() > 600 && lit.height() > 450;
        },
        programs::TIMEOUT_MS))
        << count << " lit pixels over " << xtest::describe(lit);
    ASSERT_TRUE(saverCommand("-deactivate"));
    EXPECT_TRUE(xtest::waitFor([&] { return processesRunning(copy) == 0; }, programs::TIMEOUT_MS))
        << "the program still runs after the screensaver ended it";
}

// The screensaver's settings window, as a user opens it: its preview pane
// runs the listed command with --window-id added after the --root, into a
// window of the toolkit's own visual, and shows the swarm there.
TEST_F(ScreensaverTest, TheSettingsWindowsPreviewShowsTheSwarm) {
    ASSERT_TRUE(startServer(1024, 768));
    ASSERT_TRUE(startScreensaver("--root"));
    std::vector<std::string> argv = asUser;
    argv.push_back("/usr/bin/xscreensaver-settings");
    xtest::Child settings = xtest::spawn(argv, environment());
    // The program it started, and the window it was given.
    unsigned long pane = 0;
    std::string commandLine;
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            for (const std::filesystem::path &process : processesOf(copy)) {
                std::ifstream in(process / "cmdline");
                std::string word;
                commandLine.clear();
                bool next = false;
                while (std::getline(in, word, '\0')) {
                    commandLine += word + " ";
                    if (next) pane = std::stoul(word, nullptr, 0);
                    next = word == "--window-id";
                }
            }
            return pane != 0;
        },
        programs::TIMEOUT_MS))
        << "the settings window started no preview: " << (xtest::waitExit(settings, 0), settings.errText);
    EXPECT_NE(commandLine.find("--root --window-id"), std::string::npos) << commandLine;
    // The swarm's orange-fire pixels all over the pane.
    const Box box = xtest::rootBox(d(), pane);
    ASSERT_GT(box.width(), 100);
    long count = 0;
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            const xtest::Shot shot = xtest::grab(d(), box);
            count = std::count_if(shot.pixels.begin(), shot.pixels.end(), orangeFire);
            return count > 300;
        },
        programs::TIMEOUT_MS))
        << count << " lit pixels in the preview pane " << xtest::describe(box) << "; " << settings.errText;
    xtest::stop(settings);
    EXPECT_EQ(settings.errText.find("particles:"), std::string::npos) << settings.errText;
}

// With the frame rate shown, the hack switched again and again while it
// starts and draws: every run the screensaver ends ends with the status of
// a program ended by a signal, 255, and none with an X error.
TEST_F(ScreensaverTest, QuickSwitchesWithTheFrameRateShownEndEveryRunAsDocumented) {
    ASSERT_TRUE(startServer(1024, 768));
    ASSERT_TRUE(startScreensaver("--root --show-fps --fps 60"));
    ASSERT_TRUE(saverCommand("-activate"));
    ASSERT_TRUE(xtest::waitFor([&] { return processesRunning(copy) == 1; }, programs::TIMEOUT_MS))
        << "the screensaver did not start the program: " << program.errText;
    programs::Dice dice{40};
    constexpr int SWITCHES = 40;
    for (int i = 0; i < SWITCHES; ++i) {
        ASSERT_TRUE(saverCommand("-select", "1")) << lastAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(dice.below(120)));
    }
    // What the screensaver says of each run it started: its end, 255 as a
    // signal ends the program, or the signal itself when it came while the
    // program was still being loaded, before its own code ran.
    std::set<std::string> started, ended;
    std::vector<std::string> unsaid, wrong;
    const auto readLog = [&] {
        running(); // reads what it wrote so far
        started.clear();
        ended.clear();
        unsaid.clear();
        wrong.clear();
        std::istringstream log(program.errText);
        for (std::string line; std::getline(log, line);) {
            if (line.find("X Error") != std::string::npos) wrong.push_back(line);
            const size_t forked = line.find("\" in pid "), child = line.find("child pid ");
            if (forked != std::string::npos && line.find(script) != std::string::npos)
                started.insert(line.substr(forked + 9, line.find(' ', forked + 9) - forked - 9));
            if (child == std::string::npos || line.find("(" + script + ")") == std::string::npos) continue;
            ended.insert(line.substr(child + 10, line.find(' ', child + 10) - child - 10));
            if (line.find("exited abnormally with status -1") == std::string::npos &&
                line.find("exited normally with SIGTERM") == std::string::npos)
                wrong.push_back(line);
        }
        for (const std::string &pid : started)
            if (!ended.count(pid)) unsaid.push_back(pid);
    };
    // Every run but the one still drawing has ended, and been told of.
    EXPECT_TRUE(xtest::waitFor([&] { return readLog(), unsaid.size() == 1; }, programs::TIMEOUT_MS))
        << unsaid.size() << " runs without an end:\n" << program.errText;
    EXPECT_GT(started.size(), static_cast<size_t>(SWITCHES));
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " ends not as documented, the first: " << wrong.front();
    ASSERT_TRUE(saverCommand("-deactivate"));
    EXPECT_TRUE(xtest::waitFor([&] { return processesRunning(copy) == 0; }, programs::TIMEOUT_MS));
}

#ifdef PARTICLES_COUNTED
// The frames the loop computes, from the counted program's log: "frames
// microseconds", rewritten every 100 ms.
bool readCount(const std::string &path, unsigned long long &frames, unsigned long long &micros) {
    std::ifstream in(path);
    return static_cast<bool>(in >> frames >> micros);
}

// The pace asked for, and without --fps the pace of each role: its own
// window as fast as it can, a lent window or the desktop at the monitor's
// refresh rate (60 where the server cannot say, as Xvfb cannot).
TEST_F(RolesTest, EachRoleKeepsItsPace) {
    ASSERT_TRUE(startServer(1024, 768));
    makeWindow(100, 80, 320, 240);
    struct Case {
        std::vector<std::string> args, env;
        double low, high;
    };
    const std::vector<Case> cases = {
        {{"--fps", "30"}, {}, 27, 31},
        {{"--root"}, {}, 55, 61},
        {{"--root", "--window-id", std::to_string(lent)}, {}, 55, 61},
        {{}, {"XSCREENSAVER_WINDOW=" + std::to_string(lent)}, 55, 61},
        {{"--root", "--fps", "24"}, {}, 22, 25},
        // No pace, asked for: well past any refresh rate.
        {{"--root", "--fps", "0"}, {}, 80, 1e9},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &a : c.args) what += a + " ";
        for (const std::string &e : c.env) what += e + " ";
        SCOPED_TRACE(what);
        char log[] = "/tmp/particles-paced-XXXXXX";
        const int fd = mkstemp(log);
        ASSERT_GE(fd, 0);
        close(fd);
        std::vector<std::string> argv = {PARTICLES_COUNTED}, env = {"DISPLAY=" + server.name,
                                                                     "PARTICLES_FRAME_LOG=" + std::string(log)};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        env.insert(env.end(), c.env.begin(), c.env.end());
        program = xtest::spawn(argv, env);
        unsigned long long f0 = 0, t0 = 0, f1 = 0, t1 = 0;
        ASSERT_TRUE(xtest::waitFor([&] { return readCount(log, f0, t0) && f0 > 10; }, programs::TIMEOUT_MS))
            << program.errText;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_TRUE(readCount(log, f1, t1));
        unlink(log);
        const double rate = static_cast<double>(f1 - f0) * 1e6 / static_cast<double>(t1 - t0);
        EXPECT_GE(rate, c.low);
        EXPECT_LE(rate, c.high);
        xtest::stop(program);
        program = {};
    }
}
#endif

} // namespace
