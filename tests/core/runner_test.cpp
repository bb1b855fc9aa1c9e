// The headless runner as a user drives it: flags, dumps, pictures and errors.
#include <gtest/gtest.h>

#include <png.h>

#include "settings.h"

#include "whole_file.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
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

void removeTree(const std::string &path) { EXPECT_EQ(std::system(("rm -rf " + path).c_str()), 0) << path; }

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
    removeTree(folder);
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
    removeTree(folder);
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
        removeTree(folder);
    }
}

// A run's end as the system tells it: the exit status, or the signal that
// ended it.
struct Ended {
    int exit = -1, signal = 0;
    std::string out, err;
};

// Runs `program` with `args`, after `shell` in the same POSIX shell
// (limits, traps), which then gives way to it: the end seen is the
// program's own. No core file is left by a signal that would dump one.
// posix_spawn, not fork: a forked child of the tests never gets to its exec
// under user-mode emulation.
Ended spawn(const std::string &program, const std::vector<std::string> &args, const std::string &shell = "") {
    const std::string out = tempPath("out"), err = tempPath("err");
    const std::string script = "ulimit -c 0; " + shell + " exec \"$0\" \"$@\"";
    std::vector<std::string> words = {"/bin/sh", "-c", script, program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Ended r;
    EXPECT_EQ(spawned, 0) << std::strerror(spawned);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) r.exit = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// The runner, so.
Ended runDirect(const std::vector<std::string> &args, const std::string &shell = "") {
    return spawn(PARTICLES_SIM, args, shell);
}

void makeFolder(const std::string &path) {
    ASSERT_EQ(std::system(("rm -rf " + path + " && mkdir -p " + path).c_str()), 0) << path;
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ino_t inodeOf(const std::string &path) {
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_ino;
}

// The arguments of the pictures below, and the bytes of that picture.
const std::vector<std::string> PICTURE_ARGS = {"--seed", "1", "--frames", "300"};

std::vector<std::string> pictureTo(const std::string &path) {
    std::vector<std::string> args = PICTURE_ARGS;
    args.push_back("--png");
    args.push_back(path);
    return args;
}

const std::string &freshPicture() {
    static const std::string bytes = [] {
        const std::string path = tempPath("fresh.png");
        const Ended r = runDirect(pictureTo(path));
        EXPECT_EQ(r.exit, 0) << r.err;
        std::string b = slurp(path);
        std::remove(path.c_str());
        return b;
    }();
    return bytes;
}

// Old pictures shorter and longer than the new one (41 kB).
const std::string SHORT_OLD = "the old picture";
const std::string LONG_OLD(64 * 1024, 'o');

// What a folder holds, name by name: which picture a file holds, or how
// many other bytes, and a link's target. Two equal ones mean no name was
// added, lost or changed, and no temporary left.
const std::string NEW = "the new picture", OLD_SHORT = "the short old picture", OLD_LONG = "the long old picture";

std::string describe(const std::string &bytes) {
    if (bytes == SHORT_OLD) return OLD_SHORT;
    if (bytes == LONG_OLD) return OLD_LONG;
    if (bytes == freshPicture()) return NEW;
    return std::to_string(bytes.size()) + " other bytes" + (bytes.rfind("\x89PNG", 0) == 0 ? ", a PNG" : "");
}

std::map<std::string, std::string> contentsOf(const std::string &folder) {
    std::map<std::string, std::string> contents;
    for (const std::string &name : listFolder(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st{};
        lstat(path.c_str(), &st);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(path.c_str(), target, sizeof target);
            contents[name] = "a link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISREG(st.st_mode)) {
            contents[name] = describe(slurp(path));
        } else {
            contents[name] = "neither file nor link";
        }
    }
    return contents;
}

// `links` links, each to the next, the last to `end`.
std::vector<std::pair<std::string, std::string>> chain(int links, const std::string &end) {
    std::vector<std::pair<std::string, std::string>> made;
    for (int i = 0; i < links; ++i)
        made.push_back({"l" + std::to_string(i), i + 1 < links ? "l" + std::to_string(i + 1) : end});
    return made;
}

std::string loopLine(const std::string &target) {
    return "particles-sim: cannot write the picture to '" + target +
           "': it leads through a loop of symbolic links or more than " + std::to_string(symbolicLinkLimit()) +
           " in a row\n";
}

// A loop of links, or more in a row than the system follows: refused with
// one line and status 1, every link and the picture as they were (before,
// the loop's last link was replaced by a plain file and the run said 0).
TEST(Runner, LinkLoopsAndOverlongChainsAreRefusedAndChangeNothing) {
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;
        std::string target;
    } cases[] = {
        {"a link to itself", {{"self.png", "self.png"}}, "self.png"},
        {"two links to each other", {{"a.png", "b.png"}, {"b.png", "a.png"}}, "a.png"},
        {"one link more in a row than the limit", chain(symbolicLinkLimit() + 1, "pic.png"), "l0"},
        {"a loop among the folders on the way", {{"folder", "folder"}}, "folder/pic.png"},
    };
    const std::string folder = tempPath("loops");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        makeFolder(folder);
        writeFile(folder + "/pic.png", SHORT_OLD);
        for (const auto &[name, to] : c.links) ASSERT_EQ(symlink(to.c_str(), (folder + "/" + name).c_str()), 0);
        const auto before = contentsOf(folder);
        const std::string target = folder + "/" + c.target;
        const Ended r = runDirect(pictureTo(target));
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, loopLine(target));
        EXPECT_EQ(contentsOf(folder), before);
    }
    removeTree(folder);
}

