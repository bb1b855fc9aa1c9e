// What the program tells the X11 layer beyond plain Win32: the frame's
// record of lit chunks, which spares the layer reading dark parts of the
// picture; the image's rows as they lie, which need not be a DIB's; how the
// program was started; and where and how to draw. win32.h
// brings them in with the Win32 API. Implemented in x11/extensions.cpp and
// x11/dib.cpp.
#pragma once

struct LitChunks;

#ifdef _WIN32
#include <windows.h>

// GDI draws the whole picture whatever it is told: the hint is nothing here.
inline void HintLitChunks(HDC, const LitChunks *) {}
// GDI takes only DIB rows, padded to 4 bytes.
inline BOOL HintRowPitch(HDC, int) { return FALSE; }
#else
#include <string>

#include "win32_subset.h"

// The frame step's record of lit chunks of the image the following
// StretchDIBits calls on `hdc` draw, until ReleaseDC (core/lit_chunks.h;
// null: none). A clear lit bit promises those 16 bytes
// of `record->image` are all 0, a clear changed bit that they are what they
// were at the record numbered one less. The picture is still read where a
// lit bit is set and where the record covers no row.
void WINAPI HintLitChunks(HDC hdc, const LitChunks *record);

// The bits the following StretchDIBits calls on `hdc` draw, until ReleaseDC,
// have rows `pitch` bytes apart rather than a DIB's rows padded to 4 (0:
// DIB rows again). TRUE where the layer takes such bits; where it does not
// (GDI), the caller draws rows that are no DIB rows one by one.
BOOL WINAPI HintRowPitch(HDC hdc, int pitch);

// The arguments main() received: the program reads its command line here.
char *const *GetArgumentsA(int *count);

// Connects to the display ($DISPLAY) and checks that the layer can draw on
// its screen; when it cannot, the program ends with status 1 and one line
// saying why. Every other call of the layer needs it made first.
void ConnectDisplay();

// From now on SIGTERM and SIGINT close the main window, which ends the
// program as a close does: for a picture in another program's window,
// which that program ends with a signal. Made as early as possible, so a
// signal sent right after the start is not lost.
void CloseOnSignals();

// The monitors of the screen, in the order of xrandr --listmonitors.
int MonitorCount();
// The picture on monitor `index` (below MonitorCount()) instead of the
// primary one: the screen's metrics become that monitor's.
void UseMonitor(int index);

// Draws into another program's window instead of making one: the window with
// this X ID, or (0) the desktop's, its virtual root if it names one. Its size
// becomes the screen's, and its going away ends the program. Empty when it
// can be used, otherwise why not.
std::string LendWindow(unsigned long window);
// The refresh rate of the monitor that shows the middle of the lent window,
// 60 where it cannot be known.
UINT LentWindowRefreshRate();

// Frames a second and CPU in a corner of the picture, once a second.
void ShowFrameRate();
#endif
