// Internals of the Win32 layer over X11, shared by its files; nothing here is
// API. The shell and the dialog see only platform/win32.h.
//
// Windows. An HWND is the address of a WindowRecord, valid while the record
// is in the registry (findWindow). A record holds its window procedure (for a
// dialog the layer's dialog procedure, which calls the DLGPROC kept beside
// it), its X window, its parent (child controls) or owner (owned top-levels
// such as a dialog), its rectangle, text, style and control ID.
// Top-levels are placed in Win32 screen coordinates, whose (0,0) is the
// primary monitor's top-left corner (screenOrigin, in root coordinates).
// A top-level's X window covers only the bounding box of the part its region
// leaves visible (xBounds, in window coordinates): window managers never see
// a screen-sized undecorated window, and the code above the layer still sees
// the whole Win32 rectangle. Children use their parent's client coordinates
// and are X subwindows of the parent's X window.
//
// Messages. postMessage() queues, sendMessage() calls the procedure at once.
// PeekMessageA translates waiting X events one at a time, stopping as soon as
// one produces a message, so input is handled in the order it came. A left
// press on HTCAPTION starts the caption drag (DefWindowProcA), which follows
// the pointer without a modal loop, so frames go on while dragging.
//
// Dialogs and controls (dialog.cpp, controls.cpp, text.cpp to come) build on
// the same records: CreateDialogParamA makes a top-level record whose proc is
// the layer's dialog procedure and whose dialogProc is the caller's, with an
// owner; each control is a CreateWindowExA child (WS_CHILD, control ID in
// hMenu) of a class the layer registers, e.g. "Button" and "Static", whose
// procedure draws it and turns clicks into WM_COMMAND to the parent. `extra`
// and `userData` hold what those procedures need. Input reaches the record
// of the X window it happened in; the close box arrives as WM_SYSCOMMAND
// SC_CLOSE, which DefWindowProcA turns into WM_CLOSE.
//
// Drawing. GetDC hands out the window's one DC. StretchDIBits converts into
// the window's back image (Surface); ReleaseDC puts the touched rectangle to
// the server: through XShm with two images and completion events when the
// server can attach our segments, else with XPutImage.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../win32_subset.h"

