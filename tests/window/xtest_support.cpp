#include "xtest_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace xtest {

bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// Programs destroy windows while a test walks the tree: a window gone
// between listing and asking is skipped, not an error that ends the test.
class WindowsMayVanish {
public:
    explicit WindowsMayVanish(Display *display) : display(display), old(XSetErrorHandler(ignore)) {}
    ~WindowsMayVanish() {
        XSync(display, False);
        XSetErrorHandler(old);
    }

private:
    static int ignore(Display *, XErrorEvent *) { return 0; }
    Display *display;
    XErrorHandler old;
};

void drainErr(Child &child) {
    if (child.errFd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(child.errFd, buffer, sizeof buffer);
        if (n > 0) {
            child.errText.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            close(child.errFd);
            child.errFd = -1;
        }
        return;
    }
}

bool reap(Child &child) {
    if (child.exited || child.pid < 0) return true;
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
        child.status = status;
        child.exited = true;
    }
    return child.exited;
}

} // namespace

Child spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) environment.emplace_back(*e);
    for (const std::string &entry : env) {
        const std::string name = entry.substr(0, entry.find('='));
        std::erase_if(environment, [&](const std::string &e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (entry.find('=') != std::string::npos) environment.push_back(entry);
    }
    std::vector<char *> args, envp;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return {};
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(errPipe[1], 2);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(errPipe[1]);
    child.errFd = errPipe[0];
    fcntl(child.errFd, F_SETFL, O_NONBLOCK);
    return child;
}

bool waitExit(Child &child, int timeoutMs) {
    const bool ended = waitFor([&] { drainErr(child); return reap(child); }, timeoutMs);
    if (ended) {
        // Whatever is still in the pipe arrives before its end.
        fcntl(child.errFd, F_SETFL, 0);
        while (child.errFd >= 0) drainErr(child);
    }
    return ended;
}

void stop(Child &child) {
    if (child.pid < 0) return;
    if (!reap(child)) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &child.status, 0);
        child.exited = true;
    }
    if (child.errFd >= 0) close(child.errFd);
    child.errFd = -1;
}

std::string readDisplayNumber(int fd, int timeoutMs) {
    std::string number;
    pollfd p = {fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 50) > 0) {
            char c[16];
            const ssize_t n = read(fd, c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
    }
    const size_t end = number.find('\n');
    return end == std::string::npos ? std::string() : number.substr(0, end);
}

bool startServer(Server &server, int width, int height, const std::vector<std::string> &extraArgs,
                 uint32_t desktop, std::string &error) {
    int fds[2];
    if (pipe(fds) != 0) return error = "pipe failed", false;
    // -displayfd: the server picks a free display and writes its number when ready.
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                                     "-noreset"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    server.process = spawn(argv);
    close(fds[1]);
    const std::string number = readDisplayNumber(fds[0], 10000);
    close(fds[0]);
    if (number.empty()) {
        stop(server.process);
        return error = "Xvfb did not start: " + server.process.errText, false;
    }
    server.name = ":" + number;
    server.display = XOpenDisplay(server.name.c_str());
    if (!server.display) return error = "cannot connect to " + server.name, false;
    server.width = width;
    server.height = height;
    const ::Window root = DefaultRootWindow(server.display);
    XSetWindowBackground(server.display, root, desktop);
    XClearWindow(server.display, root);
    XSync(server.display, False);
    return true;
}

void stopServer(Server &server) {
    for (Child &helper : server.helpers) stop(helper);
    server.helpers.clear();
    if (server.display) XCloseDisplay(server.display);
    server.display = nullptr;
    if (server.process.pid > 0 && !server.process.exited) kill(server.process.pid, SIGTERM);
    if (!waitExit(server.process, 5000)) stop(server.process);
    stop(server.process);
    if (!server.wmHome.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(server.wmHome, ignored);
        server.wmHome.clear();
    }
}

