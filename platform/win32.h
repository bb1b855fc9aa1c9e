// The Win32 API as the shell (main window and dialog) uses it: the real
// <windows.h> on Windows, our own declarations elsewhere (implemented over
// X11 in x11/).
#pragma once

#ifdef _WIN32
#include <windows.h>

// The X11 layer's one extension (win32_subset.h): GDI draws the whole
// picture whatever it is told, so the hint is nothing here.
struct LitChunks;
inline void HintLitChunks(HDC, const LitChunks *) {}
#else
#include "win32_subset.h"
#endif

#include "win32_extensions.h"
