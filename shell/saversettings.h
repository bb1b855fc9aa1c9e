// The screensaver's settings: the Options dialog's choices and a pace, kept
// in %APPDATA%\particles\particles.ini between its runs. The full screen and
// the preview read them at every start; the settings dialog (/c) writes them
// when it closes.
#pragma once

#include <cstdint>

#include "commandline.h"
#include "platform/win32.h"

inline constexpr uint32_t SAVER_DEFAULT_FPS = 30;

struct SaverSettings {
    // A button ID per group of the option table, or 0 for the group's
    // default. The window size is never kept: it is always "desktop", as
    // the screensaver fills its window.
    StartChoices choices;
    uint32_t framesPerSecond = SAVER_DEFAULT_FPS;
};

// The kept settings. A missing file, or a value in it that is not one of its
// key's, gives that setting's default: nothing here is ever an error.
SaverSettings readSaverSettings();

// The settings dialog over `owner` (NULL: on its own), showing the kept
// settings; its choices are kept when it closes, then the program ends.
[[noreturn]] void runSaverSettings(HWND owner);
