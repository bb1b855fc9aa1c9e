// The Win32 API as the shell (main window and dialog) uses it: the real
// <windows.h> on Windows, our own declarations elsewhere (implemented over
// X11 in x11/).
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <cstdint>

// The X11 layer's one extension (win32_subset.h): GDI draws the whole
// picture whatever it is told, so the hint is nothing here.
inline void HintLitChunks(HDC, const VOID *, UINT, UINT, const uint64_t *, const uint64_t *, UINT, uint64_t) {}
#else
#include "win32_subset.h"
#endif

#include "win32_extensions.h"
