// The Windows program as a screensaver: the same module under a name ending
// in ".scr" answers the screensaver's command lines instead of opening its
// window. particles.exe never comes here.
#pragma once

// Whether this module's file name ends in ".scr" (in any case).
bool startedAsScreensaver();

// What the command line asks: "/s" the full screen, "/p HWND" a preview in
// that window (the handle in unsigned decimal), "/c", "/c:HWND" or nothing
// the settings; never returns. A command line it does not understand, or a
// preview window that is not there, ends the program at once without
// drawing.
[[noreturn]] void runScreensaver(const char *commandLine);
