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
// and are X subwindows of the parent's X window. A top-level's X window is
// created at its box, and one moved or resized before it is first shown is
// made anew there by that ShowWindow: weston's X window manager places a
// window where it was created.
//
// Messages. postMessage() queues, sendMessage() calls the procedure at once.
// PeekMessageA translates waiting X events one at a time, stopping as soon as
// one produces a message, so input is handled in the order it came. A left
// press on HTCAPTION starts the caption drag (DefWindowProcA), which follows
// the pointer without a modal loop, so frames go on while dragging.
//
// Dialogs and controls (dialog.cpp, controls.cpp) build on the same records:
// CreateDialogParamA makes a top-level record whose proc is the layer's
// dialog procedure and whose dialogProc is the caller's, with an owner; each
// control is a CreateWindowExA child (WS_CHILD, control ID in hMenu) of a
// class the layer registers, "Button" and "Static", whose procedure draws it
// and turns clicks into WM_COMMAND to the parent. `extra` holds what those
// procedures need. Input reaches the record of the X window it happened in;
// the close box arrives as WM_SYSCOMMAND SC_CLOSE, which DefWindowProcA
// turns into WM_CLOSE. Text is drawn through Xft (text.cpp, paint.cpp).
//
// Frames. A captioned top-level (WS_CAPTION) gets its caption and close box
// from the window manager when one runs; without one the layer draws them
// itself (frame.cpp): the record's `ownFrame` then holds the widths of that
// non-client area, the X window covers frame and client, and the client
// area, where children sit, starts at (ownFrame.left, ownFrame.top). When a
// window manager arrives or goes away later (the owner of WM_Sn changes),
// the frame is taken away or put back around the client area where it is.
//
// Drawing. GetDC hands out the window's one DC. StretchDIBits converts into
// the window's back image (Surface) what that image lacks; ReleaseDC puts
// what changed since the last put to the server: through XShm with two
// images and completion events when the server can attach our segments, else
// with XPutImage from one image. An exposure makes the next put bring back
// the whole picture, since the window keeps no contents of its own. DC coordinates are
// the window's, which are the client area's only for windows without a
// frame of our own; nothing draws DIBs into framed windows. The layer's own
// windows (frames, controls) draw through X and Xft directly (paint.cpp).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../win32_subset.h"
#include "registry.h"
#include "stretch.h"

// Xft's records, by their tags, so that this header needs no font headers.
struct _XftFont;
struct _XftDraw;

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
extern int fixesEventBase;    // first event of XFIXES, -1 without it

struct Atoms {
    Atom wmProtocols, wmDeleteWindow;
    Atom motifWmHints;
    Atom netWmName, netWmIconName, netWmIcon, netWmPid, utf8String;
    Atom netWmWindowType, netWmWindowTypeDialog;
    Atom netWmState, netWmStateSkipTaskbar, netWmStateSkipPager;
    Atom netWmUserTime, netActiveWindow;
    Atom wmSelection; // WM_Sn of our screen, owned by its window manager
};
extern Atoms atoms;

// Opens the display (nullptr: $DISPLAY) and installs the handler that ends
// the process with one line on stderr when the connection is lost.
bool openDisplay(const char *name);
// Destroys every window and disconnects; for tests that reopen.
void closeDisplay();
// Empty when the layer can draw on the screen's default visual; otherwise
// what the screen is, for the one line the program prints before it ends.
std::string undrawableScreen();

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

// ---- surface.cpp, dib.cpp: drawing (the stretch itself: stretch.h) ----
// The palette of the last StretchDIBits, converted for the visual.
struct PaletteCache {
    bool valid = false;
    DWORD used = 0;
    RGBQUAD entries[256] = {};
    unsigned long masks[3] = {};
    uint32_t colours[256] = {};
};

struct Surface {
    int width = 0, height = 0;
    XImage *images[2] = {};
    XShmSegmentInfo segments[2] = {};
    bool inFlight[2] = {};
    int current = 0;
    bool shm = false;
    ShownCells shown;        // what the window shows and what each image lacks
    PaletteCache palette;
    std::vector<RECT> rects; // the rectangles of one put
    // On a 16-bit screen each image has a 32-bit twin that the stretch draws
    // into; a put packs the rectangles it sends into the image first.
    std::vector<uint32_t> wide[2];
};

struct WindowRecord;
struct DeviceContext {
    WindowRecord *window = nullptr;
};

enum class BlitPath { none, shm, putImage };
// How surfaces reach the server; decided when the first one is made.
BlitPath blitPath();
// Back images of the X window's size; false when none can be had.
bool ensureSurface(WindowRecord *w);
void destroySurface(Surface &surface);
// Waits until the server has read image `i`.
void waitUntilFree(Surface &surface, int i);
// Puts what changed since the last put to the window, from the current
// image, which the next draw then leaves for the other.
void putChanges(WindowRecord *w);
void onShmCompletion(const XEvent &event);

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

