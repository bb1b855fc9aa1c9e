// The program's main() on X11: answers --help and --version, reads the
// command line (the settings, the pace, where to draw), the module's
// resources, opens the display, checks that it can draw on the screen and
// where it was told to, then runs the Win32 entry. Any other argument is
// refused, so a mistyped option does not silently start the animation. Each
// failure is one line and its documented status (see --help).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../win32_subset.h"
#include "commandline.h"
#include "display.h"
#include "lent.h"
#include "metrics.h"
#include "readout.h"
#include "particles_version.h"
#include "sys.h"

#ifdef W32X_HAVE_RESOURCES
#include <string>

#include "win32rc.h"
#endif

namespace {

// Exit status for a command line we do not understand, and for a display
// the program cannot show its picture on.
constexpr uint32_t USAGE_ERROR = 2;
constexpr uint32_t DISPLAY_ERROR = 1;
constexpr uint32_t MAX_FPS = 1000;

void printHelp() {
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
                program_invocation_short_name, startOptionsUsage().c_str());
}

[[noreturn]] void usageError(const std::string &what) { exitWithError(USAGE_ERROR, what.c_str()); }

// An X resource ID in decimal or 0x hex; 0 is none.
bool parseWindowId(const char *text, unsigned long &id) {
    uint32_t value = 0;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!(hex ? parseHex(text, value) : parseDecimal(text, 0xFFFFFFFFu, value)) || value == 0) return false;
    id = value;
    return true;
}

// What the command line asks of the window side, beyond the settings.
struct Placing {
    bool fps = false, windowId = false, root = false, monitor = false, showFps = false;
    uint32_t framesPerSecond = 0, monitorIndex = 0;
    unsigned long window = 0;
};

Placing readArguments(int argc, char **argv) {
    Placing p;
    for (int i = 1; i < argc; ++i) {
        std::string refusal;
        const Taken taken = takeStartOption(argc, argv, i, runOptions.start, refusal);
        if (taken == Taken::refused) usageError(refusal);
        if (taken == Taken::yes) continue;
        const std::string flag = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        const auto once = [&](bool &given) {
            if (given) usageError(flag + " given twice");
            given = true;
        };
        const auto valueOr = [&](bool ok, const std::string &takes) {
            if (!ok) usageError(flag + " takes " + takes + (value ? ", not '" + std::string(value) + "'" : ""));
            ++i;
        };
        if (flag == "--fps") {
            once(p.fps);
            valueOr(value && parseDecimal(value, MAX_FPS, p.framesPerSecond), "a whole number from 0 to 1000");
        } else if (flag == "--monitor") {
            once(p.monitor);
            valueOr(value && parseDecimal(value, 0xFFFF, p.monitorIndex), "a monitor's number, 0 for the first");
        } else if (flag == "--window-id") {
            once(p.windowId);
            valueOr(value && parseWindowId(value, p.window), "a window's ID, in decimal or 0x hex");
        } else if (flag == "--root") {
            once(p.root);
        } else if (flag == "--show-fps") {
            once(p.showFps);
        } else {
            usageError("unexpected argument \"" + flag + "\" (try --help)");
        }
    }
    if (p.monitor && (p.root || p.windowId)) usageError("--monitor does not go with --root or --window-id");
    // The screensaver starts its programs with --root by custom and names the
    // window it means: in XSCREENSAVER_WINDOW, or with --window-id added to
    // the command line for its settings' preview. The window named is the
    // one to draw into, whatever the order.
    const char *saver = std::getenv("XSCREENSAVER_WINDOW");
    if (saver && *saver && !p.windowId && !p.monitor) {
        if (!parseWindowId(saver, p.window))
            usageError("XSCREENSAVER_WINDOW is not a window ID: '" + std::string(saver) + "'");
        p.windowId = true;
    }
    if (p.windowId) p.root = false;
    return p;
}

// In a lent window the picture fills it, unless the command line chose a size.
void fillTheWindowUnlessSized() {
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g)
        if (OPTION_GROUPS[g].choice == &Settings::windowChoice && !runOptions.start.chosen[g])
            runOptions.start.chosen[g] = ID_WINDOW_DESKTOP;
}

} // namespace

int main(int argc, char **argv) {
    const bool help = argc > 1 && std::strcmp(argv[1], "--help") == 0;
    const bool version = argc > 1 && std::strcmp(argv[1], "--version") == 0;
    if (argc == 2 && help) {
        printHelp();
        return 0;
    }
    if (argc == 2 && version) {
        std::printf("Virudarazed's Particles %s\n", PARTICLES_VERSION_STRING);
        return 0;
    }
    // Either stands alone: after one of them, the next word is the odd one.
    if (help || version) usageError("unexpected argument \"" + std::string(argv[2]) + "\" (try --help)");
    const Placing placing = readArguments(argc, argv);
    // A screensaver may end the program as soon as it started it: a signal
    // from now on ends it as it ends a running one, with the loop's first
    // look at its messages.
    // Drawn in another program's window: a desktop's or a screensaver's.
    const bool lent = placing.root || placing.windowId;
    if (lent) w32x::closeOnSignals();
#ifdef W32X_HAVE_RESOURCES
    // Read once, here, so that a script that does not parse is reported at
    // start instead of as a missing icon or a dialog that never opens.
    std::string error;
    if (!rc::embeddedResources(&error)) exitWithError(0xFFFFFFFF, ("the embedded resource script: " + error).c_str());
#endif
    if (!w32x::openDisplay(nullptr)) {
        const char *name = XDisplayName(nullptr);
        exitWithError(DISPLAY_ERROR, name && *name ? ("cannot open display \"" + std::string(name) + "\"").c_str()
                                                   : "cannot open display: DISPLAY is not set");
    }
    const std::string undrawable = w32x::undrawableScreen();
    if (!undrawable.empty())
        exitWithError(DISPLAY_ERROR, ("cannot draw on this screen (" + undrawable +
                                      "); it draws on 24-bit and 16-bit TrueColor screens")
                                         .c_str());
    if (placing.monitor) {
        const int count = w32x::monitorCount();
        if (static_cast<int>(placing.monitorIndex) >= count)
            usageError("--monitor " + std::to_string(placing.monitorIndex) + ": " +
                       (count == 0 ? std::string("this screen lists no monitors")
                                   : "this screen has monitors 0 to " + std::to_string(count - 1)));
        w32x::useMonitor(static_cast<int>(placing.monitorIndex));
    }
    if (lent) {
        const std::string refusal = w32x::lendWindow(placing.root ? w32x::virtualRoot() : placing.window);
        if (!refusal.empty()) usageError("cannot draw there: " + refusal);
        fillTheWindowUnlessSized();
    }
    // There the picture is left running for hours: paced by the monitor
    // that shows it unless --fps says otherwise (--fps 0: no pace).
    runOptions.framesPerSecond = placing.fps || !lent ? placing.framesPerSecond : w32x::refreshRateAt(w32x::lentWindow);
    if (placing.showFps) w32x::showFrameRate();
    static char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
