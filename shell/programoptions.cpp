// The program's command line: one pass over the arguments (the start options
// shared with the headless runner, then the program's own), the help text,
// and the checks that need the display. Any other argument is refused, so a
// mistyped option does not silently start the animation. Each failure is one
// line and its documented status (see --help).
#include "shell/programoptions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "particles_version.h"
#include "platform/win32.h"
#include "shell/mainloop.h"
#include "sys.h"

namespace {

// Exit status for a command line the program does not understand.
constexpr uint32_t USAGE_ERROR = 2;

void printHelp(const char *name) {
    std::printf("Usage: %s [OPTION]...\n"
                "\n"
                "Virudarazed's Particles: a swarm of glowing particles in a picture in the\n"
                "middle of the screen. Drag the picture with the left mouse button; a\n"
                "right-click opens the Options dialog. Alt+F4 on the picture, or the\n"
                "window manager's close, ends it.\n"
                "\n"
                "Settings, as the Options dialog names them (it shows them chosen):\n"
                "%s"
                "  --seed HEX        start the random source here (1 to 8 hex digits), for\n"
                "                    a run that repeats\n"
                "\n"
                "Pace and place:\n"
                "  --fps N           at most N frames a second (1 to 1000), waiting between\n"
                "                    them; the swarm moves one step a frame, so N is also its\n"
                "                    speed. 0, or without it in its own window: a frame\n"
                "                    whenever nothing else waits.\n"
                "  --monitor N       the picture on monitor N (0 first, in the order of\n"
                "                    xrandr --listmonitors) instead of the primary one\n"
                "  --root            draw on the desktop (its virtual root, if it names one)\n"
                "  --window-id ID    draw into the window with this ID (decimal or 0x hex),\n"
                "                    as a screensaver does with $XSCREENSAVER_WINDOW; either\n"
                "                    wins over --root\n"
                "  --show-fps        frames a second and CPU in a corner of the picture\n"
                "With --root, --window-id or $XSCREENSAVER_WINDOW set, the picture fills\n"
                "that window (--window desktop, unless another size is given) and follows\n"
                "its size, at the refresh rate of the monitor that shows it (60 where it\n"
                "cannot be known) unless --fps says otherwise; there is no dialog and no\n"
                "drag, and SIGTERM, SIGINT or the window going away end the program.\n"
                "\n"
                "  --help            show this text and exit\n"
                "  --version         show the version and exit\n"
                "\n"
                "Exit status: 255 when the window is closed (or the program is ended as\n"
                "above), and when the program cannot start its window or get the memory\n"
                "for its picture; 0 after --help or --version; 1 when the display cannot\n"
                "be opened, its screen is not one the program draws on, the connection\n"
                "to it is lost or the server cannot serve the program; 2 for an unknown\n"
                "argument, a value not in an option's list, an option given twice, or a\n"
                "monitor or window that is not there.\n",
                name, startOptionsUsage().c_str());
}

[[noreturn]] void usageError(const std::string &what) { exitWithError(USAGE_ERROR, what.c_str()); }

std::string unexpected(const char *argument) { return "unexpected argument \"" + std::string(argument) + "\" (try --help)"; }

// An X resource ID in decimal or 0x hex; 0 is none.
bool parseWindowId(const char *text, unsigned long &id) {
    uint32_t value = 0;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!(hex ? parseHex(text, value) : parseDecimal(text, 0xFFFFFFFFu, value)) || value == 0) return false;
    id = value;
    return true;
}

// The program's name as it was started, for the usage line.
const char *programName(const char *argv0) {
    if (!argv0 || !*argv0) return "particles";
    const char *slash = std::strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

} // namespace