// What the layer keeps of a top-level's placement by the window manager.
struct Placement {
    unsigned long lastConfigureSerial = 0; // of our last configure request
    bool sizeRestored = false;   // asked once for our size back since the last placement
    bool activateOnMap = false;  // shown: ask the window manager to activate it once mapped
    bool placeOnMap = false;     // shown: the window manager's first placement is still to come
    bool shownBefore = false;    // its X window has been mapped
    RECT xCreatedBox = {};       // root position and size its X window was created with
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
    bool hasBackground = false;     // top-level: the X window's background is `background`, not none
    unsigned long background = 0;
    Surface surface;
    DeviceContext dc;
    LONG_PTR userData = 0;
    void *extra = nullptr;          // for the dialog and controls code
    RECT ownFrame = {};             // widths of the frame the layer draws, see Frames

    HWND handle() { return reinterpret_cast<HWND>(this); }
};

inline WindowRecord *findWindow(HWND window) { return findRecord<WindowRecord>(window); }
WindowRecord *findWindowByX(::Window window);
inline std::vector<WindowRecord *> &allWindows() { return listOf<WindowRecord *>(); }
const WindowClass *findClass(const char *name);
inline bool isTopLevel(const WindowRecord *w) { return w->parent == nullptr; }
WindowRecord *topLevelOf(WindowRecord *w);

// Screen position of a window's (0,0), and of its client area's.
POINT windowOrigin(const WindowRecord *w);
POINT clientOrigin(const WindowRecord *w);
// Puts the X window where the record says, with its region as the shape.
void placeXWindow(WindowRecord *w);
// Moves a top-level to this screen position and tells its procedure.
void moveWindowTo(WindowRecord *w, int x, int y);
// Gives a top-level's X window the record's text as its title.
void setTitle(WindowRecord *w);
// Gives a top-level's X window this background pixel, kept in the record so
// that an X window made anew for it (see ShowWindow) has it too.
void setTopLevelBackground(WindowRecord *w, unsigned long pixel);

// ---- events.cpp: messages ----
LRESULT sendMessage(WindowRecord *w, UINT message, WPARAM wParam, LPARAM lParam);
void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Translates one waiting X event; false when none waits. Never blocks.
bool pumpOneEvent();
void translateEvent(XEvent &event);
// Server time of the newest button or key event, CurrentTime before any.
extern Time lastInputTime;
// Drops queued messages and drag state of a window being destroyed.
void forgetWindow(WindowRecord *w);
// Starts the caption drag of a top-level from the press at this screen point,
// if the left button is still down.
void beginDrag(WindowRecord *w, POINT pressedAt);

