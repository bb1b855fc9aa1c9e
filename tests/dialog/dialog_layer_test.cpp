// CreateDialogParamA and its controls in this process, on a private Xvfb
// (with openbox where it says so): the Options template built hidden and
// initialised before it shows, its size and place in the font's dialog units,
// CheckRadioButton and the button calls, clicks through XTEST turned into
// WM_COMMAND, the close box (ours, or the window manager's), the caption
// drag, and EndDialog.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <thread>

#include "dialog_support.h"
#include "platform/x11/internal.h"
#include "settings.h"
#include "win32rc.h"

namespace {

using dialogtest::Mark;
using xtest::Box;

constexpr uint32_t DESKTOP = 0x3A6EA5;
constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;
constexpr LPARAM INIT_PARAM = 0x5150;

// What the dialog procedure heard.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool visible; // IsWindowVisible(dialog) at that moment
};
std::vector<Heard> heard;
bool endOnClose = true;

INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    heard.push_back({message, wParam, lParam, IsWindowVisible(dialog) != FALSE});
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        if (endOnClose) EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        return TRUE;
    default:
        return FALSE;
    }
}

std::vector<Heard> heardOf(UINT message) {
    std::vector<Heard> found;
    for (const Heard &h : heard)
        if (h.message == message) found.push_back(h);
    return found;
}

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A popup to own the dialogs, on the layer's open connection.
HWND makeOwner(int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "dialog test owner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "owner", WS_POPUP, 0, 0, width, height, NULL, NULL, NULL, NULL);
}

class DialogLayerTest : public ::testing::Test {
protected:
    xtest::Server server;
    xtest::Child wm;
    HWND owner = nullptr;
    HWND dialog = nullptr;
    const rc::DialogTemplate *options = rc::findDialogTemplate("Options");

    void SetUp() override {
        heard.clear();
        endOnClose = true;
        ASSERT_NE(options, nullptr);
        std::string error;
        ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
    }

    void TearDown() override {
        w32x::closeDisplay();
        xtest::stop(wm);
        xtest::stopServer(server);
    }

    void startOpenbox() {
        std::string error;
        ASSERT_TRUE(xtest::startOpenbox(server, wm, error)) << error;
    }

    // The layer's connection and an owner window, then the dialog, shown.
    void openDialog(const char *name = "Options") {
        ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
        owner = makeOwner(200, 100);
        ASSERT_NE(owner, nullptr);
        dialog = CreateDialogParamA(GetModuleHandleA(NULL), name, owner, recordingProc, INIT_PARAM);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        ASSERT_TRUE(pumpUntil([&] { return xtest::viewable(server.display, xDialog()); })) << "the dialog never shows";
        pumpUntil([] { return false; }, 100); // first paints
    }

    // Runs the message loop until `done` holds.
    bool pumpUntil(const std::function<bool()> &done, int timeoutMs = TIMEOUT_MS) {
        return xtest::waitFor(
            [&] {
                MSG msg;
                while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                XSync(w32x::display, False);
                return done();
            },
            timeoutMs);
    }

    ::Window xDialog() const {
        const w32x::WindowRecord *w = w32x::findWindow(dialog);
        return w ? w->xWindow : 0;
    }

    Box boxOf(int id) const {
        const w32x::WindowRecord *w = w32x::findWindow(GetDlgItem(dialog, id));
        return w ? xtest::rootBox(server.display, w->xWindow) : Box{0, 0, 0, 0};
    }