namespace {

void writeFile(const std::string &path, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// Waits until the window manager says it runs and manages a new window.
bool waitUntilManaging(Server &server, const std::string &name, std::string &error) {
    Display *d = server.display;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const bool ready = waitFor(
        [&] {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char *data = nullptr;
            const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                                  &format, &count, &after, &data) == Success &&
                               count == 1;
            if (data) XFree(data);
            return found;
        },
        10000);
    if (!ready) return error = name + " did not start", false;
    // It claims the screen before it handles requests, and a request that
    // comes during its start may wait for the next one: ready means that a
    // window whose map is asked for again and again gets managed.
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    const ::Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    XSync(d, False);
    const bool managing = waitFor(
        [&] {
            XMapWindow(d, probe);
            XSync(d, False);
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char *data = nullptr;
            const bool managed = XGetWindowProperty(d, probe, wmState, 0, 2, False, wmState, &type, &format, &count,
                                                    &after, &data) == Success &&
                                 count > 0;
            if (data) XFree(data);
            return managed;
        },
        10000);
    XDestroyWindow(d, probe);
    XSync(d, False);
    if (!managing) return error = name + " does not manage windows", false;
    return true;
}

} // namespace

bool startOpenbox(Server &server, Child &wm, std::string &error) {
    return startWindowManager(server, "openbox", wm, error);
}

bool startWindowManager(Server &server, const std::string &name, Child &wm, std::string &error) {
    char home[] = "/tmp/wm-home-XXXXXX";
    if (!mkdtemp(home)) return error = "mkdtemp failed", false;
    server.wmHome = home;
    const std::string h = home;
    std::vector<std::string> env = {"DISPLAY=" + server.name, "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config",
                                    "XDG_CACHE_HOME=" + h + "/.cache", "XDG_RUNTIME_DIR=" + h,
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=" + h + "/bus"};
    std::vector<std::string> argv;
    if (name == "openbox") {
        // The system's configuration only: its A-F4 closes the focused window.
        argv = {"/usr/bin/openbox", "--sm-disable"};
    } else if (name == "xfwm4") {
        // Its settings come from xfconfd, which the session bus starts.
        server.helpers.push_back(spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nosyslog",
                                        "--address=unix:path=" + h + "/bus"},
                                       env));
        if (!waitFor([&] { return std::filesystem::exists(h + "/bus"); }, 10000))
            return error = "no session bus for xfwm4: " + server.helpers.back().errText, false;
        argv = {"/usr/bin/xfwm4", "--compositor=off", "--sm-client-disable"};
    } else if (name == "fluxbox") {
        // A style whose background is "unset" (with "none", or none at all,
        // fluxbox runs its wallpaper helper, which opens a message box
        // where it finds no wallpaper setter) and no start-up command: the
        // desktop stays the server's. The configuration's version is the
        // current one, or fluxbox runs its updater on it first.
        writeFile(h + "/.fluxbox/style", "background: unset\n");
        writeFile(h + "/.fluxbox/init", "session.styleFile: " + h + "/.fluxbox/style\n"
                                            "session.configVersion: 13\n"
                                            "session.screen0.rootCommand:\n"
                                            "session.screen0.toolbar.visible: true\n");
        writeFile(h + "/.fluxbox/startup", "");
        argv = {"/usr/bin/fluxbox", "-rc", h + "/.fluxbox/init", "-no-slit"};
    } else if (name == "icewm") {
        writeFile(h + "/.icewm/preferences", "DesktopBackgroundColor=\"\"\nShowTaskBar=1\nTaskBarShowClock=0\n");
        argv = {"/usr/bin/icewm"};
    } else if (name == "i3") {
        // No bar, no wizard, no autostarted helpers. Without its first line
        // i3 takes the file for an old one and converts it, bar included.
        writeFile(h + "/i3.config", "# i3 config file (v4)\nfont pango:DejaVu Sans 8\n");
        argv = {"/usr/bin/i3", "-c", h + "/i3.config"};
    } else {
        return error = "no window manager called " + name, false;
    }
    wm = spawn(argv, env);
    return waitUntilManaging(server, name, error);
}

void setResources(Display *display, const std::string &resources) {
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), XA_STRING,
                    8, PropModeReplace, reinterpret_cast<const unsigned char *>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display, False);
}

std::vector<unsigned long> property32(Display *display, ::Window window, const char *name) {
    Atom type;
    int format = 0;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        format == 32 && data)
        items.assign(reinterpret_cast<unsigned long *>(data), reinterpret_cast<unsigned long *>(data) + count);
    if (data) XFree(data);
    return items;
}

