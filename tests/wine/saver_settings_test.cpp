// The screensaver's settings dialog (particles.scr /c) under Wine, when its
// save cannot go as planned: a full disk, a file-size limit that refuses the
// write or ends the process in the middle of it, and two dialogs closed at
// the same moment. Whatever happens, particles.ini afterwards holds one whole
// set of settings: the one it held before, or one dialog's; a failed save
// says so in a message box, and no temporary file is left for long.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "settings.h"
#include "wine_support.h"
#include "xtest_support.h"

namespace {

namespace fs = std::filesystem;
using namespace winetest;

constexpr char DIALOG[] = "Options";
constexpr char WARNING[] = "The settings could not be saved in ";

// The kept settings as key and value, in the file's [Options] section.
using KeptSet = std::map<std::string, std::string>;

// Every key the dialog keeps (each group of the option table but the window
// size, and the pace), each with its first or its last button's word: two
// sets that differ in every key, so that a mix of them shows.
KeptSet fullSet(bool last, const std::string &speed) {
    KeptSet set;
    for (const OptionGroup &group : OPTION_GROUPS) {
        if (group.choice == &Settings::windowChoice) continue;
        set[group.option + 2] = group.buttons[last ? group.buttonCount - 1 : 0].word;
    }
    set["speed"] = speed;
    return set;
}

std::string iniText(const KeptSet &set) {
    std::string text = "[Options]\r\n";
    for (const auto &[key, value] : set) text += key + "=" + value + "\r\n";
    return text;
}

// The keys of the file's [Options] section; a line that is not "key=value"
// there is kept under "?" so that it fails any comparison.
KeptSet parseIni(const std::string &text) {
    KeptSet set;
    std::istringstream in(text);
    bool inOptions = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inOptions = line == "[Options]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inOptions || eq == std::string::npos) set["?"] += line;
        else set[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return set;
}

std::string readAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in the settings folder, sorted.
std::vector<std::string> folderNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(settingsFolder(), error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isTempName(const std::string &name) { return std::regex_match(name, std::regex(R"(particles\.ini\.[0-9]+\.tmp)")); }

std::string describeNames(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &n : names) out += " " + n;
    return out.empty() ? " (none)" : out;
}

int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

class SaverSettingsTest : public ::testing::Test {
protected:
    xtest::Server server;
    std::list<xtest::Child> dialogs; // a list: the tests hold references to its items
    bool mounted = false;

    void SetUp() override {
        XSetErrorHandler(ignoreXErrors);
        // A file system that an earlier try of the test, ended by force,
        // left mounted in its prefix goes first (as root; otherwise there is
        // none), so that the prefix can be made anew.
        umount2(settingsFolder().c_str(), MNT_DETACH);
        ASSERT_TRUE(makePrefix());
        fs::create_directories(settingsFolder());
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
    }

    void TearDown() override {
        for (xtest::Child &d : dialogs) xtest::stop(d);
        killWine();
        if (mounted) umount2(settingsFolder().c_str(), MNT_DETACH);
        xtest::stopServer(server);
        removePrefixIfPassed();
    }

    std::vector<std::string> env() const {
        return {"DISPLAY=" + server.name, prefixVar(), "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
    }

    xtest::Child &startDialog() {
        dialogs.push_back(xtest::spawn({WINE_PROGRAM, PARTICLES_SCR, "/c"}, env()));
        return dialogs.back();
    }

    std::vector<::Window> shownDialogs() {
        std::vector<::Window> shown;
        for (::Window w : xtest::findWindowsByName(server.display, DIALOG))
            if (xtest::viewable(server.display, w)) shown.push_back(w);
        return shown;
    }

    // Waits until `count` windows titled "Options" are shown (dialogs and
    // message boxes alike); they are returned, or none.
    std::vector<::Window> waitForShown(size_t count, int timeoutMs) {
        std::vector<::Window> shown;
        xtest::waitFor([&] { return (shown = shownDialogs()).size() == count; }, timeoutMs);
        return shown.size() == count ? shown : std::vector<::Window>{};
    }

    // What the shown dialogs titled "Options" say, one line each, as
    // dialog-texts.exe reads them through Wine.
    std::string dialogTexts() {
        xtest::Child reader = xtest::spawn({WINE_PROGRAM, DIALOG_TEXTS_EXE, DIALOG}, env());
        if (!xtest::waitExit(reader, WINE_START_MS)) {
            xtest::stop(reader);
            return "dialog-texts did not finish";
        }
        return reader.errText;
    }

    // The dialog `dialog` is closed; its save fails, and a message box says
    // so. The message box is then closed, and the program ends with 0.
    ::testing::AssertionResult closeAndSeeTheWarning(xtest::Child &program, ::Window dialog) {
        xtest::sendDeleteWindow(server.display, dialog);
        std::string texts;
        if (!xtest::waitFor([&] { return (texts = dialogTexts()).find(WARNING) != std::string::npos; }, TIMEOUT_MS))
            return ::testing::AssertionFailure() << "no warning; shown: " << texts << "; stderr: " << program.errText;
        // The message box is the other shown window of the title.
        for (::Window w : shownDialogs())
            if (w != dialog) xtest::sendDeleteWindow(server.display, w);
        if (!xtest::waitExit(program, TIMEOUT_MS)) return ::testing::AssertionFailure() << "still running after the warning";
        if (!WIFEXITED(program.status) || WEXITSTATUS(program.status) != 0)
            return ::testing::AssertionFailure() << "ended with status " << program.status;
        return ::testing::AssertionSuccess() << texts;
    }

    // A dialog opened and closed with nothing changed: it keeps what it
    // read, without a warning, and ends with 0.
    ::testing::AssertionResult openAndCloseSaving() {
        xtest::Child &program = startDialog();
        const std::vector<::Window> shown = waitForShown(1, WINE_START_MS);
        if (shown.empty()) return ::testing::AssertionFailure() << "no dialog; stderr: " << program.errText;
        xtest::sendDeleteWindow(server.display, shown[0]);
        if (!xtest::waitExit(program, TIMEOUT_MS))
            return ::testing::AssertionFailure() << "still running; shown: " << dialogTexts();
        if (!WIFEXITED(program.status) || WEXITSTATUS(program.status) != 0)
            return ::testing::AssertionFailure() << "ended with status " << program.status;
        return ::testing::AssertionSuccess();
    }
};

// What was kept before a save that failed, with a comment line that no save
// writes, so that a file rewritten with the same settings shows too.
std::string keptBefore(const KeptSet &set) { return "; kept before\r\n" + iniText(set); }

TEST_F(SaverSettingsTest, OnAFullDiskTheKeptFileStaysAsItWasAndAWarningSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system at the settings folder";
    const fs::path folder = settingsFolder();
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs at the settings folder: " << std::strerror(errno);
    mounted = true;
    const KeptSet before = fullSet(true, "60");
    const std::string old = keptBefore(before);
    writeAll(folder / "particles.ini", old);
    // The rest of the file system filled up, to the last byte.
    {
        const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::vector<char> block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }

    xtest::Child &program = startDialog();
    const std::vector<::Window> shown = waitForShown(1, WINE_START_MS);
    ASSERT_EQ(shown.size(), 1u) << program.errText;
    const ::testing::AssertionResult warned = closeAndSeeTheWarning(program, shown[0]);
    EXPECT_TRUE(warned);
    EXPECT_NE(std::string(warned.message()).find("particles.ini"), std::string::npos) << "names the file: " << warned.message();
    EXPECT_EQ(readAll(folder / "particles.ini"), old);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"filler", "particles.ini"}));

