/*
 * Drives the program under test through an X server as a user would, and judges it from outside by
 * its windows, the pixels on the screen, its stderr and its exit status. A test starts the server,
 * then the program, then opens the dialog, clicks its controls and closes it before looking at the
 * picture. The steps share the fixture's server, program, dialog and controls, so each relies on
 * what an earlier one stored. Waits are bounded, and a step that fails returns its reason as an
 * assertion result.
 */
#include "program_support.h"

#include <sys/wait.h>

#include <X11/Xlib.h>

#include <algorithm>

namespace programs {
namespace {

// Xlib's default handler ends the process on a protocol error, so a window that vanishes between
// being found and being queried would take the test down with it.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

} // namespace

// The clients are stopped before the server they are connected to. A test may call this itself
// between servers, and it then runs again at the end on emptied members.
void ProgramTest::TearDown() {
    xtest::stop(program);
    xtest::stop(wm);
    xtest::stopServer(server);
}

::testing::AssertionResult ProgramTest::startServer(int width, int height, const std::vector<std::string> &extra) {
    // The program's windows come and go while this connection looks at them.
    XSetErrorHandler(ignoreErrors);
    std::string error;
    if (!xtest::startServer(server, width, height, extra, DESKTOP, error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::startOpenbox() {
    std::string error;
    if (!xtest::startOpenbox(server, wm, error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

void ProgramTest::spawnProgram(const std::vector<std::string> &args, const std::vector<std::string> &env) {
    // The caller's arguments and variables are appended, so the program path stays first. The
    // probe build is needed because endsWith255 reads the report it prints.
    std::vector<std::string> argv = {PARTICLES_PROBE}, environment = {"DISPLAY=" + server.name};
    argv.insert(argv.end(), args.begin(), args.end());
    environment.insert(environment.end(), env.begin(), env.end());
    program = xtest::spawn(argv, environment);
}

::testing::AssertionResult ProgramTest::startProgram(const std::vector<std::string> &args,
                                                    const std::vector<std::string> &env) {
    spawnProgram(args, env);
    if (!xtest::waitFor([&] { return mainWindow() && xtest::viewable(d(), mainWindow()); }, TIMEOUT_MS))
        return ::testing::AssertionFailure() << "the program shows no window; stderr: " << program.errText;
    return ::testing::AssertionSuccess();
}

// A zero timeout makes this a poll that does not wait for the program to end.
bool ProgramTest::running() { return !xtest::waitExit(program, 0); }

std::vector<::Window> ProgramTest::dialogsShown() {
    std::vector<::Window> shown;
    for (::Window w : xtest::findWindowsByName(d(), "Options"))
        if (xtest::viewable(d(), w)) shown.push_back(w);
    return shown;
}

::testing::AssertionResult ProgramTest::openDialog(int x, int y) {
    // The size recorded in server must be the screen's present one: on a 1024-wide screen x = 1024
    // becomes 1023, the last column.
    x = std::clamp(x, 0, server.width - 1);
    y = std::clamp(y, 0, server.height - 1);
    std::vector<::Window> shown;
    // A right click is repeated only while no dialog shows, and each attempt gets a third of the
    // timeout, so the total wait stays about the same.
    for (int attempt = 0; attempt < 3 && shown.empty(); ++attempt) {
        click(x, y, 3);
        xtest::waitFor([&] { return !(shown = dialogsShown()).empty(); }, TIMEOUT_MS / 3);
    }
    if (shown.empty()) return ::testing::AssertionFailure() << "no Options window; stderr: " << program.errText;
    dialog = shown.front();
    std::string error;
    // Only the control windows are kept for later clicks. Their positions are looked up at each
    // click, so the dialog may move in between.
    controls = dialogtest::screenControls(d(), dialog, error);
    if (controls.empty()) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::clickControl(int id) {
    const dialogtest::ScreenControl *c = dialogtest::controlWithId(controls, id);
    if (!c) return ::testing::AssertionFailure() << "no control " << id;
    const xtest::Box b = xtest::rootBox(d(), c->window);
    const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    // The pointer cannot leave the screen, so a real click works only if the control's centre is
    // on it. On a 16x16 screen a control centred at (140, 50) gets the events below instead.
    // Success means that the click was sent, not that the program acted on it.
    if (x >= 0 && y >= 0 && x < server.width && y < server.height) {
        click(x, y);
        return ::testing::AssertionSuccess();
    }
    for (const bool down : {true, false}) {
        XEvent e{};
        e.xbutton.type = down ? ButtonPress : ButtonRelease;
        e.xbutton.display = d();
        e.xbutton.window = c->window;
        e.xbutton.root = DefaultRootWindow(d());
        e.xbutton.x = b.width() / 2;
        e.xbutton.y = b.height() / 2;
        e.xbutton.x_root = x;
        e.xbutton.y_root = y;
        e.xbutton.button = Button1;
        // X reports the buttons as they were just before the event, so the press carries none and
        // the release carries button 1.
        e.xbutton.state = down ? 0 : Button1Mask;
        e.xbutton.same_screen = True;
        XSendEvent(d(), c->window, False, down ? ButtonPressMask : ButtonReleaseMask, &e);
        ++eventsSent;
    }
    // Waits until the server has taken both events; the program may still have to handle them.
    XSync(d(), False);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::closeDialogs() {
    const std::vector<::Window> shown = dialogsShown();
    for (::Window w : shown) xtest::sendDeleteWindow(d(), w);
    if (!xtest::waitFor([&] { return dialogsShown().empty(); }, TIMEOUT_MS)) {
        ::Window focus;
        int revert;
        XGetInputFocus(d(), &focus, &revert);
        ::Window rootReturn, child;
        int rx, ry, wx, wy;
        unsigned mask = 0;
        XQueryPointer(d(), DefaultRootWindow(d()), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        return ::testing::AssertionFailure() << shown.size() << " dialog(s) stay open (window 0x" << std::hex
                                             << shown.front() << ", focus 0x" << focus << ", pointer buttons 0x"
                                             << mask << std::dec << "); the program "
                                             << (running() ? "runs" : "ended") << ": " << program.errText;
    }
    // These windows are no longer shown, so openDialog must run again before the next
    // clickControl.
    dialog = 0;
    controls.clear();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::pictureAt(const xtest::Box &expected) {
    // Only the part on the screen can be seen. A box of {800, 600, 1200, 900} on a 1024x768 screen
    // is expected as {800, 600, 1024, 768}.
    const xtest::Box want = {std::max(expected.left, 0), std::max(expected.top, 0),
                             std::min(expected.right, server.width), std::min(expected.bottom, server.height)};
    // Kept outside the wait so that a failure can tell the last box seen. The whole screen is
    // compared with the desktop colour, so a dialog left open would count as picture too.
    xtest::Box seen{};
    // The picture is mostly black at first; its changed box is the window's.
    if (xtest::waitFor([&] { return (seen = xtest::changedBox(xtest::grab(d()), DESKTOP)) == want; }, TIMEOUT_MS))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the picture covers " << xtest::describe(seen) << ", not "
                                         << xtest::describe(want);
}

::testing::AssertionResult ProgramTest::closesWith255() {
    if (!running()) return ::testing::AssertionFailure() << "the program had ended: " << program.errText;
    const ::Window w = mainWindow();
    if (!w) {
        // A short wait tells a program that is just ending from one that runs on without its
        // window.
        const bool ended = xtest::waitExit(program, 2000);
        return ::testing::AssertionFailure() << "no main window; the program " << (ended ? "ended" : "still runs")
                                             << " (status " << program.status << "): " << program.errText;
    }
    xtest::sendDeleteWindow(d(), w);
    return endsWith255();
}

::testing::AssertionResult ProgramTest::endsWith255() {
    if (!xtest::waitExit(program, TIMEOUT_MS)) return ::testing::AssertionFailure() << "the program still runs";
    // Death by a signal fails here as well, since WIFEXITED is then false.
    if (!WIFEXITED(program.status) || WEXITSTATUS(program.status) != 255)
        return ::testing::AssertionFailure() << "ended with status " << program.status << ": " << program.errText;
    const size_t at = program.errText.find("probe: work blocks allocated ");
    if (at == std::string::npos) return ::testing::AssertionFailure() << "no probe report: " << program.errText;
    // The starting values differ, so a report that cannot be parsed fails the comparison below
    // instead of passing as equal.
    int allocated = -1, released = -2;
    std::sscanf(program.errText.c_str() + at, "probe: work blocks allocated %d, released %d", &allocated, &released);
    if (allocated != released)
        return ::testing::AssertionFailure() << allocated << " blocks allocated, " << released << " released";
    return ::testing::AssertionSuccess();
}

void ProgramTest::click(int x, int y, unsigned which) {
    xtest::click(d(), x, y, which);
    eventsSent += 3;
}

void ProgramTest::drag(int x, int y, int dx, int dy) {
    xtest::drag(d(), x, y, dx, dy);
    eventsSent += 11;
}

void ProgramTest::key(const char *name) {
    xtest::key(d(), name, true);
    xtest::key(d(), name, false);
    eventsSent += 2;
}

void ProgramTest::move(int x, int y) {
    xtest::movePointer(d(), x, y);
    eventsSent += 1;
}

} // namespace programs