    void clickControl(int id) {
        const Box b = boxOf(id);
        xtest::click(server.display, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }

    Mark markOf(int id) { return dialogtest::radioMark(xtest::grab(server.display), boxOf(id)); }

    // Waits until the command for this wParam has been heard `count` times.
    bool commandHeard(WPARAM wParam, size_t count = 1) {
        return pumpUntil([&] {
            size_t n = 0;
            for (const Heard &h : heardOf(WM_COMMAND)) n += h.wParam == wParam;
            return n >= count;
        });
    }
};

TEST_F(DialogLayerTest, BuildsTheTemplateHiddenAndInitialisesItBeforeItShows) {
    openDialog("oPTIONS"); // template names are found without regard to case
    // WM_INITDIALOG first of what the procedure hears, once, while hidden,
    // with the first tab stop ("small") and the caller's parameter.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().message, static_cast<UINT>(WM_INITDIALOG));
    const auto init = heardOf(WM_INITDIALOG);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_FALSE(init[0].visible);
    EXPECT_EQ(init[0].wParam, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 21)));
    EXPECT_EQ(init[0].lParam, INIT_PARAM);

    // One X child per control, in template order, named by its text, with
    // its ID; the dialog's X window is named by the caption and transient
    // for the owner's.
    std::string error;
    const auto controls = dialogtest::screenControls(server.display, xDialog(), error);
    ASSERT_EQ(controls.size(), 55u) << error;
    for (const rc::DialogControl &c : options->controls) {
        if (c.id < 0) continue;
        SCOPED_TRACE(c.text);
        const HWND item = GetDlgItem(dialog, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(GetDlgCtrlID(item), c.id);
        EXPECT_EQ(GetParent(item), dialog);
    }
    char *name = nullptr;
    ASSERT_TRUE(XFetchName(server.display, xDialog(), &name));
    EXPECT_STREQ(name, "Options");
    XFree(name);
    ::Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(server.display, xDialog(), &transientFor));
    EXPECT_EQ(transientFor, w32x::findWindow(owner)->xWindow);
    EXPECT_EQ(GetParent(dialog), owner);

    // Nothing is marked until the program marks it.
    EXPECT_TRUE(dialogtest::checkedIds(server.display, controls, error).empty()) << error;
    for (const rc::DialogControl &c : options->controls) {
        if (c.id > 0) {
            EXPECT_EQ(IsDlgButtonChecked(dialog, c.id), static_cast<UINT>(BST_UNCHECKED)) << c.text;
        }
    }

    EXPECT_EQ(CreateDialogParamA(GetModuleHandleA(NULL), "No such dialog", owner, recordingProc, 0), nullptr);
}

TEST_F(DialogLayerTest, WithoutWindowManagerCentredWithOurFrameAroundTheClientArea) {
    openDialog();
    const w32x::DialogFont *font = w32x::dialogFont(8);
    ASSERT_NE(font->xft, nullptr) << "no sans-serif font";
    const int clientWidth = w32x::dialogXToPixels(130, font->base);
    const int clientHeight = w32x::dialogYToPixels(370, font->base);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, clientWidth);
    EXPECT_EQ(client.bottom, clientHeight);

    const int width = clientWidth + 2 * w32x::FRAME_BORDER;
    const int height = clientHeight + 2 * w32x::FRAME_BORDER + w32x::CAPTION_HEIGHT;
    const Box whole = xtest::rootBox(server.display, xDialog());
    EXPECT_EQ(whole, (Box{(1024 - width) / 2, (768 - height) / 2, (1024 - width) / 2 + width,
                          (768 - height) / 2 + height}));
    // Each control where its dialog units put it in the client area.
    const int clientLeft = whole.left + w32x::FRAME_BORDER;
    const int clientTop = whole.top + w32x::FRAME_BORDER + w32x::CAPTION_HEIGHT;
    for (const rc::DialogControl &c : options->controls) {
        if (c.id < 0) continue;
        SCOPED_TRACE(c.text);
        const int left = clientLeft + w32x::dialogXToPixels(c.x, font->base);
        const int top = clientTop + w32x::dialogYToPixels(c.y, font->base);
        EXPECT_EQ(boxOf(c.id), (Box{left, top, left + w32x::dialogXToPixels(c.cx, font->base),
                                    top + w32x::dialogYToPixels(c.cy, font->base)}));
    }
    // The caption bar is drawn: its colour across the top, the face below.
    const xtest::Shot shot = xtest::grab(server.display);
    EXPECT_EQ(shot.at(whole.left + width / 2, whole.top + w32x::FRAME_BORDER + 1), 0x0A246Au);
    EXPECT_EQ(shot.at(whole.left + width / 2, clientTop + clientHeight - 2), 0xD4D0C8u);
}

