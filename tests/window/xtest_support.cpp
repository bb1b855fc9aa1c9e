#include "xtest_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// The children still running, for the ending of this process: a slot
// holds a child's PID (its process group's too) or 0. Written between
// forks, read by the exit and signal handlers, so a plain array.
constexpr int MAX_LIVE = 256;
volatile pid_t livePids[MAX_LIVE];

// Every PID spawn() started, running or not: the processes whose windows a
// test expects.
std::set<pid_t> &startedPids() {
    static std::set<pid_t> pids;
    return pids;
}

void noteLive(pid_t pid) {
    for (volatile pid_t &slot : livePids)
        if (slot == 0) {
            slot = pid;
            return;
        }
}

void noteGone(pid_t pid) {
    for (volatile pid_t &slot : livePids)
        if (slot == pid) slot = 0;
}

// Kills every process whose parent is this one and that spawn() did not
// start: orphans adopted as their subreaper. Only system calls on a buffer
// of the stack, so a signal handler may call it.
void killAdopted(bool reapThem) {
    const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    const pid_t self = getpid();
    alignas(8) char entries[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            struct Entry {
                uint64_t inode;
                int64_t offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const Entry *e = reinterpret_cast<const Entry *>(entries + at);
            at += e->length;
            pid_t pid = 0;
            const char *c = e->name;
            for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
            if (*c || pid <= 0) continue;
            // /proc/PID/stat: "PID (comm) state PPID ...", comm may hold spaces.
            char path[32] = "/proc/";
            char digits[12];
            int d = 0;
            for (pid_t v = pid; v; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
            int p = 6;
            while (d) path[p++] = digits[--d];
            for (const char *tail = "/stat"; *tail;) path[p++] = *tail++;
            path[p] = 0;
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char stat[512];
            const ssize_t got = read(fd, stat, sizeof stat - 1);
            close(fd);
            if (got <= 0) continue;
            stat[got] = 0;
            const char *close = nullptr;
            for (const char *q = stat; *q; ++q)
                if (*q == ')') close = q;
            if (!close || !close[1] || !close[2] || !close[3]) continue;
            pid_t parent = 0;
            for (const char *q = close + 4; *q >= '0' && *q <= '9'; ++q) parent = parent * 10 + (*q - '0');
            if (parent != self) continue;
            bool ours = false;
            for (const volatile pid_t &slot : livePids) ours = ours || slot == pid;
            if (ours) continue;
            kill(pid, SIGKILL);
            if (reapThem) waitpid(pid, nullptr, 0);
        }
    }
    close(dir);
}

// The process that started the children: a fork of it (a death test's
// child) leaves them alone when it ends.
pid_t parentOfAll = -1;

void killEverything() {
    if (getpid() != parentOfAll) return;
    for (volatile pid_t &slot : livePids) {
        const pid_t pid = slot;
        if (pid <= 0) continue;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    killAdopted(false);
}

struct sigaction previousActions[NSIG];

void onFatalSignal(int signal, siginfo_t *info, void *context) {
    killEverything();
    const struct sigaction &old = previousActions[signal];
    if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
        old.sa_sigaction(signal, info, context);
    } else if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
        old.sa_handler(signal);
    } else {
        sigaction(signal, &old, nullptr);
        raise(signal);
    }
}

// Once, before the first child: the handlers that end the children with
// this process, and the subreaper flag that makes their orphans ours.
void prepareForChildren() {
    static bool done = false;
    if (done) return;
    done = true;
    parentOfAll = getpid();
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::atexit(killEverything);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction action{};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &previousActions[signal]);
    }
}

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
        noteGone(child.pid);
    }
    return child.exited;
}

} // namespace

Child spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, bool signalWhenReady) {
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

    prepareForChildren();
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return {};
    Child child;
    const pid_t parent = getpid();
    child.pid = fork();
    if (child.pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127); // the parent died before the line above
        signal(SIGUSR1, signalWhenReady ? SIG_IGN : SIG_DFL);
        dup2(errPipe[1], 2);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(errPipe[1]);
    if (child.pid < 0) {
        close(errPipe[0]);
        return {};
    }
    setpgid(child.pid, child.pid); // also here: a kill of the group may come before the child runs
    noteLive(child.pid);
    startedPids().insert(child.pid);
    child.errFd = errPipe[0];
    fcntl(child.errFd, F_SETFL, O_NONBLOCK);
    return child;
}

bool waitExit(Child &child, int timeoutMs) {
    const bool ended = waitFor([&] { drainErr(child); return reap(child); }, timeoutMs);
    if (ended) {
        // Whatever is still in the pipe arrives before its end. A process
        // the child left running may hold the pipe open: then the text so
        // far, after a few seconds, rather than a test that never ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (child.errFd >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready = {child.errFd, POLLIN, 0};
            const int n = poll(&ready, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            drainErr(child);
        }
    }
    return ended;
}

