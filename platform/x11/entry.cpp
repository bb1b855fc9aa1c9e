// The program's main() on X11: answers --help and --version, reads the
// module's resources, opens the display, checks that it can draw on the
// screen, then runs the Win32 entry. Any other argument is refused, so a
// mistyped option does not silently start the animation. Each failure is one
// line and its documented status (see --help).
#include <cstdio>
#include <cstring>
#include <string>

#include "../win32_subset.h"
#include "display.h"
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

void printHelp() {
    std::printf("Usage: %s [--help | --version]\n"
                "\n"
                "Virudarazed's Particles: a swarm of glowing particles in a picture in the\n"
                "middle of the screen. Drag the picture with the left mouse button; a\n"
                "right-click opens the Options dialog. Alt+F4 on the picture, or the\n"
                "window manager's close, ends it.\n"
                "\n"
                "  --help     show this text and exit\n"
                "  --version  show the version and exit\n"
                "\n"
                "Exit status: 255 when the window is closed, and when the program cannot\n"
                "start its window or get the memory for its picture; 0 after --help or\n"
                "--version; 1 when the display cannot be opened, its screen is not one the\n"
                "program draws on, or the connection to it is lost; 2 for an unknown\n"
                "argument.\n",
                program_invocation_short_name);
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
    if (argc > 1) {
        // Either option stands alone: after one of them, the next word is the odd one.
        const char *unexpected = help || version ? argv[2] : argv[1];
        exitWithError(USAGE_ERROR, ("unexpected argument \"" + std::string(unexpected) + "\" (try --help)").c_str());
    }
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
    static char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
