#include "xtest_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 50) > 0) {
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop(server.process);
        return error = "Xvfb did not start: " + server.process.errText, false;
    }
    server.name = ":" + number.substr(0, number.find('\n'));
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

bool startOpenbox(Server &server, Child &wm, std::string &error) {
    // The system's configuration only: its A-F4 closes the focused window.
    char home[] = "/tmp/openbox-home-XXXXXX";
    if (!mkdtemp(home)) return error = "mkdtemp failed", false;
    server.wmHome = home;
    wm = spawn({"/usr/bin/openbox", "--sm-disable"},
               {"DISPLAY=" + server.name, std::string("HOME=") + home, std::string("XDG_CONFIG_HOME=") + home});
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
    if (!ready) return error = "openbox did not start", false;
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
    if (!managing) return error = "openbox does not manage windows", false;
    return true;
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
    std::vector<::Window> found;
    std::function<void(::Window)> search = [&](::Window w) {
        char *name = nullptr;
        if (XFetchName(display, w, &name) && name) {
            if (std::strcmp(name, title) == 0) found.push_back(w);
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

} // namespace xtest