void stop(Child &child) {
    if (child.pid < 0) return;
    // The group too: what the child started and left running goes with it.
    kill(-child.pid, SIGKILL);
    if (!reap(child)) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &child.status, 0);
        child.exited = true;
        noteGone(child.pid);
    }
    if (child.errFd >= 0) close(child.errFd);
    child.errFd = -1;
}

namespace {

// Ends every orphan this process adopted (see spawn) and reaps it.
void stopOrphans() {
    if (getpid() == parentOfAll) killAdopted(true);
}

// SIGUSR1s received: an X server that finds SIGUSR1 ignored when it starts
// sends one to its parent once it accepts connections.
volatile sig_atomic_t readySignals = 0;

void onReadySignal(int) { readySignals = readySignals + 1; }

} // namespace

bool startXServer(Server &server, const std::vector<std::string> &argv, int readyMs, std::string &error) {
    static const bool handlerSet = [] {
        struct sigaction action{};
        action.sa_handler = onReadySignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return sigaction(SIGUSR1, &action, nullptr) == 0;
    }();
    if (!handlerSet) return error = "cannot catch SIGUSR1", false;
    // Parallel tests start their tries at different numbers.
    const int first = 20 + static_cast<int>(getpid() % 2000);
    std::string why;
    for (int n = first; n < first + 40; ++n) {
        std::vector<std::string> args = argv;
        args.insert(args.begin() + 1, ":" + std::to_string(n));
        const sig_atomic_t before = readySignals;
        server.process = spawn(args, {}, true);
        const bool ready = waitFor([&] { return readySignals != before || waitExit(server.process, 0); }, readyMs);
        if (ready && !server.process.exited) {
            server.name = ":" + std::to_string(n);
            server.display = XOpenDisplay(server.name.c_str());
            if (!server.display) return error = "cannot connect to " + server.name, false;
            return true;
        }
        // Taken: the server says so and ends at once. Anything else is the
        // server's own failure.
        stop(server.process);
        why = server.process.errText;
        if (!ready || (why.find("already active") == std::string::npos &&
                       why.find("already running") == std::string::npos &&
                       why.find("listening sockets") == std::string::npos))
            return error = argv.front() + " did not start on :" + std::to_string(n) + ": " + why, false;
    }
    return error = argv.front() + " found no free display: " + why, false;
}

bool startServer(Server &server, int width, int height, const std::vector<std::string> &extraArgs,
                 uint32_t desktop, std::string &error) {
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                                     "-noreset"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    if (!startXServer(server, argv, PATIENCE_MS, error)) return false;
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
    // What the window manager left behind, its helpers' orphans, ends with the server.
    stopOrphans();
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
        PATIENCE_MS);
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
        PATIENCE_MS);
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
        // The system's configuration only: its A-F4 closes the focused
        // window. Openbox alone runs no autostart (openbox-session does).
        argv = {"/usr/bin/openbox", "--sm-disable"};
    } else if (name == "xfwm4") {
        // Its settings come from xfconfd, which the session bus starts.
        server.helpers.push_back(spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nosyslog",
                                        "--address=unix:path=" + h + "/bus"},
                                       env));
        if (!waitFor([&] { return std::filesystem::exists(h + "/bus"); }, PATIENCE_MS))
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
        // icewm alone starts neither its background helper nor a start-up
        // script (icewm-session does); its taskbar is its own.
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