namespace w32x {

// ---- display.cpp: the connection ----
extern Display *display;
extern int screen;
extern ::Window root;
extern Visual *visual;
extern int depth;
extern Colormap colormap;
extern bool haveShape;        // XShape usable
extern int shmCompletionType; // event type of XShm completions, -1 without XShm

struct Atoms {
    Atom wmProtocols, wmDeleteWindow;
    Atom motifWmHints;
    Atom netWmName, netWmIconName, netWmIcon, netWmPid, utf8String;
};
extern Atoms atoms;

// Opens the display (nullptr: $DISPLAY) and installs the handler that ends
// the process with one line on stderr when the connection is lost.
bool openDisplay(const char *name);
// Destroys every window and disconnects; for tests that reopen.
void closeDisplay();

// Brackets one request that may fail: other errors keep the default handler.
// endErrorTrap() waits for the server and returns the X error code, 0 if none.
void beginErrorTrap();
int endErrorTrap();

// ---- metrics.cpp: the screen ----
extern POINT screenOrigin; // root position of the Win32 screen's (0,0)

// The monitor flagged primary, else the first, else the whole screen.
RECT choosePrimaryMonitor(const XRRMonitorInfo *monitors, int count, int screenWidth, int screenHeight);
// The same, asked of the server; in root coordinates.
RECT primaryMonitor();

// ---- module.cpp: module and icons ----
struct IconRecord {
    int width = 0, height = 0;
    std::vector<unsigned long> netWmIcon; // width, height, then 0xAARRGGBB per pixel
};
IconRecord *findIcon(HICON icon);

// ---- region.cpp: window regions ----
struct RegionRecord {
    std::vector<RECT> rects; // in window coordinates, not overlapping
};
RegionRecord *findRegion(HRGN region);

// Where a top-level's X window goes and what shape it gets: the bounding box
// of the visible part (region within the window's width x height), and the
// visible rectangles relative to that box. Without a region the whole window
// shows and `shaped` is false. An empty visible part gives a 1x1 box with no
// rectangles.
struct ShapePlan {
    RECT bounds;
    std::vector<RECT> rects;
    bool shaped;
};
ShapePlan planShape(const RegionRecord *region, int width, int height);

// ---- dib.cpp: drawing ----
struct Surface {
    int width = 0, height = 0;
    XImage *images[2] = {};
    XShmSegmentInfo segments[2] = {};
    bool inFlight[2] = {};
    int current = 0;
    bool shm = false;
    bool dirty = false;
    RECT dirtyRect = {};
};

struct WindowRecord;
struct DeviceContext {
    WindowRecord *window = nullptr;
};

enum class BlitPath { none, shm, putImage };
// How surfaces reach the server; decided when the first one is made.
BlitPath blitPath();
void destroySurface(Surface &surface);
void onShmCompletion(const XEvent &event);

// A 32-bit destination image.
struct Pixels32 {
    uint32_t *pixels;
    int width, height;
    int stride; // in pixels
};

// Draws the source rectangle of an 8-bit DIB into the destination rectangle
// of `target`, every destination pixel taking the nearest source pixel below
// it, clipped to the target and to the DIB. `dibHeight` > 0 is bottom-up
// (ySrc counts from the bottom row), < 0 top-down; DIB rows are padded to
// 4 bytes. `colours` maps palette indices to target pixels. The part of the
// target written is added to `touched`. Returns srcHeight, or 0 for
// arguments it cannot draw.
int stretchDib8(const uint8_t *bits, int dibWidth, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                int srcWidth, int srcHeight, int xDest, int yDest, int destWidth, int destHeight, const Pixels32 &target,
                RECT *touched);

// Bytes per DIB row.
inline int dibStride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// ---- window.cpp: classes and windows ----
struct WindowClass {
    std::string name;
    UINT style;
    WNDPROC proc;
    HINSTANCE instance;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
};

struct WindowRecord {
    const WindowClass *windowClass = nullptr;
    WNDPROC proc = nullptr;
    DLGPROC dialogProc = nullptr; // set for dialogs
    HWND parent = nullptr;        // child windows
    HWND owner = nullptr;         // owned top-levels
    DWORD style = 0, exStyle = 0;
    int controlId = 0;
    RECT rect = {};               // top-level: screen; child: parent's client coordinates
    std::string text;
    bool visible = false;
    bool destroying = false;
    bool paintPending = false;
    RegionRecord *region = nullptr; // owned; nullptr shows the whole window
    ::Window xWindow = 0;
    ::Window xParent = 0;           // changes when a window manager reparents
    RECT xBounds = {};              // part of the window the X window covers
    unsigned long lastConfigureSerial = 0;
    Surface surface;
    DeviceContext dc;
    LONG_PTR userData = 0;
    void *extra = nullptr;          // for the dialog and controls code

    HWND handle() { return reinterpret_cast<HWND>(this); }
};

WindowRecord *findWindow(HWND window);
WindowRecord *findWindowByX(::Window window);
std::vector<WindowRecord *> &allWindows();
const WindowClass *findClass(const char *name);
inline bool isTopLevel(const WindowRecord *w) { return w->parent == nullptr; }
WindowRecord *topLevelOf(WindowRecord *w);

// Screen position of a window's (0,0).
POINT windowOrigin(const WindowRecord *w);
// Puts the X window where the record says, with its region as the shape.
void placeXWindow(WindowRecord *w);
// Moves a top-level to this screen position and tells its procedure.
void moveWindowTo(WindowRecord *w, int x, int y);
// Gives a top-level's X window the record's text as its title.
void setTitle(WindowRecord *w);

// ---- events.cpp: messages ----
LRESULT sendMessage(WindowRecord *w, UINT message, WPARAM wParam, LPARAM lParam);
void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Translates one waiting X event; false when none waits. Never blocks.
bool pumpOneEvent();
void translateEvent(XEvent &event);
// Drops queued messages and drag state of a window being destroyed.
void forgetWindow(WindowRecord *w);
// Starts the caption drag of a top-level from the press at this screen point,
// if the left button is still down.
void beginDrag(WindowRecord *w, POINT pressedAt);

inline int xFromLParam(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int yFromLParam(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

} // namespace w32x
