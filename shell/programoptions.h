// The program's command line on Linux: the settings to start with, the pace,
// and where to draw. Windows gives the program no command line of its own
// (particles.scr reads the screensaver's, screensaver.h).
#pragma once

#include <cstdint>
#include <optional>

#include "commandline.h"

struct ProgramOptions {
    StartChoices start;
    std::optional<uint32_t> framesPerSecond; // --fps; 0 asks for no pace
    std::optional<uint32_t> monitor;         // --monitor
    bool root = false;                       // --root
    unsigned long window = 0;                // --window-id or $XSCREENSAVER_WINDOW; wins over --root
    bool showFps = false;                    // --show-fps

    // Drawn in another program's window: a desktop's or a screensaver's.
    bool lent() const { return root || window != 0; }
};

// Reads the arguments. --help and --version answer and end the program; an
// argument it does not take ends it with status 2 and one line saying why.
// `saverWindow` is $XSCREENSAVER_WINDOW, or null.
ProgramOptions readProgramOptions(int argc, char *const *argv, const char *saverWindow);

// Makes the place the options ask for, before the first window: the display
// connected, the monitor chosen, another program's window lent; a monitor or
// a window that is not there ends the program with status 2. In a lent
// window the picture fills it unless the options chose a size. Returns the
// pace: the frames a second to keep, 0 for a frame whenever nothing waits.
uint32_t prepareThePlace(ProgramOptions &options);