// A link is followed to the file it leads to, which gets the picture; the
// links stay as they were. A hard-linked file at the end is rewritten in
// place: every name shows the picture, one inode, the mode kept.
TEST(Runner, LinksAreFollowedToTheFileAtTheirEnd) {
    const std::string folder = tempPath("followed");
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;
        std::string target, written;
        bool secondName;
    } cases[] = {
        {"as many links in a row as the limit", chain(symbolicLinkLimit(), "pic.png"), "l0", "pic.png", false},
        {"a link by its full path", {{"full", folder + "/pic.png"}}, "full", "pic.png", false},
        {"a link to a missing file creates it", {{"dangling", "new.png"}}, "dangling", "new.png", false},
        {"a link to a file with two names", {{"link", "pic.png"}}, "link", "pic.png", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        makeFolder(folder);
        writeFile(folder + "/pic.png", LONG_OLD);
        ASSERT_EQ(chmod((folder + "/pic.png").c_str(), 0640), 0);
        if (c.secondName) {
            ASSERT_EQ(link((folder + "/pic.png").c_str(), (folder + "/other.png").c_str()), 0);
        }
        for (const auto &[name, to] : c.links) ASSERT_EQ(symlink(to.c_str(), (folder + "/" + name).c_str()), 0);
        const ino_t inode = inodeOf(folder + "/pic.png");
        auto expected = contentsOf(folder);
        expected[c.written] = NEW;
        if (c.secondName) expected["other.png"] = NEW;

        const Ended r = runDirect(pictureTo(folder + "/" + c.target));
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(contentsOf(folder), expected);
        struct stat st{};
        ASSERT_EQ(stat((folder + "/" + c.written).c_str(), &st), 0);
        if (c.written == "pic.png") {
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        if (c.secondName) {
            EXPECT_EQ(st.st_ino, inode);
        }
    }
    removeTree(folder);
}

// A picture with two names is rewritten in place whether the old one is
// longer (the rest is cut off) or shorter.
TEST(Runner, AHardLinkedPictureGetsTheNewBytesUnderEveryName) {
    const std::string folder = tempPath("hardlinked");
    for (const std::string *old : {&LONG_OLD, &SHORT_OLD}) {
        SCOPED_TRACE(old->size());
        makeFolder(folder);
        writeFile(folder + "/pic.png", *old);
        ASSERT_EQ(link((folder + "/pic.png").c_str(), (folder + "/other.png").c_str()), 0);
        const ino_t inode = inodeOf(folder + "/pic.png");
        const Ended r = runDirect(pictureTo(folder + "/pic.png"));
        EXPECT_EQ(r.exit, 0) << r.err;
        const std::map<std::string, std::string> expected = {{"other.png", NEW}, {"pic.png", NEW}};
        EXPECT_EQ(contentsOf(folder), expected);
        EXPECT_EQ(inodeOf(folder + "/pic.png"), inode);
    }
    removeTree(folder);
}

// How a run that could not write its picture may end: status 1 with its
// one line, or the signal the system sends for the file size limit.
constexpr int SAID_ONE_LINE = -1;

// The file size limit (smaller than the new picture) stops the write: every
// name keeps its old bytes, no temporary is left. Where SIGXFSZ is ignored
// the write fails and the run says so; where it is not, it ends the run,
// unless the run sees the limit before it writes (a file with two names is
// checked first). Before, a hard-linked picture was cut to the limit.
TEST(Runner, AFileSizeLimitLeavesEveryNameOfThePicture) {
    const struct {
        const char *what;
        const std::string &old;
        bool secondName, ignoreSignal;
        int ends;
    } cases[] = {
        {"one name, the signal ignored", SHORT_OLD, false, true, SAID_ONE_LINE},
        {"one name", SHORT_OLD, false, false, SIGXFSZ},
        {"two names, the signal ignored", SHORT_OLD, true, true, SAID_ONE_LINE},
        {"two names", SHORT_OLD, true, false, SAID_ONE_LINE},
        // Past the limit already: a rewrite that started would stop at it.
        {"two names, the old picture longer than the limit", LONG_OLD, true, false, SAID_ONE_LINE},
    };
    const std::string folder = tempPath("limited");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        makeFolder(folder);
        writeFile(folder + "/pic.png", c.old);
        if (c.secondName) {
            ASSERT_EQ(link((folder + "/pic.png").c_str(), (folder + "/other.png").c_str()), 0);
        }
        const auto before = contentsOf(folder);
        // 8 KiB, in the 512-byte blocks of a POSIX shell.
        const Ended r =
            runDirect(pictureTo(folder + "/pic.png"), c.ignoreSignal ? "ulimit -f 16; trap '' XFSZ;" : "ulimit -f 16;");
        if (c.ends == SAID_ONE_LINE) {
            EXPECT_EQ(r.exit, 1) << r.signal;
            EXPECT_EQ(r.err, "particles-sim: cannot write the picture to '" + folder + "/pic.png'\n");
        } else {
            EXPECT_EQ(r.signal, c.ends) << r.exit << " " << r.err;
        }
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(contentsOf(folder), before);
    }
    removeTree(folder);
}