TEST_F(DialogLayerTest, CheckRadioButtonMarksTheOneGivenAndClearsTheRestOfItsRangeOnly) {
    openDialog();
    struct Call {
        const char *name;
        int first, last, check;
    };
    // Each call starts from 12, 22, 32 and 91 marked.
    const Call calls[] = {
        {"within its group", 11, 13, 13},
        {"the one marked already", 11, 13, 12},
        {"a check outside the range clears it all", 11, 13, 99},
        {"two groups at once", 11, 23, 21},
        {"a range that ends inside a group", 31, 32, 31},
        {"first after last changes nothing", 13, 11, 11},
    };
    const std::vector<int> start = {ID_TAILS_MEDIUM, ID_SIZE_MEDIUM, ID_START_HORIZONTAL, ID_LIMIT_20};
    std::vector<int> all;
    for (const rc::DialogControl &c : options->controls)
        if (c.id > 0 && c.id != 84 && c.id != 1001) all.push_back(c.id);
    for (const Call &c : calls) {
        SCOPED_TRACE(c.name);
        for (int id : all) CheckDlgButton(dialog, id, BST_UNCHECKED);
        for (int id : start) CheckDlgButton(dialog, id, BST_CHECKED);
        EXPECT_TRUE(CheckRadioButton(dialog, c.first, c.last, c.check));
        for (int id : all) {
            const bool inRange = id >= c.first && id <= c.last;
            const bool wasChecked = std::find(start.begin(), start.end(), id) != start.end();
            const UINT expected = (inRange ? id == c.check : wasChecked) ? BST_CHECKED : BST_UNCHECKED;
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), expected) << "button " << id;
        }
    }
    // The screen follows: exactly the checked buttons show a dot.
    for (int id : all) CheckDlgButton(dialog, id, BST_UNCHECKED);
    CheckRadioButton(dialog, 101, 106, 104);
    CheckRadioButton(dialog, 41, 44, 44);
    std::string error;
    const auto controls = dialogtest::screenControls(server.display, xDialog(), error);
    ASSERT_FALSE(controls.empty()) << error;
    std::vector<int> shown;
    EXPECT_TRUE(pumpUntil([&] { return (shown = dialogtest::checkedIds(server.display, controls, error)) ==
                                       std::vector<int>{ID_WINDOW_DESKTOP, ID_COLOUR_LIME_GREEN}; }))
        << "shown: " << ::testing::PrintToString(shown) << " " << error;

    EXPECT_FALSE(CheckRadioButton(NULL, 11, 13, 12));
    EXPECT_FALSE(CheckDlgButton(dialog, 4242, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 4242), 0u);
}

TEST_F(DialogLayerTest, ClickSendsItsIdWithBnClickedAndMarksNothing) {
    openDialog();
    // Radio buttons of both columns, the three wide ones, and both push buttons.
    for (int id : {ID_TAILS_MEDIUM, ID_ZOOM_4X, ID_COUNT_600, ID_DETECT_64, ID_REPULSION_65000, ID_COLOUR_ORANGE_FIRE,
                   ID_REPULSION_NOW, ID_RESET}) {
        SCOPED_TRACE(id);
        const size_t before = heardOf(WM_COMMAND).size();
        clickControl(id);
        ASSERT_TRUE(commandHeard(MAKEWPARAM(id, BN_CLICKED))) << "no WM_COMMAND";
        const auto commands = heardOf(WM_COMMAND);
        ASSERT_EQ(commands.size(), before + 1);
        EXPECT_EQ(commands.back().lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        EXPECT_EQ(IsDlgButtonChecked(dialog, id), static_cast<UINT>(BST_UNCHECKED));
    }
    EXPECT_EQ(markOf(12), Mark::cleared);
}

TEST_F(DialogLayerTest, ClicksBesideButtonsAndPressesDraggedOffThemSendNothing) {
    openDialog();
    Display *d = server.display;
    std::string error;
    const auto controls = dialogtest::screenControls(d, xDialog(), error);
    ASSERT_FALSE(controls.empty()) << error;
    // Inside the Tails box right of its buttons; the dialog's face; an About line.
    const Box tails = xtest::rootBox(d, controls.front().window);
    const Box shortButton = boxOf(ID_TAILS_SHORT);
    xtest::click(d, tails.right - 3, (shortButton.top + shortButton.bottom) / 2);
    const Box reset = boxOf(ID_RESET);
    xtest::click(d, reset.left - 4, reset.top - 4);
    const Box line = xtest::rootBox(d, controls.back().window);
    xtest::click(d, (line.left + line.right) / 2, (line.top + line.bottom) / 2);
    // Pressed on one button, released on another.
    const Box from = boxOf(ID_DETECT_16), to = boxOf(ID_DETECT_32);
    xtest::movePointer(d, (from.left + from.right) / 2, (from.top + from.bottom) / 2);
    xtest::button(d, 1, true);
    xtest::movePointer(d, (to.left + to.right) / 2, (to.top + to.bottom) / 2);
    xtest::button(d, 1, false);
    // Input is handled in order: once this click is heard, the others were.
    clickControl(13);
    ASSERT_TRUE(commandHeard(MAKEWPARAM(ID_TAILS_LONG, BN_CLICKED)));
    const auto commands = heardOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u) << "first command: " << commands.front().wParam;
}

