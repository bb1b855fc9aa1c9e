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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "appstate.h"
#include "commandline.h"
#include "digest.h"
#include "frame.h"
#include "options.h"
#include "run.h"
#include "scenarios.h"
#include "whole_file.h"

namespace {

// Both limits are spelled out again as plain numbers in the refusal texts of parseArguments, so a
// change here has to be made there too.
constexpr uint32_t MAX_FRAMES = 1000000000u;
constexpr uint32_t MIN_SCREEN = 16, MAX_SCREEN = 16384;

// A button click due once `frame` frames have been computed: 0 comes before the first
// computeFrame, the value of --frames after the last.
struct Command {
    uint32_t frame;
    int32_t id;
};

// `none` does double duty: it marks --dump as not given yet, and it makes main print the summary
// line instead of raw bytes.
enum class Dump { none, image, particles, palette, header };

struct Options {
    StartChoices start;
    uint32_t screenWidth = 1024, screenHeight = 768;
    uint32_t frames = 0;
    std::vector<Command> commands;
    Dump dump = Dump::none;
    // Points into argv and is not owned; null means that no picture was asked for.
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

// Bad arguments end with status 2, while failures to write the output end with 1, so a script can
// tell them apart.
[[noreturn]] void usageError(const std::string &message) {
    std::fprintf(stderr, "particles-sim: %s\n", message.c_str());
    std::exit(2);
}

// "A<sep>B" with both parts decimal; the text is split at the first sep.
bool parsePair(const char *text, char sep, uint32_t maxA, uint32_t maxB, uint32_t &a, uint32_t &b) {
    const char *at = std::strchr(text, sep);
    if (!at) return false;
    // The first part is copied to get its own terminator; the second already runs to the end of
    // the text. "640x480" gives "640" and "480".
    std::string first(text, at);
    return parseDecimal(first.c_str(), maxA, a) && parseDecimal(at + 1, maxB, b);
}

Options parseArguments(int argc, char **argv) {
    Options o;
    // Needed because 0 is a valid --frames value, so o.frames cannot show whether the flag was
    // seen; --png and --dump have null and `none` for that.
    bool framesGiven = false;
    // The lambda returns the text of its refusal, or an empty string when it accepts the argument.
    // It takes the index by reference so that it can step over a flag's value.
    const std::string refusal = readArguments(argc, argv, o.start, [&](int &i) -> std::string {
        const std::string flag = argv[i];
        // Tells a flag that lacks its value from an unknown one. A new flag with a value must be
        // added here as well as to the chain below, or it is refused as unknown.
        const bool takesValue = flag == "--screen" || flag == "--frames" || flag == "--at" || flag == "--dump" ||
                                flag == "--png";
        if (flag == "--bench") {
            o.bench = true;
            return {};
        }
        if (flag == "--help") {
            std::fputs(usage().c_str(), stdout);
            // Ends the program on the spot, before any simulation; the status is 1 if the text
            // could not be written out.
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
        }
        if (!takesValue) return "unknown argument '" + flag + "'";
        if (i + 1 >= argc) return flag + " needs a value";
        const char *value = argv[++i];
        // A flag that sets one value is refused the second time rather than
        // quietly taking the last one.
        if ((flag == "--frames" && framesGiven) || (flag == "--png" && o.png) || (flag == "--dump" && o.dump != Dump::none))
            return givenTwice(flag);
        if (flag == "--screen") {
            // parsePair checks only the upper limits, so the lower one is tested here once both
            // sides are parsed.
            if (!parsePair(value, 'x', MAX_SCREEN, MAX_SCREEN, o.screenWidth, o.screenHeight) ||
                o.screenWidth < MIN_SCREEN || o.screenHeight < MIN_SCREEN)
                return takes(flag, "WxH with each side from 16 to 16384", value);
        } else if (flag == "--frames") {
            if (!parseDecimal(value, MAX_FRAMES, o.frames)) return takes(flag, "a whole number up to 1000000000", value);
            framesGiven = true;
        } else if (flag == "--at") {
            uint32_t frame, id;
            // The id limit of 0xFFFF keeps the casts to int32_t below from changing the value.
            if (!parsePair(value, ':', MAX_FRAMES, 0xFFFFu, frame, id)) return takes(flag, "F:ID with two whole numbers", value);
            if (!isDialogButton(static_cast<int32_t>(id)))
                return "--at: " + std::to_string(id) + " is not a button of the Options dialog";
            o.commands.push_back({frame, static_cast<int32_t>(id)});
        } else if (flag == "--dump") {
            const std::string what = value;
            if (what == "image") o.dump = Dump::image;
            else if (what == "particles") o.dump = Dump::particles;
            else if (what == "palette") o.dump = Dump::palette;
            else if (what == "header") o.dump = Dump::header;
            else return takes(flag, "image, particles, palette or header", value);
        } else if (flag == "--png") {
            if (!*value) return "--png needs a file name";
            o.png = value;
        }
        return {};
    });
    if (!refusal.empty()) usageError(refusal);
    // Checked only after all arguments are read, since --at may come before --frames. F equal to
    // the frame count is allowed; without --frames only F = 0 passes.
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


// With an element size of 1, fwrite returns bytes, so a short write shows as false. Success may
// only mean that the bytes are buffered; main's fflush settles it.
bool writeAll(const void *data, size_t size) { return std::fwrite(data, 1, size, stdout) == size; }

// libpng reports through these: no message of its own, the failure goes back
// to writePngFile's setjmp and from there to the one line of main().
[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// The image as the screen shows it (palette colours, row 0 at the bottom),
// into a stream: the file itself, or memory first (see writeWholeFile).
bool writePngFile(FILE *file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const uint32_t w = appState.settings.imageWidth, h = appState.settings.imageHeight;
    // Made before setjmp on purpose: png_longjmp runs no destructors, so an object with one
    // created after that point would be skipped on an error.
    std::vector<uint8_t> row(size_t{w} * 3);
    bool ok = png && info;
    // An error in any libpng call below comes back here with a nonzero value; ok turns false and
    // control falls through to the clean-up.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const PaletteEntry *palette = currentPalette();
        for (uint32_t y = 0; y < h; ++y) {
            // Flips the picture, as PNG stores the top row first: with h = 768, y = 0 reads row
            // 767 of the image and y = 767 reads row 0.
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
    // Reached on success and on failure alike; libpng accepts null structs here, so a failed
    // creation needs no case of its own.
    png_destroy_write_struct(&png, &info);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    const Options o = parseArguments(argc, argv);

    // The commands' full rebuilds keep this screen.
    startRun(o.start.seed, static_cast<int32_t>(o.screenWidth), static_cast<int32_t>(o.screenHeight));
    // Applied before the loop, so the settings are in place when the clicks of frame 0 arrive.
    applyStartChoices(o.start);

    using Clock = std::chrono::steady_clock;
    // Sums the time spent in computeFrame alone; clicks and output are left out of the benchmark.
    Clock::duration computing{};
    // Index of the next command to run. It only moves forward, which relies on parseArguments
    // having sorted the commands by frame.
    size_t next = 0;
    // One pass more than there are frames, for clicks due after the last one. With --frames 2 --at
    // 2:ID, two frames are computed, then the click runs and the loop breaks.
    for (uint32_t f = 0; f <= o.frames; ++f) {
        while (next < o.commands.size() && o.commands[next].frame == f) clickOption(o.commands[next++].id);
        if (f == o.frames) break;
        const auto start = Clock::now();
        computeFrame();
        computing += Clock::now() - start;
    }

    // The picture first: nothing goes to standard output until it is in place.
    if (o.png) {
        switch (writeWholeFile(o.png, writePngFile)) {
        case WholeFile::written: break;
        // Counts as success: the warning goes to standard error and the run carries on to its
        // normal output.
        case WholeFile::writtenAlone:
            std::fprintf(stderr,
                         "particles-sim: the picture replaced '%s' alone: its other names (hard links) keep the old "
                         "one, as it could not be rewritten in place\n",
                         o.png);
            break;
        case WholeFile::linkLoop:
            std::fprintf(stderr,
                         "particles-sim: cannot write the picture to '%s': it leads through a loop of symbolic links "
                         "or more than %d in a row\n",
                         o.png, symbolicLinkLimit());
            return 1;
        case WholeFile::failed:
            std::fprintf(stderr, "particles-sim: cannot write the picture to '%s'\n", o.png);
            return 1;
        }
    }

    const Settings &s = appState.settings;
    // Widened before multiplying so the product is formed in size_t; 600 particles give 9600
    // bytes.
    const size_t particleBytes = 16 * size_t{s.particleCount};
    bool ok = true;
    switch (o.dump) {
    case Dump::image: ok = writeAll(appState.image, s.pixelCount); break;
    case Dump::particles: ok = writeAll(appState.particles, particleBytes); break;
    case Dump::palette: ok = writeAll(currentPalette(), 1024); break;
    case Dump::header: ok = writeAll(appState.header, sizeof(DibHeader)); break;
    case Dump::none: {
        // Printed only without --dump, so a dump's raw bytes have standard output to themselves.
        const uint64_t digest = digestState();
        std::printf("image %ux%u particles %u cycle %u random 0x%08x hash %016llx\n", s.imageWidth, s.imageHeight,
                    s.particleCount, s.cycleCounter, appState.randomState, static_cast<unsigned long long>(digest));
        break;
    }
    }
    // Buffered output can fail as late as this, for instance on a full disk, even when each write
    // before it reported success.
    if (std::fflush(stdout) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "particles-sim: cannot write to standard output\n");
        return 1;
    }
    // Goes to standard error to keep the dump or summary unmixed. 1.5 s over 600 frames prints
    // 2500.000 us; zero frames print 0.000 rather than divide by zero.
    if (o.bench) {
        const double micros = std::chrono::duration<double, std::micro>(computing).count();
        std::fprintf(stderr, "%.3f us per frame over %u frames\n", o.frames ? micros / o.frames : 0.0, o.frames);
    }
    // Comes last, after the picture, the dump and the digest have read appState.
    releaseWorkBlock();
    return 0;
}
