// The main loop and the presentation of each frame (mainloop.cpp).
#pragma once

#include <cstdint>

#include "commandline.h" // MAX_FRAMES_PER_SECOND

// Messages when there are any, otherwise one frame; never returns.
[[noreturn]] void runMainLoop();

// At most this many frames a second: between frames the loop waits for
// messages until the next frame's time and handles each as it comes; a frame
// more than a period late starts the next period from its own time, so a
// late loop never draws a burst to catch up. Never returns.
[[noreturn]] void runPacedLoop(uint32_t framesPerSecond);

// Draws the current image into the main window.
void presentFrame();
