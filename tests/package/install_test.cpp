// The Debian package on this machine: built by CPack, installed with dpkg,
// started from its desktop entry on a private Xvfb the way a menu starts it,
// closed, and removed without a trace. It changes the system, so it runs
// only as root (as CI does) and leaves alone a machine where the package is
// already installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "xtest_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char PACKAGE[] = "particles";
constexpr char ENTRY[] = "/usr/share/applications/org.example.particles.desktop";
constexpr char TITLE[] = "Virudarazed's Particles";
// The desktop's colour; never an orange-fire colour, whose blue is always 0.
constexpr uint32_t DESKTOP = 0x3A6EA5;
constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;

bool orangeFire(uint32_t p) {
    const uint32_t red = p >> 16, green = (p >> 8) & 0xFF, blue = p & 0xFF;
    return blue == 0 && red >= green;
}

bool installed() {
    return command::run({"dpkg-query", "-W", "-f=${Status}", PACKAGE}).out == "install ok installed";
}

// The value of `key` in the [Desktop Entry] group, "" if it has none.
std::string entryValue(const std::string &text, const std::string &key) {
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// The Exec line as a launcher runs it: field codes (%f, %U, ...) dropped.
std::string withoutFieldCodes(const std::string &exec) {
    std::string line;
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '%' && i + 1 < exec.size()) {
            if (exec[++i] == '%') line += '%';
            continue;
        }
        line += exec[i];
    }
    return line;
}

class InstalledPackage : public ::testing::Test {
protected:
    int lockFd = -1;
    bool installedHere = false;
    fs::path work;
    xtest::Server server;
    xtest::Child program;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "not root: the package install test runs only as root (as CI does)";
        for (const char *tool : {"dpkg", "dpkg-shlibdeps", "cpack"})
            ASSERT_TRUE(command::available(tool)) << "needs " << tool;
        // Two runs on one machine (a worktree and its clone) take turns.
        lockFd = open("/run/lock/particles-install-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lockFd, 0);
        ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
        if (installed()) GTEST_SKIP() << "the particles package is already installed here; it is left as it is";
        work = fs::path(testing::TempDir()) / ("particles_package_" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }

    void TearDown() override {
        xtest::stop(program);
        xtest::stopServer(server);
        if (installedHere && installed()) command::run({"dpkg", "--purge", PACKAGE});
        if (!work.empty()) fs::remove_all(work);
        if (lockFd >= 0) close(lockFd);
    }

    // CPack's Debian package of the build tree, in `work`.
    fs::path buildPackage() {
        const std::vector<std::string> argv = {"cpack", "--config", PARTICLES_BUILD_DIR "/CPackConfig.cmake", "-G",
                                               "DEB", "-B", work.string()};
        const command::Result r = command::run(argv);
        EXPECT_EQ(r.status, 0) << command::describe(argv) << "\n" << r.out << r.err;
        for (const auto &entry : fs::directory_iterator(work))
            if (entry.path().extension() == ".deb") return entry.path();
        return {};
    }
};

TEST_F(InstalledPackage, InstallsStartsFromItsMenuEntryAndRemovesCleanly) {
    const fs::path deb = buildPackage();
    ASSERT_FALSE(deb.empty()) << "CPack made no .deb";
    EXPECT_EQ(deb.filename().string(), std::string(PACKAGE) + "_" PARTICLES_VERSION "_amd64.deb");

    // dpkg-shlibdeps worked the dependencies out from the program's libraries.
    const std::string depends = command::run({"dpkg-deb", "--field", deb.string(), "Depends"}).out;
    for (const char *library : {"libc6", "libx11-6", "libxext6", "libxrandr2", "libxft2"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from Depends: " << depends;

    const command::Result install = command::run({"dpkg", "-i", deb.string()}, {"DEBIAN_FRONTEND=noninteractive"});
    installedHere = true;
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    ASSERT_TRUE(installed());
    std::vector<fs::path> owned;
    {
        std::istringstream list(command::run({"dpkg-query", "-L", PACKAGE}).out);
        for (std::string line; std::getline(list, line);)
            if (!line.empty() && !fs::is_directory(line)) owned.emplace_back(line);
    }
    ASSERT_FALSE(owned.empty());

    // Start it as a menu does: the entry's Exec line through the shell,
    // with the program found in PATH.
    std::ifstream in(ENTRY);
    ASSERT_TRUE(in) << ENTRY << " is not installed";
    const std::string entryText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string exec = withoutFieldCodes(entryValue(entryText, "Exec"));
    ASSERT_FALSE(exec.empty()) << entryText;
    std::string error;
    ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
    program = xtest::spawn({"/bin/sh", "-c", "exec " + exec}, {"DISPLAY=" + server.name});

    // The picture: 400x300 in the middle of the screen, all orange fire,
    // and lit particles in it.
    const xtest::Box centre = {312, 234, 712, 534};
    xtest::Shot shot;
    xtest::Box box{};
    const auto shown = [&] {
        shot = xtest::grab(server.display);
        box = xtest::changedBox(shot, DESKTOP);
        if (!(box == centre)) return false;
        for (int y = centre.top; y < centre.bottom; ++y)
            for (int x = centre.left; x < centre.right; ++x)
                if (!orangeFire(shot.at(x, y))) return false;
        return std::count_if(shot.pixels.begin(), shot.pixels.end(),
                             [](uint32_t p) { return p != DESKTOP && (p >> 16) > 0x80; }) > 0;
    };
    ASSERT_TRUE(xtest::waitFor(shown, TIMEOUT_MS))
        << "the picture covers " << xtest::describe(box) << " instead of " << xtest::describe(centre)
        << ", or is not lit orange; stderr: " << program.errText;

    // It is the installed program, and its window has the class the entry
    // promises, so a desktop can match the two.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(program.pid) + "/exe"), "/usr/bin/particles");
    const ::Window window = xtest::findWindowByName(server.display, TITLE);
    ASSERT_NE(window, 0u);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(server.display, window, &hint));
    EXPECT_EQ(entryValue(entryText, "StartupWMClass"), hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);

    xtest::sendDeleteWindow(server.display, window);
    ASSERT_TRUE(xtest::waitExit(program, TIMEOUT_MS)) << "the program does not end on the window manager's close";
    EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 255) << program.errText;

    const command::Result purge = command::run({"dpkg", "--purge", PACKAGE}, {"DEBIAN_FRONTEND=noninteractive"});
    EXPECT_EQ(purge.status, 0) << purge.out << purge.err;
    EXPECT_FALSE(installed());
    for (const fs::path &file : owned) EXPECT_FALSE(fs::exists(file)) << file << " is left behind";
    EXPECT_FALSE(fs::exists("/usr/share/doc/particles")) << "its doc folder is left behind";
}

} // namespace
