// The program's start once it knows how to start (winmain.cpp): the command
// line read and the place made on Linux, nothing to read on Windows.
#pragma once

#include <cstdint>

#include "commandline.h"

// The animation state (seeded, built, placed on the screen, the chosen
// settings clicked), then the main window, then the loop at this pace (0:
// a frame whenever nothing waits). A window that cannot be made ends the
// program with one line and status 255. Never returns.
[[noreturn]] void runProgram(const StartChoices &start, uint32_t framesPerSecond);