ProgramOptions readProgramOptions(int argc, char *const *argv, const char *saverWindow) {
    const bool help = argc > 1 && std::strcmp(argv[1], "--help") == 0;
    const bool version = argc > 1 && std::strcmp(argv[1], "--version") == 0;
    if (argc == 2 && help) {
        printHelp(programName(argv[0]));
        sysExitProcess(0);
    }
    if (argc == 2 && version) {
        std::printf("Virudarazed's Particles %s\n", PARTICLES_VERSION_STRING);
        sysExitProcess(0);
    }
    // Either stands alone: after one of them, the next word is the odd one.
    if (help || version) usageError(unexpected(argv[2]));

    ProgramOptions o;
    const std::string refusal = readArguments(argc, argv, o.start, [&](int &i) -> std::string {
        const std::string flag = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        const auto flagOnce = [&](bool &given) -> std::string {
            if (given) return givenTwice(flag);
            given = true;
            return {};
        };
        uint32_t number = 0;
        if (flag == "--fps") {
            if (o.framesPerSecond) return givenTwice(flag);
            if (!value || !parseDecimal(value, MAX_FRAMES_PER_SECOND, number))
                return takes(flag, "a whole number from 0 to 1000", value);
            o.framesPerSecond = number;
            ++i;
            return {};
        }
        if (flag == "--monitor") {
            if (o.monitor) return givenTwice(flag);
            if (!value || !parseDecimal(value, 0xFFFF, number)) return takes(flag, "a monitor's number, 0 for the first", value);
            o.monitor = number;
            ++i;
            return {};
        }
        if (flag == "--window-id") {
            if (o.window) return givenTwice(flag);
            if (!value || !parseWindowId(value, o.window)) return takes(flag, "a window's ID, in decimal or 0x hex", value);
            ++i;
            return {};
        }
        if (flag == "--root") return flagOnce(o.root);
        if (flag == "--show-fps") return flagOnce(o.showFps);
        return unexpected(argv[i]);
    });
    if (!refusal.empty()) usageError(refusal);
    if (o.monitor && o.lent()) usageError("--monitor does not go with --root or --window-id");
    // The screensaver starts its programs with --root by custom and names the
    // window it means: in XSCREENSAVER_WINDOW, or with --window-id added to
    // the command line for its settings' preview. The window named is the
    // one to draw into, whatever the order.
    if (saverWindow && *saverWindow && !o.window && !o.monitor) {
        if (!parseWindowId(saverWindow, o.window))
            usageError("XSCREENSAVER_WINDOW is not a window ID: '" + std::string(saverWindow) + "'");
    }
    if (o.window) o.root = false;
    return o;
}

uint32_t prepareThePlace(ProgramOptions &o) {
    // A screensaver may end the program as soon as it started it: a signal
    // from now on ends it as it ends a running one, with the loop's first
    // look at its messages.
    if (o.lent()) CloseOnSignals();
    ConnectDisplay();
    if (o.monitor) {
        const int count = MonitorCount();
        if (static_cast<int>(*o.monitor) >= count)
            usageError("--monitor " + std::to_string(*o.monitor) + ": " +
                       (count == 0 ? std::string("this screen lists no monitors")
                                   : "this screen has monitors 0 to " + std::to_string(count - 1)));
        UseMonitor(static_cast<int>(*o.monitor));
    }
    if (o.lent()) {
        const std::string refusal = LendWindow(o.root ? 0 : o.window);
        if (!refusal.empty()) usageError("cannot draw there: " + refusal);
        // The picture fills the window, unless the command line chose a size.
        for (int g = 0; g < OPTION_GROUP_COUNT; ++g)
            if (OPTION_GROUPS[g].choice == &Settings::windowChoice && !o.start.chosen[g])
                o.start.chosen[g] = ID_WINDOW_DESKTOP;
    }
    if (o.showFps) ShowFrameRate();
    // There the picture is left running for hours: paced by the monitor
    // that shows it unless --fps says otherwise (--fps 0: no pace).
    if (o.framesPerSecond) return *o.framesPerSecond;
    return o.lent() ? LentWindowRefreshRate() : 0;
}
