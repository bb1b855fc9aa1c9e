// The headless runner as a user drives it: flags, dumps, pictures and errors.
#include <gtest/gtest.h>

#include <png.h>

#include "settings.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
    int status;
    std::string out, err;
};

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string tempPath(const char *name) {
    return std::string(::testing::TempDir()) + "runner_" + std::to_string(getpid()) + "_" + name;
}

// `shell` runs before the runner in the same shell (limits, traps).
Result run(const std::string &args, const std::string &shell = "") {
    const std::string out = tempPath("out"), err = tempPath("err");
    const std::string cmd = shell + std::string(PARTICLES_SIM) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

TEST(Runner, SummaryLineIsRepeatableForASeed) {
    const Result a = run("--seed F00DF00D --frames 50");
    const Result b = run("--seed 0xf00df00d --frames 50");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.out.rfind("image 400x300 particles 300 cycle 50 random 0x", 0), 0u) << a.out;
    EXPECT_EQ(a.err, "");
    EXPECT_NE(run("--seed F00DF00E --frames 50").out, a.out);
}

TEST(Runner, DumpsHaveTheirSizesAndContents) {
    const Result header = run("--seed 1 --dump header");
    ASSERT_EQ(header.out.size(), 40u);
    const uint32_t words[4] = {40, 400, 300, 0x00080001};
    EXPECT_EQ(std::memcmp(header.out.data(), words, 16), 0);

    EXPECT_EQ(run("--seed 1 --frames 3 --dump image").out.size(), 120000u);
    EXPECT_EQ(run("--seed 1 --dump particles").out.size(), 16u * 300);
    EXPECT_EQ(run("--seed 1 --at 0:53 --dump particles").out.size(), 16u * 600);

    const Result palette = run("--seed 1 --dump palette");
    ASSERT_EQ(palette.out.size(), 1024u);
    // orange fire entry 127: blue 0, green 0, red 254.
    EXPECT_EQ(static_cast<uint8_t>(palette.out[4 * 127 + 2]), 254);
}

TEST(Runner, CommandsApplyBeforeTheirFrameAndAtTheEnd) {
    // At F = N the command comes after the last frame: the palette is grey.
    const Result grey = run("--seed 1 --frames 4 --at 4:101 --dump palette");
    ASSERT_EQ(grey.status, 0) << grey.err;
    EXPECT_EQ(static_cast<uint8_t>(grey.out[4 * 200]), 200);
    // "desktop" takes the screen size; commands at one frame run in order.
    const Result zoomLast = run("--seed 1 --screen 1366x768 --frames 2 --at 1:44 --at 1:113");
    EXPECT_EQ(zoomLast.out.rfind("image 341x192 ", 0), 0u) << zoomLast.out;
    const Result roundTrip = run("--seed 1 --screen 1366x768 --frames 2 --at 1:44 --at 1:113 --at 1:111");
    EXPECT_EQ(roundTrip.out.rfind("image 1364x768 ", 0), 0u) << roundTrip.out;
    const Result desktopLast = run("--seed 1 --screen 1366x768 --frames 2 --at 1:113 --at 1:111 --at 1:44");
    EXPECT_EQ(desktopLast.out.rfind("image 1366x768 ", 0), 0u) << desktopLast.out;
    // "now!" puts the cycle at the period.
    EXPECT_NE(run("--seed 1 --frames 1 --at 1:84").out.find(" cycle 2000 "), std::string::npos);
}

// Every pixel of the picture is the palette's colour of the image's index
// there, the image's row 0 at the bottom, as the screen shows it; read back
// with libpng and compared with the same run's dumps of image and palette.
TEST(Runner, WritesThePictureAsThePaletteShowsIt) {
    const auto at = [](int frame, int id) { return " --at " + std::to_string(frame) + ":" + std::to_string(id); };
    struct Case {
        std::string args;
        uint32_t width;
    };
    const Case cases[] = {
        {"--seed 1 --frames 30", 400},
        // Another size and palette, and forces that change while it runs.
        {"--seed 7 --frames 200" + at(0, ID_WINDOW_640) + at(0, ID_COLOUR_ICE_BLUE) + at(150, ID_FORCE_SUPER), 640},
    };
    for (const Case &c : cases) {
        const std::string &args = c.args;
        SCOPED_TRACE(args);
        const std::string png = tempPath("pic.png");
        const Result r = run(std::string(args) + " --png " + png);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string image = run(std::string(args) + " --dump image").out;
        const std::string palette = run(std::string(args) + " --dump palette").out;
        ASSERT_EQ(palette.size(), 1024u);

        png_image picture{};
        picture.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&picture, png.c_str())) << picture.message;
        picture.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(picture));
        ASSERT_TRUE(png_image_finish_read(&picture, nullptr, rgb.data(), 0, nullptr)) << picture.message;
        std::remove(png.c_str());
        const uint32_t w = picture.width, h = picture.height;
        ASSERT_EQ(image.size(), size_t{w} * h);
        EXPECT_EQ(w, c.width);

        int lit = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const auto index = static_cast<uint8_t>(image[size_t{h - 1 - y} * w + x]);
                const uint8_t *entry = reinterpret_cast<const uint8_t *>(palette.data()) + 4 * index; // B, G, R, 0
                const uint8_t *shown = &rgb[(size_t{y} * w + x) * 3];
                ASSERT_TRUE(shown[0] == entry[2] && shown[1] == entry[1] && shown[2] == entry[0])
                    << "pixel " << x << "," << y << " of index " << int(index);
                lit += index != 0;
            }
        EXPECT_GT(lit, 100) << "the picture is nearly black: the comparison proves little";
    }
}

