// particles-sim: runs the simulation without a window, for tests, benchmarks
// and pictures.
//
//   particles-sim [--seed HEX] [SETTING VALUE]... [--screen WxH] [--frames N]
//                 [--at F:ID]... [--dump image|particles|palette|header]
//                 [--png FILE] [--bench]
//   particles-sim --help
//
// The settings are the program's own (--zoom 4, --colours ice-blue; see
// --help), chosen before the first frame; --at clicks a button at a frame.

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "appstate.h"
#include "commandline.h"
#include "digest.h"
#include "frame.h"
#include "options.h"
#include "scenarios.h"

namespace {

constexpr uint32_t MAX_FRAMES = 1000000000u;
constexpr uint32_t MIN_SCREEN = 16, MAX_SCREEN = 16384;

struct Command {
    uint32_t frame;
    int32_t id;
};

enum class Dump { none, image, particles, palette, header };

struct Options {
    StartChoices start;
    uint32_t screenWidth = 1024, screenHeight = 768;
    uint32_t frames = 0;
    std::vector<Command> commands;
    Dump dump = Dump::none;
    const char *png = nullptr;
    bool bench = false;
};

std::string usage() {
    return "usage: particles-sim [--seed HEX] [SETTING VALUE]... [--screen WxH] [--frames N]\n"
           "                     [--at F:ID]... [--dump image|particles|palette|header]\n"
           "                     [--png FILE] [--bench]\n"
           "settings, chosen before the first frame:\n" +
           startOptionsUsage();
}

[[noreturn]] void usageError(const std::string &message) {
    std::fprintf(stderr, "particles-sim: %s\n", message.c_str());
    std::exit(2);
}

// "A<sep>B" with both parts decimal; the text is split at the first sep.
bool parsePair(const char *text, char sep, uint32_t maxA, uint32_t maxB, uint32_t &a, uint32_t &b) {
    const char *at = std::strchr(text, sep);
    if (!at) return false;
    std::string first(text, at);
    return parseDecimal(first.c_str(), maxA, a) && parseDecimal(at + 1, maxB, b);
}

Options parseArguments(int argc, char **argv) {
    Options o;
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string refusal;
        const Taken taken = takeStartOption(argc, argv, i, o.start, refusal);
        if (taken == Taken::refused) usageError(refusal);
        if (taken == Taken::yes) continue;
        const std::string flag = argv[i];
        const bool takesValue = flag == "--screen" || flag == "--frames" || flag == "--at" || flag == "--dump" ||
                                flag == "--png";
        if (flag == "--bench") {
            o.bench = true;
            continue;
        }
        if (flag == "--help") {
            std::fputs(usage().c_str(), stdout);
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
        }
        if (!takesValue) usageError("unknown argument '" + flag + "'");
        if (i + 1 >= argc) usageError(flag + " needs a value");
        const char *value = argv[++i];
        // A flag that sets one value is refused the second time rather than
        // quietly taking the last one.
        if ((flag == "--frames" && framesGiven) || (flag == "--png" && o.png) || (flag == "--dump" && o.dump != Dump::none))
            usageError(flag + " given twice");
        if (flag == "--screen") {
            if (!parsePair(value, 'x', MAX_SCREEN, MAX_SCREEN, o.screenWidth, o.screenHeight) ||
                o.screenWidth < MIN_SCREEN || o.screenHeight < MIN_SCREEN)
                usageError("--screen takes WxH with each side from 16 to 16384, not '" + std::string(value) + "'");
        } else if (flag == "--frames") {
            if (!parseDecimal(value, MAX_FRAMES, o.frames))
                usageError("--frames takes a whole number up to 1000000000, not '" + std::string(value) + "'");
            framesGiven = true;
        } else if (flag == "--at") {
            uint32_t frame, id;
            if (!parsePair(value, ':', MAX_FRAMES, 0xFFFFu, frame, id))
                usageError("--at takes F:ID with two whole numbers, not '" + std::string(value) + "'");
            if (!isDialogButton(static_cast<int32_t>(id)))
                usageError("--at: " + std::to_string(id) + " is not a button of the Options dialog");
            o.commands.push_back({frame, static_cast<int32_t>(id)});
        } else if (flag == "--dump") {
            const std::string what = value;
            if (what == "image") o.dump = Dump::image;
            else if (what == "particles") o.dump = Dump::particles;
            else if (what == "palette") o.dump = Dump::palette;
            else if (what == "header") o.dump = Dump::header;
            else usageError("--dump takes image, particles, palette or header, not '" + what + "'");
        } else if (flag == "--png") {
            if (!*value) usageError("--png needs a file name");
            o.png = value;
        }
    }
    for (const Command &c : o.commands) {
        if (c.frame > o.frames)
            usageError("--at " + std::to_string(c.frame) + ":" + std::to_string(c.id) + " lies past the last frame (" +
                       std::to_string(o.frames) + ")");
    }
    // Several commands at the same frame keep the order they were given in.
    std::stable_sort(o.commands.begin(), o.commands.end(),
                     [](const Command &a, const Command &b) { return a.frame < b.frame; });
    return o;
}


bool writeAll(const void *data, size_t size) { return std::fwrite(data, 1, size, stdout) == size; }