inline int xFromLParam(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int yFromLParam(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

// ---- text.cpp: the dialog font and dialog units ----
// Dialog base units: the font's average character width and its height.
struct BaseUnits {
    int x, y;
};
// Average width of the 52 letters A-Z a-z, rounded, as Windows takes it.
BaseUnits baseUnitsOf(int widthOfLetters, int fontHeight);
// The horizontal base unit at `dpi` from the one measured at 96 dpi: in
// proportion, rounded half away from zero.
int averageWidthAtDpi(int at96, int dpi);
// number * numerator / denominator, rounded half away from zero (MulDiv).
int mulDiv(int number, int numerator, int denominator);
// Dialog units to pixels: a horizontal unit is a quarter of the average
// character width, a vertical one an eighth of the font height.
inline int dialogXToPixels(int x, BaseUnits base) { return mulDiv(x, base.x, 4); }
inline int dialogYToPixels(int y, BaseUnits base) { return mulDiv(y, base.y, 8); }

// The resolution the dialog font is sized for: Xft.dpi from the resource
// string (RESOURCE_MANAGER), 96 when it is missing or no sensible number.
int dpiFromResources(const char *resources);
// The same for the connection's resources, read once per connection.
int fontDpi();
// A length in pixels at 96 dpi, at the font's resolution.
int scaleToDpi(int pixelsAt96);

struct DialogFont {
    ::_XftFont *xft = nullptr; // nullptr when no font could be opened
    int pointSize = 0;
    int ascent = 0, height = 0;
    BaseUnits base = {6, 13};
};
// The sans-serif face that stands in for a dialog font of this size, opened
// once per connection; never nullptr, though its `xft` may be.
const DialogFont *dialogFont(int pointSize);
int textWidth(const DialogFont *font, const std::string &text);
// Closes the fonts; closeDisplay calls it.
void closeFonts();

// ---- paint.cpp: drawing the layer's own windows ----
enum : uint32_t { // 0xRRGGBB
    FACE_COLOUR = 0xD4D0C8,
    HIGHLIGHT_COLOUR = 0xFFFFFF,
    SHADOW_COLOUR = 0x808080,
    DARK_SHADOW_COLOUR = 0x404040,
    TEXT_COLOUR = 0x000000,
    CAPTION_COLOUR = 0x0A246A,
    CAPTION_TEXT_COLOUR = 0xFFFFFF,
};
unsigned long pixelOf(uint32_t rgb);
// Drops what pixelOf asked of the server; closeDisplay calls it.
void forgetColours();

// An off-screen picture of a whole X window, put on the window at the end,
// so that a repaint never shows half-drawn states.
struct Canvas {
    ::Window target = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    ::_XftDraw *draw = nullptr;
    int width = 0, height = 0;
};
bool beginCanvas(Canvas &canvas, const WindowRecord *w);
void endCanvas(Canvas &canvas);
void fillRect(Canvas &canvas, const RECT &r, uint32_t rgb);
// A two-pixel 3D edge just inside `r`: raised (light top-left) or sunken.
void drawEdge(Canvas &canvas, const RECT &r, bool raised);
// An etched line frame, as group boxes have.
void drawEtchedFrame(Canvas &canvas, const RECT &r);
void fillCircle(Canvas &canvas, int left, int top, int diameter, uint32_t rgb);
void drawLine(Canvas &canvas, int x1, int y1, int x2, int y2, int width, uint32_t rgb);
// Text with its top at `top`, clipped to `clip`.
void drawText(Canvas &canvas, const DialogFont *font, int x, int top, const std::string &text, uint32_t rgb,
              const RECT &clip);

// ---- frame.cpp: the layer's own frame without a window manager ----
constexpr int FRAME_BORDER = 3;   // SM_CXDLGFRAME
constexpr int CAPTION_HEIGHT = 19; // SM_CYCAPTION at 96 dpi
// The caption's height at the font's resolution: it holds the caption font.
inline int captionHeight() { return scaleToDpi(CAPTION_HEIGHT); }
constexpr LRESULT HIT_BORDER = 18;    // HTBORDER
constexpr LRESULT HIT_CLOSE_BOX = 20; // HTCLOSE
// Whether a window manager runs: one owns WM_Sn, or some client redirects
// the root's children, as window managers do.
bool windowManagerRunning();
// Gives every captioned top-level the frame that fits whether a window
// manager owns WM_Sn now: ours when none does, none under one. The client
// area keeps its size and its place on the screen. Called when the owner
// of WM_Sn changes.
void followWindowManager();
// The widths of the frame the layer draws for a top-level of this style.
RECT ownFrameFor(DWORD style, bool windowManager);
// The close box, in window coordinates.
RECT closeBoxRect(int width, const RECT &frame);
// HTCAPTION, HIT_CLOSE_BOX, HTCLIENT, HIT_BORDER or HTNOWHERE for a point in
// window coordinates of a window this size with this frame.
LRESULT hitTestFrame(int width, int height, const RECT &frame, POINT p);
void paintFrame(WindowRecord *w);
// DefWindowProcA's part for presses on the close box and the release after
// them; the close box acts on a release on it, as a button does.
void onCloseBoxPress(WindowRecord *w);
void onCloseBoxRelease(WindowRecord *w, bool onTheBox);

// ---- controls.cpp: buttons and static text ----
// "Button" and "Static", once per process.
void registerControlClasses();
// The part of a control, in its own coordinates, its caption is drawn in
// and clipped to: beside a radio button's circle, inside a push button's
// edge, along a group box's top edge, the whole of a static.
RECT captionRoom(const WindowRecord *w);
// The caption as drawn: without the "&" marks where the control shows them
// as underlines.
std::string shownCaption(const WindowRecord *w);

// ---- dialog.cpp: dialogs from templates ----
// A dialog's client size and its controls' rectangles in pixels, from the
// template's dialog units: `controlUnits` holds x, y, x + cx, y + cy.
struct DialogPlacement {
    int clientWidth = 0, clientHeight = 0;
    std::vector<RECT> controls; // client coordinates, template order
};
DialogPlacement placeDialog(int cx, int cy, const std::vector<RECT> &controlUnits, BaseUnits base);
// The top-left corner that centres a width x height window on `area`
// (DS_CENTER); a window larger than the area starts at its top-left.
POINT centreIn(const RECT &area, int width, int height);
// The font of a dialog, or of the dialog a control belongs to; the 8-point
// font for other windows.
const DialogFont *fontOf(const WindowRecord *w);

} // namespace w32x