// The names in a folder, sorted.
std::vector<std::string> listFolder(const std::string &path) {
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A picture that cannot be written: one line, no summary, and the folder as
// it was, the old file's bytes included (no truncated target, no temporary
// file left behind).
TEST(Runner, APictureThatCannotBeWrittenLeavesTheOldFileAndSaysOneLine) {
    const std::string folder = tempPath("pictures");
    ASSERT_EQ(std::system(("rm -rf " + folder + " && mkdir -p " + folder + "/taken.png").c_str()), 0);
    const std::string old = folder + "/old.png";
    {
        std::ofstream(old, std::ios::binary) << "the old picture";
    }
    struct Case {
        const char *what;
        std::string target, shell;
    };
    const Case cases[] = {
        // The file size limit stops the write part-way (SIGXFSZ ignored, so
        // the write fails with EFBIG inside libpng).
        {"write fails", old, "trap '' XFSZ; ulimit -f 2; "},
        {"a folder is in the way", folder + "/taken.png", ""},
        {"no such folder", folder + "/missing/new.png", ""},
    };
    const std::vector<std::string> before = listFolder(folder);
    for (const Case &c : cases) {
        const Result r = run("--seed 1 --frames 300 --png " + c.target, c.shell);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, "particles-sim: cannot write the picture to '" + c.target + "'\n") << c.what;
        EXPECT_EQ(slurp(old), "the old picture") << c.what;
        EXPECT_EQ(listFolder(folder), before) << c.what;
    }
    // The same run without the limit replaces the old file and says its line.
    const Result r = run("--seed 1 --frames 300 --png " + old);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("image 400x300", 0), 0u);
    EXPECT_EQ(slurp(old).substr(1, 3), "PNG");
    EXPECT_EQ(listFolder(folder), before);
    std::system(("rm -rf " + folder).c_str());
}

bool isPng(const std::string &path) { return slurp(path).substr(0, 8) == "\x89PNG\r\n\x1a\n"; }

