// The layer's extensions (win32_extensions.h): how the program was started,
// and where and how it asks to draw, passed on to the parts of the layer
// that do it.
#include "extensions.h"

#include <string>

#include "../win32_extensions.h"
#include "display.h"
#include "lent.h"
#include "metrics.h"
#include "readout.h"
#include "sys.h"

namespace {

// Exit status for a display the program cannot show its picture on.
constexpr uint32_t DISPLAY_ERROR = 1;

int argumentCount = 0;
char **arguments = nullptr;

} // namespace

void w32x::keepArguments(int argc, char **argv) {
    argumentCount = argc;
    arguments = argv;
}

char *const *GetArgumentsA(int *count) {
    *count = argumentCount;
    return arguments;
}

void ConnectDisplay() {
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
}

void CloseOnSignals() { w32x::closeOnSignals(); }

int MonitorCount() { return w32x::monitorCount(); }

void UseMonitor(int index) { w32x::useMonitor(index); }

std::string LendWindow(unsigned long window) { return w32x::lendWindow(window ? window : w32x::virtualRoot()); }

UINT LentWindowRefreshRate() { return w32x::refreshRateAt(w32x::lentWindow); }

void ShowFrameRate() { w32x::showFrameRate(); }