std::string atomName(Display *display, unsigned long atom) {
    char *name = XGetAtomName(display, atom);
    std::string text = name ? name : "?";
    if (name) XFree(name);
    return text;
}

::Window frameOf(Display *display, ::Window window) {
    for (;;) {
        ::Window rootReturn, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (!parent || parent == rootReturn) return window;
        window = parent;
    }
}

Shot grab(Display *display) {
    XWindowAttributes a;
    XGetWindowAttributes(display, DefaultRootWindow(display), &a);
    return grab(display, {0, 0, a.width, a.height});
}

Shot grab(Display *display, const Box &area) {
    XImage *image = XGetImage(display, DefaultRootWindow(display), area.left, area.top,
                              static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), AllPlanes,
                              ZPixmap);
    Shot shot;
    shot.left = area.left;
    shot.top = area.top;
    shot.width = area.width();
    shot.height = area.height();
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels[static_cast<size_t>(y) * shot.width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

std::string describe(const Box &b) {
    return "left " + std::to_string(b.left) + ", top " + std::to_string(b.top) + ", right " + std::to_string(b.right) +
           ", bottom " + std::to_string(b.bottom);
}

Box changedBox(const Shot &shot, uint32_t desktop) {
    Box box = {shot.left + shot.width, shot.top + shot.height, 0, 0};
    for (int y = shot.top; y < shot.top + shot.height; ++y)
        for (int x = shot.left; x < shot.left + shot.width; ++x)
            if (shot.at(x, y) != desktop)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box.left < box.right ? box : Box{0, 0, 0, 0};
}

void movePointer(Display *display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void button(Display *display, unsigned which, bool down) {
    XTestFakeButtonEvent(display, which, down, CurrentTime);
    XSync(display, False);
}

void key(Display *display, const char *keysymName, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(keysymName)), down, CurrentTime);
    XSync(display, False);
}

void drag(Display *display, int x, int y, int dx, int dy) {
    movePointer(display, x, y);
    button(display, 1, true);
    constexpr int STEPS = 8;
    for (int i = 1; i <= STEPS; ++i) movePointer(display, x + dx * i / STEPS, y + dy * i / STEPS);
    button(display, 1, false);
}

void click(Display *display, int x, int y, unsigned which) {
    movePointer(display, x, y);
    button(display, which, true);
    button(display, which, false);
}

std::vector<::Window> findWindowsByName(Display *display, const char *title) {
    const WindowsMayVanish vanishing(display);
    std::vector<::Window> found;
    std::function<void(::Window)> search = [&](::Window w) {
        char *name = nullptr;
        if (XFetchName(display, w, &name) && name) {
            // A window the window manager reparents during the walk can be
            // met twice, under the root and again under its new frame.
            if (std::strcmp(name, title) == 0 && std::find(found.begin(), found.end(), w) == found.end())
                found.push_back(w);
            XFree(name);
        }
        for (::Window child : childrenOf(display, w)) search(child);
    };
    search(DefaultRootWindow(display));
    return found;
}

std::vector<::Window> childrenOf(Display *display, ::Window window) {
    ::Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<::Window> list;
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count)) {
        list.assign(children, children + count);
        if (children) XFree(children);
    }
    return list;
}

Box rootBox(Display *display, ::Window window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a)) return {0, 0, 0, 0};
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, x + a.width, y + a.height};
}

bool viewable(Display *display, ::Window window) {
    XWindowAttributes a{};
    return window && XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
}

::Window findWindowByName(Display *display, const char *title) {
    const WindowsMayVanish vanishing(display);
    std::function<::Window(::Window)> search = [&](::Window w) -> ::Window {
        char *name = nullptr;
        if (XFetchName(display, w, &name) && name) {
            const bool same = std::strcmp(name, title) == 0;
            XFree(name);
            if (same) return w;
        }
        ::Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display, w, &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) found = search(children[i]);
            if (children) XFree(children);
        }
        return found;
    };
    return search(DefaultRootWindow(display));
}

void sendDeleteWindow(Display *display, ::Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
}

void askWindowManagerToClose(Display *display, ::Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[1] = 2; // from a pager or taskbar, acting for the user
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(display, False);
}

} // namespace xtest