// What is at the path is written as careful tools write: a symbolic link is
// followed and its target replaced, a FIFO or a device node is written
// through and stays what it is, a file keeps its mode and its other names,
// and a name too long for a temporary beside it still works.
TEST(Runner, APictureGoesWhereThePathLeadsAndLeavesWhatIsThereAsItWas) {
    const std::string folder = tempPath("targets");
    ASSERT_EQ(std::system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
    const auto file = [&](const std::string &name) { return folder + "/" + name; };
    const auto statOf = [](const std::string &path) {
        struct stat st{};
        lstat(path.c_str(), &st);
        return st;
    };

    {   // A symbolic link, relative: its target gets the picture, the link stays.
        std::ofstream(file("target.png")) << "old";
        ASSERT_EQ(symlink("target.png", file("link.png").c_str()), 0);
        ASSERT_EQ(run("--seed 1 --png " + file("link.png")).status, 0);
        EXPECT_TRUE(S_ISLNK(statOf(file("link.png")).st_mode));
        EXPECT_TRUE(isPng(file("target.png")));
    }
    {   // A file of mode 600 with a second name: both names show the picture,
        // one inode, the mode kept.
        std::ofstream(file("private.png")) << "old";
        ASSERT_EQ(chmod(file("private.png").c_str(), 0600), 0);
        ASSERT_EQ(link(file("private.png").c_str(), file("other-name.png").c_str()), 0);
        const ino_t inode = statOf(file("private.png")).st_ino;
        ASSERT_EQ(run("--seed 1 --png " + file("private.png")).status, 0);
        EXPECT_EQ(statOf(file("private.png")).st_mode & 07777, 0600u);
        EXPECT_EQ(statOf(file("private.png")).st_ino, inode);
        EXPECT_TRUE(isPng(file("other-name.png")));
    }
    {   // A FIFO: written through to its reader, and still a FIFO.
        ASSERT_EQ(mkfifo(file("pipe").c_str(), 0644), 0);
        // The reader gives up after a while, should nothing ever write.
        const Result r = run("--seed 1 --png " + file("pipe"),
                             "timeout 10 cat " + file("pipe") + " >" + file("read.png") + " 2>/dev/null & ");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(S_ISFIFO(statOf(file("pipe")).st_mode));
        for (int i = 0; i < 200 && !isPng(file("read.png")); ++i) usleep(10000);
        EXPECT_TRUE(isPng(file("read.png")));
    }
    {   // A name of 254 characters: the temporary beside it takes a shorter one.
        const std::string longName = file(std::string(250, 'p') + ".png");
        const Result r = run("--seed 1 --png " + longName);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(isPng(longName));
    }
    // A device node like /dev/null's, made here (as root, where the file
    // system lets device nodes work: not on a nodev mount): written through,
    // still a device.
    const int probe = geteuid() == 0 && mknod(file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                          ? open(file("null").c_str(), O_WRONLY | O_CLOEXEC)
                          : -1;
    if (probe >= 0) {
        close(probe);
        const Result r = run("--seed 1 --png " + file("null"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(S_ISCHR(statOf(file("null")).st_mode));
        // A device that takes nothing (as /dev/full): one line and status 1.
        ASSERT_EQ(mknod(file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
        const Result full = run("--seed 1 --png " + file("full"));
        EXPECT_EQ(full.status, 1);
        EXPECT_TRUE(S_ISCHR(statOf(file("full")).st_mode));
    }
    // No temporary file is left anywhere.
    for (const std::string &name : listFolder(folder)) EXPECT_EQ(name.find("XXXX"), std::string::npos) << name;
    for (const std::string &name : listFolder(folder))
        EXPECT_TRUE(name.size() < 8 || name.find(".png.") == std::string::npos) << name;
    std::system(("rm -rf " + folder).c_str());
}

// Told to end while it writes a large picture, it leaves no temporary file.
TEST(Runner, EndedWhileWritingItLeavesNoTemporaryFile) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string folder = tempPath("ended");
        ASSERT_EQ(std::system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            execl(PARTICLES_SIM, PARTICLES_SIM, "--seed", "1", "--screen", "16384x16384", "--at",
                  ("0:" + std::to_string(ID_WINDOW_DESKTOP)).c_str(), "--png", (folder + "/big.png").c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        // Until the temporary file is there and growing.
        bool writing = false;
        for (int i = 0; i < 3000 && !writing; ++i) {
            for (const std::string &name : listFolder(folder)) {
                struct stat st{};
                if (name.rfind("big.png.", 0) == 0 && stat((folder + "/" + name).c_str(), &st) == 0 && st.st_size > 0)
                    writing = true;
            }
            if (!writing) usleep(2000);
        }
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(writing) << "the write was over before it was seen";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{});
        std::system(("rm -rf " + folder).c_str());
    }
}

TEST(Runner, HelpPrintsTheUsage) {
    const Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: particles-sim [--seed HEX]", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--png FILE"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST(Runner, BenchPrintsTheTimePerFrameFirst) {
    const Result r = run("--seed 1 --frames 5 --bench");
    ASSERT_EQ(r.status, 0);
    char *end = nullptr;
    const double micros = std::strtod(r.err.c_str(), &end);
    EXPECT_GT(micros, 0.0) << r.err;
    EXPECT_NE(end, r.err.c_str());
}

// The program's settings options choose before the first frame, in the
// dialog's order of groups whatever their order here: each run is the same
// as the clicks at frame 0 in that order.
TEST(Runner, SettingsOptionsAreClicksBeforeTheFirstFrame) {
    const struct {
        const char *options, *clicks;
    } cases[] = {
        {"--zoom 4 --window desktop", "--at 0:44 --at 0:113"},
        {"--window desktop --zoom 4", "--at 0:44 --at 0:113"},
        {"--colours ice-blue --count 100 --start horizontal --tails long", "--at 0:13 --at 0:32 --at 0:51 --at 0:103"},
        {"--forces super-strong --repulsion-every 65000 --repulsion-limit none --detection 64 --particle-size big",
         "--at 0:23 --at 0:63 --at 0:73 --at 0:83 --at 0:94"},
        // The defaults chosen again change nothing.
        {"--tails medium --window 400x300 --zoom 1 --count 300 --colours orange-fire", ""},
    };
    for (const auto &c : cases) {
        const std::string common = "--seed 5a --frames 40 ";
        const Result byOptions = run(common + c.options), byClicks = run(common + c.clicks);
        EXPECT_EQ(byOptions.status, 0) << c.options << ": " << byOptions.err;
        EXPECT_EQ(byOptions.out, byClicks.out) << c.options;
    }
}

TEST(Runner, BadInputIsRefusedWithOneLineAndNothingWritten) {
    const char *cases[] = {
        "--frobnicate",
        "--seed",
        "--seed xyz",
        "--seed 123456789",
        "--frames -1",
        "--frames 12a",
        "--screen 1024",
        "--screen 1024x",
        "--screen 8x768",
        "--screen 99999x768",
        "--at 3",
        "--at 0:14",
        "--at 0:0",
        "--at 5:11 --frames 4",
        "--frames 4 --at 5:11",
        "--dump pixels",
        "--dump image --dump palette",
        "--seed 1 --seed 2",
        "--frames 3 --frames 3",
        "--png other.png", // and the --png below
        "--zoom 3",
        "--colours",
        "--tails long --tails long",
        "--window 1024x768",
    };
    const std::string png = tempPath("never.png");
    for (const char *args : cases) {
        const Result r = run(std::string(args) + " --png " + png);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
        EXPECT_EQ(r.err.rfind("particles-sim: ", 0), 0u) << args;
        EXPECT_NE(access(png.c_str(), F_OK), 0) << args;
    }
}

} // namespace
