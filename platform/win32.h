// The Win32 API as the shell (main window and dialog) uses it: the real
// <windows.h> on Windows, our own declarations elsewhere (implemented over
// X11 in x11/); and the few calls the X11 layer takes beyond it
// (win32_extensions.h).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "win32_subset.h"
#endif

#include "win32_extensions.h"