namespace {

// The PID of the process whose connection made `window`, -1 when the server
// cannot say.
pid_t ownerOf(Display *display, ::Window window) {
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *ids = nullptr;
    pid_t pid = -1;
    if (XResQueryClientIds(display, 1, &spec, &count, &ids) == Success) {
        for (long i = 0; i < count && pid < 0; ++i)
            if (ids[i].spec.mask == XRES_CLIENT_ID_PID_MASK) pid = XResGetClientPid(&ids[i]);
        XResClientIdsDestroy(count, ids);
    }
    return pid;
}

bool hasProperty(Display *display, ::Window window, Atom property) {
    int count = 0;
    Atom *atoms = XListProperties(display, window, &count);
    const bool found = atoms && std::find(atoms, atoms + count, property) != atoms + count;
    if (atoms) XFree(atoms);
    return found;
}

// The clients in a window manager's frame: its descendants with WM_STATE.
void clientsIn(Display *display, ::Window window, Atom wmState, int depth, std::vector<::Window> &clients) {
    for (::Window child : childrenOf(display, window)) {
        if (hasProperty(display, child, wmState)) clients.push_back(child);
        else if (depth > 0) clientsIn(display, child, wmState, depth - 1, clients);
    }
}

struct Stranger {
    ::Window window;
    std::string name, className; // WM_NAME, WM_CLASS's class
    pid_t pid;                   // -1 when the server does not know
    std::string command;         // the process's command line, if it still runs
};

std::string commandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(text.begin(), text.end(), '\0', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The parent of a running process, 0 when it is not known.
pid_t parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// This process, one it started, or one of theirs (a program that starts
// helpers of its own, as the screensaver does).
bool ours(pid_t pid, pid_t self) {
    for (int depth = 0; pid > 1 && depth < 16; ++depth, pid = parentOf(pid))
        if (pid == self || startedPids().count(pid)) return true;
    return false;
}

std::vector<Stranger> strangers(Display *display) {
    int event, error;
    // Without X-Resource the owners cannot be told apart: nothing to report.
    if (!XResQueryExtension(display, &event, &error)) return {};
    const WindowsMayVanish vanishing(display);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const pid_t self = getpid();
    std::vector<Stranger> found;
    for (::Window top : childrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, top, &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
        std::vector<::Window> windows = {top};
        clientsIn(display, top, wmState, 2, windows);
        for (::Window w : windows) {
            const pid_t pid = ownerOf(display, w);
            if (ours(pid, self)) continue;
            Stranger stranger{w, "", "", pid, pid > 0 ? commandLine(pid) : ""};
            char *name = nullptr;
            if (XFetchName(display, w, &name) && name) {
                stranger.name = name;
                XFree(name);
            }
            XClassHint hint{};
            if (XGetClassHint(display, w, &hint)) {
                if (hint.res_class) stranger.className = hint.res_class;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            found.push_back(stranger);
        }
    }
    return found;
}

} // namespace

void expectNoStrangers(Display *display) {
    const std::vector<Stranger> found = strangers(display);
    if (found.empty()) return;
    std::string text = "a window that this test did not start is on the screen:";
    for (const Stranger &s : found) {
        char id[24];
        std::snprintf(id, sizeof id, "0x%lx", s.window);
        text += std::string(" \"") + s.name + "\" (class \"" + s.className + "\", window " + id + ", process " +
                (s.pid > 0 ? std::to_string(s.pid) : std::string("unknown")) +
                (s.command.empty() ? "" : ": " + s.command) + ")";
    }
    throw std::runtime_error(text);
}

Shot grab(Display *display) {
    XWindowAttributes a;
    XGetWindowAttributes(display, DefaultRootWindow(display), &a);
    return grab(display, {0, 0, a.width, a.height});
}

Shot grab(Display *display, const Box &area) {
    expectNoStrangers(display);
    XImage *image = XGetImage(display, DefaultRootWindow(display), area.left, area.top,
                              static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), AllPlanes,
                              ZPixmap);
    Shot shot;
    shot.left = area.left;
    shot.top = area.top;
    shot.width = area.width();
    shot.height = area.height();
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    const uint32_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char *>(&probe) == 1;
    if (image->bits_per_pixel == 32 && image->depth == 24 && (image->byte_order == LSBFirst) == littleEndian) {
        // Words in this machine's order: read them as they lie, which keeps
        // a grab of a large screen short next to a program's frames.
        for (int y = 0; y < shot.height; ++y) {
            const char *row = image->data + static_cast<size_t>(y) * image->bytes_per_line;
            uint32_t *out = &shot.pixels[static_cast<size_t>(y) * shot.width];
            std::memcpy(out, row, static_cast<size_t>(shot.width) * 4);
            for (int x = 0; x < shot.width; ++x) out[x] &= 0xFFFFFF;
        }
    } else {
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels[static_cast<size_t>(y) * shot.width + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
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
    // Whoever moved the window (the program's drag, a window manager's
    // move) holds the pointer until it has read the release; a click sent
    // before then goes to that grab instead of where it points. The pointer
    // is free again when a grab of our own succeeds.
    waitFor(
        [&] {
            const bool free = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync,
                                           GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
            if (free) XUngrabPointer(display, CurrentTime);
            XSync(display, False);
            return free;
        },
        PATIENCE_MS);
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

namespace {

// A 32-bit client message about `window`, sent to `to` (the window itself,
// or the root for the window manager), and waited for.
void sendClientMessage(Display *display, ::Window window, ::Window to, const char *type, long mask,
                       std::initializer_list<long> data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, type, False);
    e.xclient.format = 32;
    int i = 0;
    for (long item : data) e.xclient.data.l[i++] = item;
    XSendEvent(display, to, False, mask, &e);
    XSync(display, False);
}

constexpr long TO_WINDOW_MANAGER = SubstructureRedirectMask | SubstructureNotifyMask;

} // namespace

void sendDeleteWindow(Display *display, ::Window window) {
    sendClientMessage(display, window, window, "WM_PROTOCOLS", NoEventMask,
                      {static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime});
}

void askWindowManagerToMove(Display *display, ::Window window, int x, int y) {
    // North-west gravity (the frame's corner), x and y given, from a pager.
    sendClientMessage(display, window, DefaultRootWindow(display), "_NET_MOVERESIZE_WINDOW", TO_WINDOW_MANAGER,
                      {NorthWestGravity | 1 << 8 | 1 << 9 | 2 << 12, x, y});
}

void askWindowManagerToClose(Display *display, ::Window window) {
    // From a pager or taskbar, acting for the user.
    sendClientMessage(display, window, DefaultRootWindow(display), "_NET_CLOSE_WINDOW", TO_WINDOW_MANAGER, {0, 2});
}

} // namespace xtest