// libpng reports through these: no message of its own, the failure goes back
// to writePngFile's setjmp and from there to the one line of main().
[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// The image as the screen shows it (palette colours, row 0 at the bottom),
// into an open file.
bool writePngFile(FILE *file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const uint32_t w = appState.settings.imageWidth, h = appState.settings.imageHeight;
    std::vector<uint8_t> row(size_t{w} * 3);
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const PaletteEntry *palette = currentPalette();
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t *src = appState.image + size_t{h - 1 - y} * w;
            for (uint32_t x = 0; x < w; ++x) {
                const PaletteEntry &e = palette[src[x]];
                row[3 * x] = e.red;
                row[3 * x + 1] = e.green;
                row[3 * x + 2] = e.blue;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

// The path a symbolic link leads to, followed link by link (a relative
// target is taken from the link's folder); the path itself when it is no
// link. A link that leads nowhere gives the path its file would have.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) return path;
        target.resize(static_cast<size_t>(n));
        if (target.front() == '/') {
            path = target;
        } else {
            const size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    return path;
}

// The temporary file of a write in progress, removed by the handlers below
// if the process is told to end before it is renamed into place.
char pendingTemp[4096];

void removePendingAndDie(int signal) {
    if (pendingTemp[0]) unlink(pendingTemp);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// The signals that end a write part-way, handled while a temporary exists:
// the guard makes the temporary in pendingTemp itself, from a template.
class TempGuard {
public:
    explicit TempGuard(const std::string &pattern) {
        std::snprintf(pendingTemp, sizeof pendingTemp, "%s", pattern.c_str());
        for (int i = 0; i < COUNT; ++i) previous[i] = ::signal(SIGNALS[i], removePendingAndDie);
    }
    // mkstemp fills in the name where the handlers read it, so no signal
    // finds the file there under a name they do not know.
    int make() { return mkstemp(pendingTemp); }
    std::string name() const { return pendingTemp; }
    ~TempGuard() {
        for (int i = 0; i < COUNT; ++i) ::signal(SIGNALS[i], previous[i]);
        pendingTemp[0] = 0;
    }

private:
    static constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};
    static constexpr int COUNT = 4;
    void (*previous[COUNT])(int);
};

// Writes the picture into an open file and closes it; `sync` waits until it
// is on the disk too.
bool writeToFd(int fd, bool sync) {
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        return false;
    }
    bool ok = writePngFile(file);
    ok = std::fflush(file) == 0 && ok;
    ok = (!sync || fsync(fd) == 0) && ok;
    return std::fclose(file) == 0 && ok;
}

// Copies a finished temporary file over the target in place, keeping the
// target's inode, and with it its other names.
bool copyInto(const std::string &from, const std::string &to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = in >= 0 && out >= 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    ok = out >= 0 && fsync(out) == 0 && ok;
    if (in >= 0) close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    return ok;
}

// Writes the picture as careful tools write a file. A symbolic link is
// followed and its target written. A device or a FIFO is written through
// directly, never replaced; a socket or a folder is refused. A regular file
// is written beside itself and renamed into place, so a failure leaves
// whatever was there before untouched and no half a file; it keeps its
// mode (and, where allowed, its owner), and one with other names (hard
// links) gets the finished picture copied in, so that they all show it.
bool writePng(const char *given) {
    const std::string path = followLinks(given);
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode)) return false;
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd >= 0 && writeToFd(fd, false);
    }

    // Beside the target, under a name that fits where the target's would not.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    TempGuard guard(folder + (name.size() + 7 <= 255 ? name + ".XXXXXX" : std::string(".particles-sim.XXXXXX")));
    const int fd = guard.make();
    if (fd < 0) return false;
    const std::string temp = guard.name();
    if (exists) {
        // The target's owner and mode; mkstemp made it ours and private.
        if (fchown(fd, st.st_uid, st.st_gid) != 0) { /* not ours to give away: keep ours */ }
        fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    bool ok = writeToFd(fd, true);
    if (ok && exists && st.st_nlink > 1) {
        ok = copyInto(temp, path);
        unlink(temp.c_str());
        return ok;
    }
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    const Options o = parseArguments(argc, argv);

    // The commands' full rebuilds keep this screen.
    startRun(o.start.seed, static_cast<int32_t>(o.screenWidth), static_cast<int32_t>(o.screenHeight));
    applyStartChoices(o.start);

    using Clock = std::chrono::steady_clock;
    Clock::duration computing{};
    size_t next = 0;
    for (uint32_t f = 0; f <= o.frames; ++f) {
        while (next < o.commands.size() && o.commands[next].frame == f) clickOption(o.commands[next++].id);
        if (f == o.frames) break;
        const auto start = Clock::now();
        computeFrame();
        computing += Clock::now() - start;
    }

    // The picture first: nothing goes to standard output until it is in place.
    if (o.png && !writePng(o.png)) {
        std::fprintf(stderr, "particles-sim: cannot write the picture to '%s'\n", o.png);
        return 1;
    }

    const Settings &s = appState.settings;
    const size_t particleBytes = 16 * size_t{s.particleCount};
    bool ok = true;
    switch (o.dump) {
    case Dump::image: ok = writeAll(appState.image, s.pixelCount); break;
    case Dump::particles: ok = writeAll(appState.particles, particleBytes); break;
    case Dump::palette: ok = writeAll(currentPalette(), 1024); break;
    case Dump::header: ok = writeAll(appState.header, sizeof(DibHeader)); break;
    case Dump::none: {
        const uint64_t digest = digestState();
        std::printf("image %ux%u particles %u cycle %u random 0x%08x hash %016llx\n", s.imageWidth, s.imageHeight,
                    s.particleCount, s.cycleCounter, appState.randomState, static_cast<unsigned long long>(digest));
        break;
    }
    }
    if (std::fflush(stdout) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "particles-sim: cannot write to standard output\n");
        return 1;
    }
    if (o.bench) {
        const double micros = std::chrono::duration<double, std::micro>(computing).count();
        std::fprintf(stderr, "%.3f us per frame over %u frames\n", o.frames ? micros / o.frames : 0.0, o.frames);
    }
    releaseWorkBlock();
    return 0;
}