// Mounts of this test process's own: a mount namespace of its own, from
// which nothing propagates back, and which goes with the process. Empty, or
// why there can be none.
std::string ownMounts() {
    static const std::string refusal = []() -> std::string {
        if (geteuid() != 0) return "mounting a small file system needs root";
        if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace of our own: ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts not made private: ") + std::strerror(errno);
        return "";
    }();
    return refusal;
}

// A file system of `type` mounted on `folder` while this lives.
class Mounted {
public:
    Mounted(const std::string &folder, const char *type, const char *options) : at(folder) {
        made = mount(type, folder.c_str(), type, 0, options) == 0;
        EXPECT_TRUE(made) << type << " on " << folder << ": " << std::strerror(errno);
    }
    ~Mounted() {
        if (made) {
            EXPECT_EQ(umount2(at.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        }
    }
    bool made = false;

private:
    std::string at;
};

// Fills the room a file system has left with one file, but for `leave`
// bytes.
void fill(const std::string &path, off_t leave) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    for (size_t piece = block.size(); piece > 0; piece /= 2)
        while (write(fd, block.data(), piece) == static_cast<ssize_t>(piece)) {
        }
    struct stat st{};
    EXPECT_EQ(fstat(fd, &st), 0);
    EXPECT_GT(st.st_size, leave);
    EXPECT_EQ(ftruncate(fd, st.st_size - leave), 0);
    close(fd);
}

// A full file system: a picture that needs more room than its old one had
// and the room left is refused before any old byte is touched, under every
// name; one that fits in the old one's room is written in place all the
// same. A hard-linked picture needs room for the new one once (before, it
// took twice: where there was room for a temporary but not for the copy
// after it, both names were left cut short).
TEST(Runner, AFullFileSystemLeavesEveryNameOfThePicture) {
    if (const std::string refusal = ownMounts(); !refusal.empty()) GTEST_SKIP() << refusal;
    // The new picture takes 11 pages of 4 KiB; this is room for it once.
    const off_t once = 15 * 4096;
    const struct {
        const char *what;
        const std::string &old;
        bool secondName;
        off_t room;
        bool fits;
    } cases[] = {
        {"one name", SHORT_OLD, false, 0, false},
        {"two names", SHORT_OLD, true, 0, false},
        // Beside itself, a file with one name needs room for both.
        {"one name, the old picture longer", LONG_OLD, false, 0, false},
        {"two names, the old picture longer", LONG_OLD, true, 0, true},
        {"one name, room for the picture once", SHORT_OLD, false, once, true},
        {"two names, room for the picture once", SHORT_OLD, true, once, true},
    };
    const std::string folder = tempPath("full");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        makeFolder(folder);
        Mounted small(folder, "tmpfs", "size=256k");
        ASSERT_TRUE(small.made);
        writeFile(folder + "/pic.png", c.old);
        if (c.secondName) {
            ASSERT_EQ(link((folder + "/pic.png").c_str(), (folder + "/other.png").c_str()), 0);
        }
        fill(folder + "/filler", c.room);
        auto expected = contentsOf(folder);
        const ino_t inode = inodeOf(folder + "/pic.png");

        const Ended r = runDirect(pictureTo(folder + "/pic.png"));
        if (c.fits) {
            EXPECT_EQ(r.exit, 0) << r.err;
            expected["pic.png"] = NEW;
            if (c.secondName) {
                expected["other.png"] = NEW;
                EXPECT_EQ(inodeOf(folder + "/pic.png"), inode);
            }
        } else {
            EXPECT_EQ(r.exit, 1) << r.signal;
            EXPECT_EQ(r.err, "particles-sim: cannot write the picture to '" + folder + "/pic.png'\n");
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(contentsOf(folder), expected);
    }
    removeTree(folder);
}

// Where the file system cannot reserve room in a file (ramfs), a picture
// with two names is not rewritten in place: the named one is replaced, the
// other keeps the old bytes, and the run says so.
TEST(Runner, WithoutRoomToReserveAHardLinkedPictureReplacesItsNameAlone) {
    if (const std::string refusal = ownMounts(); !refusal.empty()) GTEST_SKIP() << refusal;
    const std::string folder = tempPath("ramfs");
    makeFolder(folder);
    {
        Mounted ram(folder, "ramfs", "");
        ASSERT_TRUE(ram.made);
        writeFile(folder + "/pic.png", SHORT_OLD);
        ASSERT_EQ(link((folder + "/pic.png").c_str(), (folder + "/other.png").c_str()), 0);
        ASSERT_EQ(chmod((folder + "/pic.png").c_str(), 0640), 0);
        const Ended r = runDirect(pictureTo(folder + "/pic.png"));
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.err, "particles-sim: the picture replaced '" + folder +
                             "/pic.png' alone: its other names (hard links) keep the old one, as it could not be "
                             "rewritten in place\n");
        const std::map<std::string, std::string> expected = {{"other.png", OLD_SHORT}, {"pic.png", NEW}};
        EXPECT_EQ(contentsOf(folder), expected);
        struct stat st{};
        ASSERT_EQ(stat((folder + "/pic.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    removeTree(folder);
}

// writeWholeFile itself, with a signal that lands at a known point of the
// write: whole_file_child sends it half-way through the content. The
// process ends by that signal, every name keeps its old bytes and no
// temporary is left. A signal the process ignores stays ignored, and the
// write goes on to the end.
TEST(WholeFileWrite, ASignalHalfWayLeavesEveryNameAsItWas) {
    const struct {
        int signal;
        bool secondName, ignored;
    } cases[] = {
        {SIGTERM, false, false}, {SIGINT, false, false}, {SIGHUP, false, false}, {SIGQUIT, false, false},
        {SIGXFSZ, false, false}, {SIGTERM, true, false}, {SIGHUP, false, true},
    };
    const std::string folder = tempPath("signalled");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.secondName ? ", two names" : "") +
                     (c.ignored ? ", ignored" : ""));
        makeFolder(folder);
        writeFile(folder + "/pic.png", SHORT_OLD);
        if (c.secondName) {
            ASSERT_EQ(link((folder + "/pic.png").c_str(), (folder + "/other.png").c_str()), 0);
        }
        const auto before = contentsOf(folder);
        std::vector<std::string> args = {folder + "/pic.png", std::to_string(c.signal)};
        if (c.ignored) args.push_back("ignored");
        const Ended r = spawn(WHOLE_FILE_CHILD, args);
        if (c.ignored) {
            EXPECT_EQ(r.exit, 0) << r.signal;
            EXPECT_EQ(slurp(folder + "/pic.png"), std::string(40000, 'n'));
            EXPECT_EQ(listFolder(folder), std::vector<std::string>{"pic.png"});
        } else {
            EXPECT_EQ(r.signal, c.signal) << r.exit;
            EXPECT_EQ(contentsOf(folder), before);
        }
    }
    removeTree(folder);
}

// A producer that fails changes nothing, whatever the target.
TEST(WholeFileWrite, AFailingProducerChangesNothing) {
    const std::string folder = tempPath("unproduced");
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "two names" : "one name");
        makeFolder(folder);
        writeFile(folder + "/pic.png", SHORT_OLD);
        if (secondName) {
            ASSERT_EQ(link((folder + "/pic.png").c_str(), (folder + "/other.png").c_str()), 0);
        }
        const auto before = contentsOf(folder);
        EXPECT_EQ(writeWholeFile((folder + "/pic.png").c_str(),
                                 [](std::FILE *file) { return std::fputs("half a picture", file) < 0; }),
                  WholeFile::failed);
        EXPECT_EQ(contentsOf(folder), before);
    }
    removeTree(folder);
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
