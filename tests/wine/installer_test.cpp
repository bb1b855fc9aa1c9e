// The Windows installer that CPack makes of the cross build, run under Wine
// as a user would run it silently: "setup.exe /S" puts the program, the
// screensaver, the Start-menu entry and the uninstall entry in place, the
// installed program runs, from its Start-menu entry too, and
// "Uninstall.exe /S" takes every piece away, the screensaver's kept settings
// included.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wine_support.h"
#include "xtest_support.h"

namespace {

namespace fs = std::filesystem;
using namespace winetest;

const fs::path PREFIX = PARTICLES_WINEPREFIX;
const fs::path DRIVE_C = PREFIX / "drive_c";
const fs::path INSTALLED = DRIVE_C / "Program Files" / "particles";
const fs::path SYSTEM_SCREENSAVER = DRIVE_C / "windows" / "system32" / "particles.scr";
const fs::path START_MENU =
    DRIVE_C / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Virudarazed's Particles";
// The entry as Explorer opens it: by the Windows path of the link.
constexpr char START_MENU_LINK[] =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Virudarazed's Particles\\Virudarazed's Particles.lnk";
constexpr char UNINSTALL_KEY[] = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\particles]";

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The uninstall entry's lines in the machine's registry as Wine keeps it,
// or "" when there is none.
std::string uninstallEntry() {
    const std::string reg = slurp(PREFIX / "system.reg");
    const size_t at = reg.find(UNINSTALL_KEY);
    if (at == std::string::npos) return {};
    const size_t end = reg.find("\n\n", at);
    return reg.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

class Installer : public ::testing::Test {
protected:
    xtest::Server server;
    fs::path work;

    void SetUp() override {
        XSetErrorHandler(ignoreXErrors);
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
        work = fs::path(testing::TempDir()) / ("particles_setup_" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }

    void TearDown() override {
        // Whatever a failed run left installed goes, so that the other
        // tests find the prefix as it was.
        if (fs::exists(INSTALLED / "Uninstall.exe")) runInWine({"C:\\Program Files\\particles\\Uninstall.exe", "/S"});
        fs::remove_all(work);
        xtest::stopServer(server);
    }

    std::vector<std::string> env() const {
        return {"DISPLAY=" + server.name, "WINEPREFIX=" PARTICLES_WINEPREFIX, "WINEDEBUG=-all",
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
};

TEST_F(Installer, ASilentInstallPutsEverythingInPlaceAndASilentUninstallTakesItAway) {
    const std::vector<std::string> cpack = {CPACK_PROGRAM, "-G", "NSIS", "--config", PARTICLES_WIN32_DIR "/CPackConfig.cmake",
                                            "-B", work.string()};
    xtest::Child made = xtest::spawn(cpack);
    ASSERT_TRUE(xtest::waitExit(made, 120000));
    ASSERT_TRUE(WIFEXITED(made.status) && WEXITSTATUS(made.status) == 0) << made.errText;
    const fs::path setup = work / ("particles-" PARTICLES_VERSION "-win32-setup.exe");
    ASSERT_TRUE(fs::exists(setup)) << made.errText;
    ASSERT_FALSE(fs::exists(INSTALLED)) << "installed before the test";

    ASSERT_TRUE(runInWine({"Z:" + setup.string(), "/S"}));
    for (const char *name : {"particles.exe", "particles.scr", "README.txt", "Uninstall.exe"})
        EXPECT_TRUE(fs::is_regular_file(INSTALLED / name)) << name;
    const std::string program = slurp(INSTALLED / "particles.exe");
    EXPECT_GT(program.size(), 100000u);
    EXPECT_EQ(slurp(INSTALLED / "particles.scr"), program) << "the screensaver is the program under its name";
    EXPECT_EQ(slurp(SYSTEM_SCREENSAVER), program) << "no screensaver where the Screen Saver settings look";
    EXPECT_TRUE(fs::is_regular_file(START_MENU / "Virudarazed's Particles.lnk"));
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

    // Settings the screensaver kept for this user go with the rest.
    fs::create_directories(settingsFolder());
    std::ofstream(settingsFolder() / "particles.ini") << "[Options]\r\ncolours=ice-blue\r\n";
    ASSERT_TRUE(runInWine({"C:\\Program Files\\particles\\Uninstall.exe", "/S"}));
    EXPECT_FALSE(fs::exists(INSTALLED));
    EXPECT_FALSE(fs::exists(SYSTEM_SCREENSAVER));
    EXPECT_FALSE(fs::exists(START_MENU));
    EXPECT_FALSE(fs::exists(settingsFolder()));
    EXPECT_EQ(uninstallEntry(), "");
}

} // namespace
