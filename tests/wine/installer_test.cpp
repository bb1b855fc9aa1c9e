// The Windows installer that CPack makes of the cross build, run under Wine
// as a user would run it silently: "setup.exe /S" puts the program, the
// screensaver, the Start-menu entry and the uninstall entry in place, the
// installed program runs, from its Start-menu entry too, and
// "Uninstall.exe /S" takes every piece away, the screensaver's kept settings
// and its temporary files included, but none of the user's own files beside
// them. A settings file in use stays, and the uninstaller names it; the
// program running, nothing goes until it is closed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "wine_support.h"
#include "xtest_support.h"

namespace {

namespace fs = std::filesystem;
using namespace winetest;

// Where the installer puts its pieces, in the test's own prefix.
fs::path installed() { return prefix() / "drive_c" / "Program Files" / "particles"; }
fs::path systemScreensaver() { return prefix() / "drive_c" / "windows" / "system32" / "particles.scr"; }
fs::path startMenu() {
    return prefix() / "drive_c" / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" /
           "Virudarazed's Particles";
}
// The entry as Explorer opens it: by the Windows path of the link.
constexpr char START_MENU_LINK[] =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Virudarazed's Particles\\Virudarazed's Particles.lnk";
constexpr char UNINSTALL_KEY[] = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\particles]";
// The uninstaller's window, and its message boxes' title.
constexpr char UNINSTALLER_WINDOW[] = "Virudarazed's Particles Uninstall ";
constexpr char UNINSTALLER_MESSAGE[] = "Virudarazed's Particles Uninstall";

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The uninstall entry's lines in the machine's registry as Wine keeps it,
// or "" when there is none.
std::string uninstallEntry() {
    const std::string reg = slurp(prefix() / "system.reg");
    const size_t at = reg.find(UNINSTALL_KEY);
    if (at == std::string::npos) return {};
    const size_t end = reg.find("\n\n", at);
    return reg.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void writeAll(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Whether the uninstaller still runs in the test's prefix: Uninstall.exe
// copies itself to a temporary folder and runs from there, told where the
// program lies.
bool uninstallerRuns() { return prefixProcesses("_?=C:\\Program Files\\particles") != 0; }

// What the screensaver writes in its settings folder, and what a user may
// keep there: the uninstaller removes the one and leaves the other.
const std::vector<std::string> PROGRAM_FILES = {"particles.ini", "particles.ini.4242.tmp", "particles.ini.new"};
const std::vector<std::pair<std::string, std::string>> USER_FILES = {
    {"notes.txt", "my favourite settings\r\n"},
    {"backup/particles.ini", "[Options]\r\ncolours=old-movie\r\n"},
    {"particles.ini.bak", "[Options]\r\ncolours=lime-green\r\n"},
};

int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

class Installer : public ::testing::Test {
protected:
    xtest::Server server;

    void SetUp() override {
        XSetErrorHandler(ignoreXErrors);
        ASSERT_TRUE(makePrefix());
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
    }

    // What a failed run left installed stays in the test's own prefix, which
    // no other test uses.
    void TearDown() override {
        killWine();
        xtest::stopServer(server);
        removePrefixIfPassed();
    }

    std::vector<std::string> env() const {
        return {"DISPLAY=" + server.name, prefixVar(), "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
    }

    // Runs a Windows program and waits until it and everything it started
    // in the prefix have ended and Wine has written its registry out. The
    // uninstaller, for one, copies itself away and runs from there.
    ::testing::AssertionResult runInWine(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {WINE_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        xtest::Child run = xtest::spawn(argv, env());
        if (!xtest::waitExit(run, 120000)) {
            xtest::stop(run);
            return ::testing::AssertionFailure() << args[0] << " still runs";
        }
        xtest::Child settle = xtest::spawn({WINESERVER_PROGRAM, "-w"}, env());
        if (!xtest::waitExit(settle, 120000)) {
            xtest::stop(settle);
            return ::testing::AssertionFailure() << "Wine did not settle after " << args[0];
        }
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
            return ::testing::AssertionFailure() << args[0] << " ended with " << run.status << ": " << run.errText;
        return ::testing::AssertionSuccess();
    }

    // The installer that CPack made for this test run, run silently.
    ::testing::AssertionResult install() {
        const fs::path setup = PARTICLES_SETUP_EXE;
        if (!fs::is_regular_file(setup))
            return ::testing::AssertionFailure() << "no " << setup << " (the test wine_installer makes it with cpack)";
        if (fs::exists(installed())) return ::testing::AssertionFailure() << "installed before the test";
        return runInWine({"Z:" + setup.string(), "/S"});
    }

    // The shown windows titled `title`.
    std::vector<::Window> shown(const char *title) {
        std::vector<::Window> windows;
        for (::Window w : xtest::findWindowsByName(server.display, title))
            if (xtest::viewable(server.display, w)) windows.push_back(w);
        return windows;
    }

    void pressReturn() {
        xtest::key(server.display, "Return", true);
        xtest::key(server.display, "Return", false);
    }

    // The uninstaller as a user starts it, or silently.
    xtest::Child startUninstaller(bool silent) {
        std::vector<std::string> args = {WINE_PROGRAM, "C:\\Program Files\\particles\\Uninstall.exe"};
        if (silent) args.push_back("/S");
        return xtest::spawn(args, env());
    }

    // Past the uninstaller's first page (Return presses its default button,
    // "Uninstall"), what its message box says once it says `saying`; ""
    // when no such message shows.
    std::string uninstallerMessage(const std::string &saying) {
        if (!xtest::waitFor([&] { return shown(UNINSTALLER_WINDOW).size() == 1; }, WINE_START_MS)) return {};
        pressReturn();
        std::string texts;
        xtest::waitFor(
            [&] {
                texts = shown(UNINSTALLER_MESSAGE).empty() ? "" : dialogTexts(UNINSTALLER_MESSAGE);
                return texts.find(saying) != std::string::npos;
            },
            TIMEOUT_MS);
        return texts.find(saying) != std::string::npos ? texts : "";
    }

    // What the shown dialogs titled `title` say, one line each, as
    // dialog-texts.exe reads them.
    std::string dialogTexts(const char *title) {
        xtest::Child reader = xtest::spawn({WINE_PROGRAM, DIALOG_TEXTS_EXE, title}, env());
        if (!xtest::waitExit(reader, WINE_START_MS)) {
            xtest::stop(reader);
            return "dialog-texts did not finish";
        }
        return reader.errText;
    }
};

TEST_F(Installer, ASilentInstallPutsEverythingInPlaceAndASilentUninstallTakesItAway) {
    ASSERT_TRUE(install());
    for (const char *name : {"particles.exe", "particles.scr", "README.txt", "LICENSE.txt", "Uninstall.exe"})
        EXPECT_TRUE(fs::is_regular_file(installed() / name)) << name;
    const std::string program = slurp(installed() / "particles.exe");
    EXPECT_GT(program.size(), 100000u);
    EXPECT_EQ(slurp(installed() / "particles.scr"), program) << "the screensaver is the program under its name";
    EXPECT_EQ(slurp(systemScreensaver()), program) << "no screensaver where the Screen Saver settings look";
    EXPECT_TRUE(fs::is_regular_file(startMenu() / "Virudarazed's Particles.lnk"));
    const std::string entry = uninstallEntry();
    EXPECT_NE(entry.find("\"DisplayName\"=\"Virudarazed's Particles\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("\"DisplayVersion\"=\"" PARTICLES_VERSION "\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\particles\\\\Uninstall.exe\\\"\""),
              std::string::npos)
        << entry;

    // The installed program starts, shows its picture, and ends as always.
    xtest::Child started = xtest::spawn({WINE_PROGRAM, "C:\\Program Files\\particles\\particles.exe"}, env());
    ::Window main = 0;
    EXPECT_TRUE(xtest::waitFor([&] { return (main = xtest::findWindowByName(server.display, TITLE)) != 0; },
                               WINE_START_MS))
        << started.errText;
    EXPECT_TRUE(xtest::waitFor(
        [&] {
            const xtest::Shot shot = xtest::grab(server.display, {312, 234, 712, 534});
            int lit = 0;
            for (const uint32_t p : shot.pixels) lit += p != 0 && p != DESKTOP;
            return lit > 100;
        },
        TIMEOUT_MS))
        << "no picture";
    if (main) xtest::sendDeleteWindow(server.display, main);
    EXPECT_TRUE(xtest::waitExit(started, TIMEOUT_MS));
    xtest::stop(started);

    // The Start-menu entry, opened through the shell as Explorer opens it,
    // starts the same program: its window shows, and its close ends it.
    // (The shell's start returns at once, but what it started writes to its
    // standard error, which ends only with the program.)
    xtest::Child opened = xtest::spawn({WINE_PROGRAM, "start", START_MENU_LINK}, env());
    ::Window fromLink = 0;
    EXPECT_TRUE(xtest::waitFor(
        [&] { return xtest::viewable(server.display, fromLink = xtest::findWindowByName(server.display, TITLE)); },
        WINE_START_MS))
        << "the Start-menu entry starts no program";
    if (xtest::viewable(server.display, fromLink)) xtest::sendDeleteWindow(server.display, fromLink);
    EXPECT_TRUE(xtest::waitExit(opened, TIMEOUT_MS)) << "the program from the Start-menu entry still runs";
    EXPECT_TRUE(WIFEXITED(opened.status) && WEXITSTATUS(opened.status) == 0) << opened.status << ": " << opened.errText;
    xtest::stop(opened);

    // What the screensaver wrote for this user goes with the rest, and so
    // does its folder, left empty.
    for (const std::string &name : PROGRAM_FILES) writeAll(settingsFolder() / name, "[Options]\r\ncolours=ice-blue\r\n");
    ASSERT_TRUE(runInWine({"C:\\Program Files\\particles\\Uninstall.exe", "/S"}));
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_FALSE(fs::exists(systemScreensaver()));
    EXPECT_FALSE(fs::exists(startMenu()));
    EXPECT_FALSE(fs::exists(settingsFolder()));
    EXPECT_EQ(uninstallEntry(), "");
}

// The settings folder also holds files of the user's own: they stay, byte
// for byte, and so does the folder, while what the screensaver wrote goes.
TEST_F(Installer, TheUninstallerLeavesTheUsersOwnFilesInTheSettingsFolder) {
    ASSERT_TRUE(install());
    for (const std::string &name : PROGRAM_FILES) writeAll(settingsFolder() / name, "[Options]\r\nspeed=60\r\n");
    for (const auto &[name, text] : USER_FILES) writeAll(settingsFolder() / name, text);
    ASSERT_TRUE(runInWine({"C:\\Program Files\\particles\\Uninstall.exe", "/S"}));
    EXPECT_FALSE(fs::exists(installed()));
    for (const std::string &name : PROGRAM_FILES) EXPECT_FALSE(fs::exists(settingsFolder() / name)) << name;
    for (const auto &[name, text] : USER_FILES) EXPECT_EQ(slurp(settingsFolder() / name), text) << name;
}

// particles.ini held open by another program while the uninstaller runs: it
// cannot go, and stays; the rest goes. Run as a user runs it, the
// uninstaller names the file in a message box; run silently, it answers
// that box itself and does not wait.
struct InUseCase {
    const char *name;
    bool silent;
};

void PrintTo(const InUseCase &c, std::ostream *out) { *out << c.name; }

class InstallerInUse : public Installer, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(InstallerInUse, ASettingsFileInUseStaysAndIsNamed) {
    const bool silent = GetParam().silent;
    ASSERT_TRUE(install());
    const std::string kept = "[Options]\r\ncolours=cherry-red\r\n";
    writeAll(settingsFolder() / "particles.ini", kept);
    writeAll(settingsFolder() / "particles.ini.4242.tmp", "[Opt");
    xtest::Child holder = xtest::spawn({WINE_PROGRAM, HOLD_FILE_EXE, "Z:" + (settingsFolder() / "particles.ini").string()}, env());
    ASSERT_TRUE(xtest::waitFor([&] { return xtest::waitExit(holder, 0) || holder.errText.find("held") != std::string::npos; },
                               WINE_START_MS))
        << holder.errText;
    ASSERT_EQ(holder.errText.find("cannot"), std::string::npos) << holder.errText;

    xtest::Child uninstall = startUninstaller(silent);
    if (!silent) {
        const std::string texts = uninstallerMessage("in use");
        ASSERT_NE(texts, "") << "no message naming a file in use";
        EXPECT_NE(texts.find("\\AppData\\Roaming\\particles\\particles.ini"), std::string::npos) << texts;
        EXPECT_EQ(texts.find(".tmp"), std::string::npos) << "names a file that went: " << texts;
        // Its close box answers it; then Return presses the last page's
        // default button, "Close", once the uninstall is done.
        for (::Window w : shown(UNINSTALLER_MESSAGE)) xtest::sendDeleteWindow(server.display, w);
        EXPECT_TRUE(xtest::waitFor(
            [&] {
                usleep(300 * 1000);
                if (shown(UNINSTALLER_MESSAGE).empty()) pressReturn();
                return !fs::exists(installed()) && !uninstallerRuns();
            },
            TIMEOUT_MS))
            << "the uninstaller still runs";
    }
    // Uninstall.exe hands over to its copy, which removes the program and
    // runs to its end: a silent one without waiting for anyone.
    const bool ended = xtest::waitFor([] { return !fs::exists(installed()) && !uninstallerRuns(); }, TIMEOUT_MS);
    EXPECT_TRUE(ended) << "the uninstaller still runs";
    // (Its standard error, which its copy shares, ends with the copy.)
    if (ended) {
        EXPECT_TRUE(xtest::waitExit(uninstall, TIMEOUT_MS));
    }
    xtest::stop(uninstall);
    xtest::stop(holder);
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_EQ(slurp(settingsFolder() / "particles.ini"), kept);
    EXPECT_FALSE(fs::exists(settingsFolder() / "particles.ini.4242.tmp"));
}

// The program running while the uninstaller starts: its file cannot go, so
// nothing goes. Run as a user runs it, the uninstaller names the program and
// asks for it to be closed, and carries on once it is; run silently, it
// stops and leaves everything in place.
class InstallerWhileRunning : public Installer, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(InstallerWhileRunning, ARunningProgramIsNamedAndNothingGoesUntilItIsClosed) {
    const bool silent = GetParam().silent;
    ASSERT_TRUE(install());
    const std::string kept = "[Options]\r\ncolours=gas-fire\r\n";
    writeAll(settingsFolder() / "particles.ini", kept);
    xtest::Child program = xtest::spawn({WINE_PROGRAM, "C:\\Program Files\\particles\\particles.exe"}, env());
    ::Window main = 0;
    ASSERT_TRUE(xtest::waitFor([&] { return xtest::viewable(server.display, main = xtest::findWindowByName(server.display, TITLE)); },
                               WINE_START_MS))
        << program.errText;
    const auto everythingThere = [&] {
        return fs::exists(installed() / "particles.exe") && fs::exists(installed() / "Uninstall.exe") &&
               fs::exists(systemScreensaver()) && fs::exists(startMenu()) && slurp(settingsFolder() / "particles.ini") == kept;
    };

    xtest::Child uninstall = startUninstaller(silent);
    if (silent) {
        // It hands over to its copy, which stops at once.
        EXPECT_TRUE(xtest::waitFor([&] { return xtest::waitExit(uninstall, 0) && !uninstallerRuns(); }, WINE_START_MS))
            << "the uninstaller still runs";
        EXPECT_TRUE(everythingThere()) << "the silent uninstall took something away";
        xtest::sendDeleteWindow(server.display, main);
    } else {
        const std::string texts = uninstallerMessage("is running");
        ASSERT_NE(texts, "") << "no message naming the running program";
        EXPECT_NE(texts.find("C:\\Program Files\\particles\\particles.exe"), std::string::npos) << texts;
        EXPECT_TRUE(everythingThere()) << "something went while the program ran";
        // Closed, and "Retry" (the message's default button): the uninstall
        // goes on to its end, whose "Close" Return presses too. (The
        // program's standard error stays open while Wine's own processes,
        // which share it, serve the uninstaller: its end is not waited for.)
        xtest::sendDeleteWindow(server.display, main);
        EXPECT_TRUE(xtest::waitFor([&] { return !xtest::viewable(server.display, main); }, TIMEOUT_MS));
        EXPECT_TRUE(xtest::waitFor(
            [&] {
                usleep(300 * 1000);
                pressReturn();
                return !fs::exists(installed()) && !uninstallerRuns();
            },
            TIMEOUT_MS))
            << "the uninstaller still runs";
        EXPECT_FALSE(fs::exists(systemScreensaver()));
        EXPECT_FALSE(fs::exists(settingsFolder()));
    }
    xtest::stop(program);
    xtest::stop(uninstall);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallerWhileRunning,
                         ::testing::Values(InUseCase{"Interactive", false}, InUseCase{"Silent", true}),
                         [](const ::testing::TestParamInfo<InUseCase> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, InstallerInUse,
                         ::testing::Values(InUseCase{"Interactive", false}, InUseCase{"Silent", true}),
                         [](const ::testing::TestParamInfo<InUseCase> &info) { return std::string(info.param.name); });

} // namespace