    // With room again, the same dialog keeps what it read, on the same
    // file system.
    fs::remove(folder / "filler");
    ASSERT_TRUE(openAndCloseSaving());
    EXPECT_EQ(parseIni(readAll(folder / "particles.ini")), before);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"particles.ini"});
}

// A file-size limit smaller than the settings: with SIGXFSZ ignored the
// write is refused (EFBIG) and the dialog warns; with it as it comes, the
// kernel ends the process in the middle of its write. Either way the kept
// file is as it was, and the next save leaves no temporary file behind.
struct LimitCase {
    const char *name;
    bool ignoreSignal;
};

void PrintTo(const LimitCase &c, std::ostream *out) { *out << c.name; }

class SaverSettingsLimitTest : public SaverSettingsTest, public ::testing::WithParamInterface<LimitCase> {
protected:
    // The dialog, with this process's SIGXFSZ disposition for the time of
    // its start (it inherits it) and, once its window shows, a file-size
    // limit of `bytes` (set from here: a limit from the start would also
    // bind the Wine server that the dialog starts, which writes the
    // registry). Returns its window, or 0.
    ::Window startLimitedDialog(xtest::Child *&program, rlim_t bytes, bool ignoreSignal) {
        const sighandler_t oldHandler = std::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
        program = &startDialog();
        std::signal(SIGXFSZ, oldHandler);
        const std::vector<::Window> shown = waitForShown(1, WINE_START_MS);
        if (shown.empty()) return 0;
        rlimit limit{};
        if (prlimit(program->pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return 0;
        limit.rlim_cur = bytes;
        if (prlimit(program->pid, RLIMIT_FSIZE, &limit, nullptr) != 0) return 0;
        return shown[0];
    }
};

TEST_P(SaverSettingsLimitTest, AFileSizeLimitLeavesTheKeptFileWhole) {
    const LimitCase c = GetParam();
    const fs::path folder = settingsFolder();
    const KeptSet before = fullSet(false, "10");
    const std::string old = keptBefore(before);
    writeAll(folder / "particles.ini", old);
    // Room for part of the settings only.
    xtest::Child *started = nullptr;
    const ::Window dialog = startLimitedDialog(started, iniText(before).size() / 2, c.ignoreSignal);
    xtest::Child &program = *started;
    ASSERT_NE(dialog, 0u) << std::strerror(errno) << "; stderr: " << program.errText;
    if (c.ignoreSignal) {
        EXPECT_TRUE(closeAndSeeTheWarning(program, dialog));
        EXPECT_EQ(folderNames(), std::vector<std::string>{"particles.ini"});
    } else {
        xtest::sendDeleteWindow(server.display, dialog);
        ASSERT_TRUE(xtest::waitExit(program, TIMEOUT_MS)) << "still running; shown: " << dialogTexts();
        ASSERT_TRUE(WIFSIGNALED(program.status) && WTERMSIG(program.status) == SIGXFSZ)
            << "not ended in its write: status " << program.status;
        // Beside it, only the temporary file of the process that ended, with
        // part of the settings: the next save is to remove it.
        std::vector<std::string> names = folderNames();
        std::erase(names, "particles.ini");
        ASSERT_EQ(names.size(), 1u) << describeNames(names);
        EXPECT_TRUE(isTempName(names[0])) << names[0];
        EXPECT_EQ(fs::file_size(folder / names[0]), iniText(before).size() / 2);
    }
    EXPECT_EQ(readAll(folder / "particles.ini"), old);

    // The next save, without a limit, keeps the settings and removes what
    // the cut-short save left.
    ASSERT_TRUE(openAndCloseSaving());
    EXPECT_EQ(parseIni(readAll(folder / "particles.ini")), before);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"particles.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaverSettingsLimitTest,
                         ::testing::Values(LimitCase{"WriteRefused", true}, LimitCase{"ProcessEndedInTheWrite", false}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

// Two dialogs, each showing a different set (the file changed between their
// starts), closed at the same moment, twenty times: each time both end
// without a warning, and the file holds one of the two sets, whole, with no
// temporary file beside it.
TEST_F(SaverSettingsTest, TwoDialogsClosedTogetherLeaveOneWholeSet) {
    const fs::path file = settingsFolder() / "particles.ini";
    const KeptSet first = fullSet(false, "15"), second = fullSet(true, "60");
    // A Wine process that outlives the runs, so that Wine's own processes
    // are not started again for each.
    const fs::path held = fs::path(testing::TempDir()) / ("keeper_" + std::to_string(getpid()) + ".txt");
    writeAll(held, "");
    dialogs.push_back(xtest::spawn({WINE_PROGRAM, HOLD_FILE_EXE, "Z:" + held.string()}, env()));
    xtest::Child &keeper = dialogs.back();
    ASSERT_TRUE(xtest::waitFor([&] { return xtest::waitExit(keeper, 0) || keeper.errText.find("held") != std::string::npos; },
                               WINE_START_MS))
        << keeper.errText;
    int firstWon = 0, secondWon = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        writeAll(file, iniText(first));
        xtest::Child &a = startDialog();
        ASSERT_EQ(waitForShown(1, WINE_START_MS).size(), 1u) << a.errText;
        // The first dialog has read its set: the second reads the other.
        writeAll(file, iniText(second));
        xtest::Child &b = startDialog();
        const std::vector<::Window> both = waitForShown(2, WINE_START_MS);
        ASSERT_EQ(both.size(), 2u) << b.errText;
        // Both idle in their message loops (each has answered a message),
        // so that each acts on its close at once.
        const std::string texts = dialogTexts();
        ASSERT_EQ(std::count(texts.begin(), texts.end(), '\n'), 2) << texts;
        ASSERT_EQ(texts.find("does not answer"), std::string::npos) << texts;
        // Closed one right after the other, in one order, then in the other.
        xtest::sendDeleteWindow(server.display, both[run % 2]);
        xtest::sendDeleteWindow(server.display, both[1 - run % 2]);
        for (xtest::Child *program : {&a, &b}) {
            ASSERT_TRUE(xtest::waitExit(*program, TIMEOUT_MS)) << "still running; shown: " << dialogTexts();
            EXPECT_TRUE(WIFEXITED(program->status) && WEXITSTATUS(program->status) == 0) << program->status;
        }
        dialogs.pop_back();
        dialogs.pop_back();
        const KeptSet kept = parseIni(readAll(file));
        EXPECT_TRUE(kept == first || kept == second) << "a mix or a part: " << iniText(kept);
        firstWon += kept == first;
        secondWon += kept == second;
        EXPECT_EQ(folderNames(), std::vector<std::string>{"particles.ini"});
        if (HasFailure()) break;
    }
    std::printf("first dialog's set kept %d times, second's %d times\n", firstWon, secondWon);
    fs::remove(held);
}

} // namespace
