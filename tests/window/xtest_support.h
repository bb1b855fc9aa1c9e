// Test support: a private Xvfb per test, child processes with a deadline,
// screen grabs through XGetImage, and input through XTEST.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace xtest {

// How long a test waits for what a program does over frames, or for a
// server or window manager to answer: long enough for two loaded cores. A
// wait ends as soon as its condition holds, so the bound costs nothing when
// the condition comes early.
inline constexpr int PATIENCE_MS = 20000;

// Polls `done` every few milliseconds until it holds or `timeoutMs` passes.
bool waitFor(const std::function<bool()> &done, int timeoutMs);

struct Child {
    pid_t pid = -1;
    int errFd = -1;       // the child's stderr, read as it comes
    std::string errText;  // what it wrote so far
    int status = 0;       // wait status once exited
    bool exited = false;
};

// Starts argv[0] with these extra environment entries ("NAME=value" sets,
// "NAME" alone removes), in a process group of its own. Whatever way this
// process ends (a return from main, exit() from Xlib's I/O error handler, a
// fatal signal), its children's process groups are killed first, and a
// child is killed by the kernel when this process dies of SIGKILL. This
// process also adopts its children's orphans (it is their subreaper), so a
// helper whose parent has gone is still found and ended. With
// `signalWhenReady` the child starts with SIGUSR1 ignored, which an X server
// takes as the request to send SIGUSR1 to its parent once it is ready.
Child spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
            bool signalWhenReady = false);
// Waits for the child's end; false if it is still running after timeoutMs.
bool waitExit(Child &child, int timeoutMs);
// Ends the child's process group (SIGKILL) and reaps the child.
void stop(Child &child);

struct Server {
    Child process;
    std::string name;          // ":N"
    Display *display = nullptr; // the test's own connection
    int width = 0, height = 0;
    std::string wmHome; // the window manager's HOME, removed with the server
    std::vector<Child> helpers; // what the window manager needs (a session bus), ended with the server
};

// Starts an X server (argv: the program and its options, no display) on a
// display of its own, waits until it is ready, connects to it and fills in
// `server` (its size excepted). Display numbers are tried one after
// another, each given to the server explicitly, so that the server's own
// checks refuse one in use: the lock file of a live server, or a socket
// someone listens on. (Started with -displayfd, a server neither reads nor
// writes lock files and takes the first number whose sockets it can bind,
// even where weston's Xwayland holds the lock and the socket file; weston's
// X clients then reach that server.)
bool startXServer(Server &server, const std::vector<std::string> &argv, int readyMs, std::string &error);

// An Xvfb on a free display, 24-bit, with the root painted `desktop`.
// False (and a message in `error`) when it does not come up.
bool startServer(Server &server, int width, int height, const std::vector<std::string> &extraArgs,
                 uint32_t desktop, std::string &error);
void stopServer(Server &server);

// Starts openbox on the server and waits until it manages windows.
bool startOpenbox(Server &server, Child &wm, std::string &error);

// The window managers the desktop tests run under, by Debian's names for
// their programs: "openbox", "xfwm4", "fluxbox", "icewm", "i3". Each gets a
// private HOME with a configuration that makes it do nothing but manage
// windows: it paints no desktop, runs no wallpaper helper or start-up
// program and starts no panel or bar beyond the one it always has; xfwm4
// also a session bus for its settings. Waits until it manages windows.
bool startWindowManager(Server &server, const std::string &name, Child &wm, std::string &error);

// Sets the server's resource database (the root's RESOURCE_MANAGER), as
// xrdb does; clients read it when they connect.
void setResources(Display *display, const std::string &resources);

// A window property of 32-bit items (atoms, windows, cardinals); empty when
// the window has none.
std::vector<unsigned long> property32(Display *display, ::Window window, const char *name);
// An atom's name, for messages.
std::string atomName(Display *display, unsigned long atom);
// The window manager's frame around a client: the ancestor that is a child
// of the root (the client itself without a window manager).
::Window frameOf(Display *display, ::Window window);

// A stranger is a window on the screen that no process of this test made:
// a viewable child of the root, or a client inside a window manager's frame,
// whose X connection belongs to a process other than this one, those it
// started with spawn() and theirs. A window manager's message box, a crash dialog or
// another program's window paints pixels that no test expects. This throws
// std::runtime_error naming each stranger (its name, class and process), if
// there is one: a test that reads the screen fails with what is in the way
// instead of with wrong pixels. grab() calls it before it reads anything.
void expectNoStrangers(Display *display);

struct Box {
    int left, top, right, bottom; // right and bottom exclusive
    bool operator==(const Box &) const = default;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The root window's pixels, 0xRRGGBB; `at` takes root coordinates. Every
// grab first checks that no stranger's window is on the screen.
struct Shot {
    int left = 0, top = 0; // where the grabbed area starts
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y - top) * width + (x - left)]; }
};
Shot grab(Display *display);
// Only this part of the root, which must lie on the screen.
Shot grab(Display *display, const Box &area);
std::string describe(const Box &box);
// Bounding box of the pixels that differ from `desktop`; all zero if none.
Box changedBox(const Shot &shot, uint32_t desktop);

// Input as a user's hardware would send it.
void movePointer(Display *display, int x, int y);
void button(Display *display, unsigned button, bool down);
void key(Display *display, const char *keysymName, bool down);
// What a window manager sends for its close box: WM_DELETE_WINDOW.
void sendDeleteWindow(Display *display, ::Window window);
// Asks the window manager to close a client window (_NET_CLOSE_WINDOW), as a
// taskbar or pager does for the user; the window manager then sends its
// WM_DELETE_WINDOW.
void askWindowManagerToClose(Display *display, ::Window window);
// Asks the window manager to put a client's frame with its top-left corner
// at (x, y) (_NET_MOVERESIZE_WINDOW), as a pager does for the user.
void askWindowManagerToMove(Display *display, ::Window window, int x, int y);
// Left-drags from (x, y) by (dx, dy) in several steps, then waits until no
// one holds the pointer any more (the drag's or the window manager's grab).
void drag(Display *display, int x, int y, int dx, int dy);

// A press and release of `which` at (x, y).
void click(Display *display, int x, int y, unsigned which = 1);

// The top-level window (or the client window under a window manager) whose
// WM_NAME is `title`; 0 when there is none yet.
::Window findWindowByName(Display *display, const char *title);
// Every window below the root with this WM_NAME.
std::vector<::Window> findWindowsByName(Display *display, const char *title);
// A window's children, bottom of the stack first.
std::vector<::Window> childrenOf(Display *display, ::Window window);
// Where a window lies on the root (its inside, without the X border).
Box rootBox(Display *display, ::Window window);
bool viewable(Display *display, ::Window window);

} // namespace xtest