TEST_F(DialogLayerTest, OurCloseBoxClosesOnReleaseOverIt) {
    openDialog();
    endOnClose = false;
    Display *d = server.display;
    const Box whole = xtest::rootBox(d, xDialog());
    const RECT closeBox = w32x::closeBoxRect(whole.width(), w32x::findWindow(dialog)->ownFrame);
    const int x = whole.left + (closeBox.left + closeBox.right) / 2, y = whole.top + (closeBox.top + closeBox.bottom) / 2;
    // Pressed on the box, released off it: nothing.
    xtest::movePointer(d, x, y);
    xtest::button(d, 1, true);
    xtest::movePointer(d, x - 40, y);
    xtest::button(d, 1, false);
    clickControl(11);
    ASSERT_TRUE(commandHeard(MAKEWPARAM(ID_TAILS_SHORT, BN_CLICKED)));
    EXPECT_TRUE(heardOf(WM_CLOSE).empty());
    // A click on it.
    xtest::click(d, x, y);
    ASSERT_TRUE(pumpUntil([] { return !heardOf(WM_CLOSE).empty(); })) << "no WM_CLOSE";
    EXPECT_EQ(heardOf(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "WM_CLOSE alone does not end a dialog";
}

TEST_F(DialogLayerTest, WindowManagersDeleteRequestArrivesAsWmClose) {
    openDialog();
    endOnClose = false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xDialog();
    e.xclient.message_type = XInternAtom(server.display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(server.display, "WM_DELETE_WINDOW", False));
    XSendEvent(server.display, xDialog(), False, NoEventMask, &e);
    XSync(server.display, False);
    ASSERT_TRUE(pumpUntil([] { return !heardOf(WM_CLOSE).empty(); })) << "no WM_CLOSE";
}

TEST_F(DialogLayerTest, OurCaptionDragsTheDialog) {
    openDialog();
    Display *d = server.display;
    const Box before = xtest::rootBox(d, xDialog());
    RECT win32Before;
    GetWindowRect(dialog, &win32Before);
    xtest::drag(d, before.left + 40, before.top + w32x::FRAME_BORDER + w32x::CAPTION_HEIGHT / 2, -300, 90);
    const Box expected = {before.left - 300, before.top + 90, before.right - 300, before.bottom + 90};
    EXPECT_TRUE(pumpUntil([&] { return xtest::rootBox(d, xDialog()) == expected; }))
        << "at " << xtest::describe(xtest::rootBox(d, xDialog()));
    RECT win32After;
    GetWindowRect(dialog, &win32After);
    EXPECT_EQ(win32After.left - win32Before.left, -300);
    EXPECT_EQ(win32After.top - win32Before.top, 90);
    // The controls came along and still take clicks.
    clickControl(52);
    EXPECT_TRUE(commandHeard(MAKEWPARAM(ID_COUNT_300, BN_CLICKED)));
}

TEST_F(DialogLayerTest, EndDialogHidesAtOnceAndTheWindowGoesWhenTheLoopRunsAgain) {
    openDialog();
    const ::Window x = xDialog();
    const HWND button = GetDlgItem(dialog, 12);
    const Box box = boxOf(ID_TAILS_MEDIUM);
    heard.clear();
    EXPECT_TRUE(EndDialog(dialog, 7));
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindow(dialog)) << "destroyed inside the call";
    EXPECT_TRUE(EndDialog(dialog, 7)) << "a second EndDialog";
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(dialog); })) << "never destroyed";
    EXPECT_FALSE(IsWindow(button));
    // Its procedure heard the hiding, then nothing of the destruction.
    for (const Heard &h : heard) EXPECT_NE(h.message, static_cast<UINT>(WM_DESTROY));
    const auto topLevels = xtest::childrenOf(server.display, DefaultRootWindow(server.display));
    EXPECT_EQ(std::find(topLevels.begin(), topLevels.end(), x), topLevels.end()) << "the X window is still there";
    // A click where a button was reaches no procedure.
    const size_t before = heard.size();
    xtest::click(server.display, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(heard.size(), before);
    EXPECT_FALSE(EndDialog(owner, 0)) << "not a dialog";
}

