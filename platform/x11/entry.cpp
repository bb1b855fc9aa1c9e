// The program's main() on X11: answers --help and --version, reads the
// module's resources, opens the display, then runs the Win32 entry. Any other
// argument is refused, so a mistyped option does not silently start the
// animation.
#include <cstdio>
#include <cstring>
#include <string>

#include "internal.h"
#include "particles_version.h"

#ifdef W32X_HAVE_RESOURCES
#include <string>

#include "win32rc.h"
#endif

namespace {

// Exit status for a command line we do not understand.
constexpr int USAGE_ERROR = 2;

void printHelp() {
    std::printf("Usage: %s [--help | --version]\n"
                "\n"
                "Virudarazed's Particles: a swarm of glowing particles in a picture in the\n"
                "middle of the screen. Drag the picture with the left mouse button; a\n"
                "right-click opens the Options dialog. Alt+F4 on the picture, or the\n"
                "window manager's close, ends it.\n"
                "\n"
                "  --help     show this text and exit\n"
                "  --version  show the version and exit\n",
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
        std::fprintf(stderr, "%s: unexpected argument \"%s\" (try --help)\n", program_invocation_short_name,
                     unexpected);
        return USAGE_ERROR;
    }
#ifdef W32X_HAVE_RESOURCES
    // Read once, here, so that a script that does not parse is reported at
    // start instead of as a missing icon or a dialog that never opens.
    std::string error;
    if (!rc::embeddedResources(&error)) {
        std::fprintf(stderr, "%s: the embedded resource script: %s\n", program_invocation_short_name, error.c_str());
        ExitProcess(0xFFFFFFFF);
    }
#endif
    if (!w32x::openDisplay(nullptr)) {
        const char *name = XDisplayName(nullptr);
        if (name && *name)
            std::fprintf(stderr, "%s: cannot open display \"%s\"\n", program_invocation_short_name, name);
        else
            std::fprintf(stderr, "%s: cannot open display: DISPLAY is not set\n", program_invocation_short_name);
        return 1;
    }
    const std::string undrawable = w32x::undrawableScreen();
    if (!undrawable.empty()) {
        std::fprintf(stderr, "%s: cannot draw on this screen (%s); it draws on 24-bit and 16-bit TrueColor screens\n",
                     program_invocation_short_name, undrawable.c_str());
        return 1;
    }
    static char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
