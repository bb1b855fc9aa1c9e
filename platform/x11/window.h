// Window classes and window records (window.cpp). Internals of the layer
// over X11; nothing here is API.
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
// and are X subwindows of the parent's X window. A top-level's X window is
// created at its box, and one moved or resized before it is first shown is
// made anew there by that ShowWindow: weston's X window manager places a
// window where it was created.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "../win32_subset.h"
#include "region.h"
#include "registry.h"
#include "surface.h"

namespace w32x {

struct WindowClass {
    std::string name;
    UINT style;
    WNDPROC proc;
    HINSTANCE instance;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
};

// What the layer keeps of a top-level's placement by the window manager.
struct Placement {
    unsigned long lastConfigureSerial = 0; // of our last configure request
    bool sizeRestored = false;   // asked once for our size back since the last placement
    bool activateOnMap = false;  // shown: ask the window manager to activate it once mapped
    bool placeOnMap = false;     // shown: the window manager's first placement is still to come
    bool shownBefore = false;    // its X window has been mapped
    RECT xCreatedBox = {};       // root position and size its X window was created with
    ::Window remadeFrom = 0;     // the X window it had before it was made anew, until its DestroyNotify
    unsigned long remadeSerial = 0; // of our request that destroyed that one
    bool clientStaysPut = false; // the window manager frames it where the client area is (our frame gone)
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
    Placement placement;            // top-level: its dealings with the window manager
    bool borrowed = false;          // top-level: its X window is another program's (lent.h)
    bool hasBackground = false;     // top-level: the X window's background is `background`, not none
    unsigned long background = 0;
    Surface surface;
    DeviceContext dc;
    LONG_PTR userData = 0;
    void *extra = nullptr;          // for the dialog and controls code
    RECT ownFrame = {};             // widths of the frame the layer draws, see Frames

    HWND handle() { return reinterpret_cast<HWND>(this); }
};

// A sent message: the window's procedure called at once.
inline LRESULT sendMessage(WindowRecord *w, UINT message, WPARAM wParam, LPARAM lParam) {
    return w->proc(w->handle(), message, wParam, lParam);
}

inline WindowRecord *findWindow(HWND window) { return findRecord<WindowRecord>(window); }
WindowRecord *findWindowByX(::Window window);
inline std::vector<WindowRecord *> &allWindows() { return listOf<WindowRecord *>(); }
const WindowClass *findClass(const char *name);
inline bool isTopLevel(const WindowRecord *w) { return w->parent == nullptr; }
WindowRecord *topLevelOf(WindowRecord *w);

// Screen position of a window's (0,0), and of its client area's.
POINT windowOrigin(const WindowRecord *w);
POINT clientOrigin(const WindowRecord *w);
// xplace.cpp. Where placeXWindow puts a top-level's X window: the part
// xBounds covers, in root coordinates, at least 1x1.
RECT xBoxOf(const WindowRecord *w);
// An X window of the layer's kind (no background of its own, the events the
// layer reads) at this box of `parent`.
::Window createXWindow(::Window parent, const RECT &box);
// Puts the X window where the record says, with its region as the shape.
void placeXWindow(WindowRecord *w);
// A top-level not yet shown whose place or size changed since its X window
// was made gets a new one there, with everything the old one had.
void remakeAtItsPlace(WindowRecord *w);
// Moves a top-level to this screen position and tells its procedure.
void moveWindowTo(WindowRecord *w, int x, int y);
// toplevel.cpp. What a new top-level's X window tells the window manager.
void setTopLevelProperties(WindowRecord *w);
// Gives a top-level's X window the record's text as its title.
void setTitle(WindowRecord *w);
// Gives a top-level's X window this background pixel, kept in the record so
// that an X window made anew for it (see ShowWindow) has it too.
void setTopLevelBackground(WindowRecord *w, unsigned long pixel);

} // namespace w32x