TEST_F(DialogLayerTest, UnderOpenboxTheWindowManagerGivesCaptionAndCloseBox) {
    startOpenbox();
    openDialog();
    endOnClose = false;
    Display *d = server.display;
    // Managed, framed by openbox, our own frame not drawn: the X window is
    // the client area alone.
    const w32x::DialogFont *font = w32x::dialogFont(8);
    EXPECT_EQ(w32x::findWindow(dialog)->ownFrame.top, 0);
    const Box client = xtest::rootBox(d, xDialog());
    EXPECT_EQ(client.width(), w32x::dialogXToPixels(130, font->base));
    EXPECT_EQ(client.height(), w32x::dialogYToPixels(370, font->base));
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        if (data) XFree(data), data = nullptr;
        return XGetWindowProperty(d, xDialog(), XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                                  AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
               count == 4;
    })) << "openbox does not manage the dialog";
    const auto *extents = reinterpret_cast<const unsigned long *>(data);
    EXPECT_GT(extents[2], 0u) << "no title bar";
    // The frame's middle near the screen's (openbox's frame is not ours).
    const int frameCentreX = client.left - static_cast<int>(extents[0]) +
                             (client.width() + static_cast<int>(extents[0] + extents[1])) / 2;
    const int frameCentreY = client.top - static_cast<int>(extents[2]) +
                             (client.height() + static_cast<int>(extents[2] + extents[3])) / 2;
    XFree(data);
    EXPECT_NEAR(frameCentreX, 512, w32x::FRAME_BORDER + 1);
    EXPECT_NEAR(frameCentreY, 384, w32x::CAPTION_HEIGHT);

    clickControl(42);
    EXPECT_TRUE(commandHeard(MAKEWPARAM(ID_WINDOW_640, BN_CLICKED)));
    // The window manager's close: _NET_CLOSE_WINDOW asks it to close the dialog.
    xtest::askWindowManagerToClose(d, xDialog());
    EXPECT_TRUE(pumpUntil([] { return !heardOf(WM_CLOSE).empty(); })) << "no WM_CLOSE";
}

// At the resolutions desktops use, every control's caption fits the room its
// control gives it, by the layer's own font and metrics: the dialog units
// grow with the font. DejaVu Sans, which stands in for the template's font,
// is wider than it; rounding its average width at each resolution (8 at
// 120 dpi, 13 at 192) left "horizontal", "super strong" and others cut.
class DialogTextFits : public ::testing::TestWithParam<int> {
protected:
    xtest::Server server;

    void TearDown() override {
        w32x::closeDisplay();
        xtest::stopServer(server);
    }
};

TEST_P(DialogTextFits, EveryCaptionFitsTheRoomItsControlGivesIt) {
    const int dpi = GetParam();
    std::string error;
    ASSERT_TRUE(xtest::startServer(server, 2560, 1600, {}, DESKTOP, error)) << error;
    xtest::setResources(server.display, "Xft.dpi:\t" + std::to_string(dpi) + "\n");
    ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
    ASSERT_EQ(w32x::fontDpi(), dpi);
    HWND owner = makeOwner(50, 50);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), "Options", owner, recordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    const w32x::DialogFont *font = w32x::fontOf(w32x::findWindow(dialog));
    ASSERT_NE(font->xft, nullptr);
    int captions = 0;
    for (const w32x::WindowRecord *c : w32x::allWindows()) {
        if (c->parent != dialog) continue;
        const std::string text = w32x::shownCaption(c);
        const RECT room = w32x::captionRoom(c);
        ++captions;
        EXPECT_LE(w32x::textWidth(font, text), room.right - room.left)
            << '"' << text << "\" at " << dpi << " dpi, in a control " << (c->rect.right - c->rect.left) << " wide";
    }
    EXPECT_EQ(captions, 55);
    // The font is the template's 8 points at this resolution, and the
    // dialog widens at least as much from its 228 pixels at 96 dpi, to the
    // pixel that rounding there leaves.
    EXPECT_NEAR(font->height, 13.0 * dpi / 96, 1.5);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_GE(client.right, 228 * dpi / 96 - 1);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DialogTextFits, ::testing::Values(96, 120, 144, 192),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "dpi"; });

// Xft's close hook frees glyphs through RENDER; a layer that set RENDER up
// second lost its connection record and handed it to the next connection.
TEST(DialogTextAcrossConnections, ReopeningTheDisplayKeepsTextWorking) {
    xtest::Server server;
    std::string error;
    ASSERT_TRUE(xtest::startServer(server, 640, 480, {}, DESKTOP, error)) << error;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
        const w32x::DialogFont *font = w32x::dialogFont(8);
        ASSERT_NE(font->xft, nullptr);
        EXPECT_GT(w32x::textWidth(font, "Options"), 0);
        HWND owner = makeOwner(50, 50);
        HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), "Options", owner, recordingProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        MSG msg;
        for (int i = 0; i < 200 && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
        XSync(w32x::display, False);
        w32x::closeDisplay();
    }
    xtest::stopServer(server);
}

} // namespace
