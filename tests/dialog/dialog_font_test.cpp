// The Options dialog's text with whatever fonts there are. Where fontconfig
// finds no face (here an empty configuration), the caption and every
// control's text are drawn and measured with the server's core font
// "fixed", the dialog's units come from it, and one line on stderr says so.
// Where not even that font can be had (here a core font path with no fonts
// in it), the dialog works without text and the line says that. With the
// fonts as installed nothing is said.
//
// Fontconfig reads its configuration once a process, so each case runs the
// dialog in a child: this program again, told by DIALOG_FONT_CHILD what it
// should find, with its own FONTCONFIG_FILE. The parent reads the child's
// stderr, and its test output from a file. "fixed" is built into
// the X server (Debian's Xvfb has it from libxfont2, which it depends on).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialog_support.h"
#include "platform/x11/internal.h"
#include "settings.h"
#include "win32rc.h"

namespace {

using xtest::Box;

constexpr char CHILD_VARIABLE[] = "DIALOG_FONT_CHILD";       // what the child should find
constexpr char FONT_PATH_VARIABLE[] = "DIALOG_FONT_CORE_PATH"; // the child's server's core font path
constexpr char LOG_VARIABLE[] = "DIALOG_FONT_CHILD_LOG";       // where the child's test output goes
constexpr uint32_t DESKTOP = 0x3A6EA5;

// ---- The child: the dialog in this process, on a private Xvfb.

std::vector<WPARAM> commands;

INT_PTR CALLBACK commandProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) commands.push_back(wParam);
    return message == WM_INITDIALOG || message == WM_COMMAND;
}

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool pumpUntil(const std::function<bool()> &done, int timeoutMs = xtest::PATIENCE_MS) {
    return xtest::waitFor(
        [&] {
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            XSync(w32x::display, False);
            return done();
        },
        timeoutMs);
}

// Pixels in `box` of `shot` for which `is` holds.
int countIn(const xtest::Shot &shot, const Box &box, const std::function<bool(uint32_t)> &is) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) n += is(shot.at(x, y));
    return n;
}
// Darker than any edge a control draws (0x404040): the black of the text,
// or its darkest anti-aliased pixels.
bool textDark(uint32_t p) { return (p >> 16) < 0x40 && (p >> 8 & 0xFF) < 0x40 && (p & 0xFF) < 0x40; }
// The caption's white text on the caption's dark blue.
bool captionBright(uint32_t p) { return (p >> 16) > 0xC0 && (p >> 8 & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0; }

// The core font's units, from its cell measured on another connection: a
// third wider than the cell, as high as the font.
w32x::BaseUnits coreFontUnits(Display *display) {
    XFontStruct *fixed = XLoadQueryFont(display, "fixed");
    if (!fixed) return {0, 0};
    const w32x::BaseUnits units = {XTextWidth(fixed, "x", 1) * 4 / 3, fixed->ascent + fixed->descent};
    XFreeFont(display, fixed);
    return units;
}

void runDialogInChild(const std::string &finds) {
    const bool text = finds != "none";
    xtest::Server server;
    std::string error;
    ASSERT_TRUE(xtest::startServer(server, 1024, 768, {}, DESKTOP, error)) << error;
    // The test's connection stays open, so the server keeps this path.
    if (const char *path = std::getenv(FONT_PATH_VARIABLE)) {
        char *elements[] = {const_cast<char *>(path)};
        XSetFontPath(server.display, elements, 1);
        XSync(server.display, False);
        XFontStruct *fixed = XLoadQueryFont(server.display, "fixed");
        ASSERT_EQ(fixed, nullptr) << "the server still has \"fixed\"";
    }
    ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "font test owner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "owner", WS_POPUP, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), "Options", owner, commandProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    const w32x::WindowRecord *record = w32x::findWindow(dialog);
    ASSERT_TRUE(pumpUntil([&] { return xtest::viewable(server.display, record->xWindow); }));
    pumpUntil([] { return false; }, 200); // first paints

    const w32x::DialogFont *font = w32x::fontOf(record);
    EXPECT_EQ(font->xft != nullptr, finds == "xft");
    if (finds == "core") {
        // The layout follows the core font's units.
        const w32x::BaseUnits units = coreFontUnits(server.display);
        EXPECT_EQ(font->base.x, units.x);
        EXPECT_EQ(font->base.y, units.y);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, w32x::dialogXToPixels(130, units));
        EXPECT_EQ(client.bottom, w32x::dialogYToPixels(370, units));
    }

    // Every control's text is measured, fits its room and is drawn there;
    // without a font none is. Each list names the captions it holds for.
    const xtest::Shot shot = xtest::grab(server.display);
    std::vector<std::string> captions, measured, drawn, tooWide;
    for (const w32x::WindowRecord *c : w32x::allWindows()) {
        if (c->parent != dialog) continue;
        const std::string caption = w32x::shownCaption(c);
        if (caption.empty()) continue;
        captions.push_back(caption);
        const RECT room = w32x::captionRoom(c);
        const Box at = xtest::rootBox(server.display, c->xWindow);
        const int width = w32x::textWidth(font, caption);
        if (width > 0) measured.push_back(caption);
        if (width > room.right - room.left) tooWide.push_back(caption);
        if (countIn(shot, {at.left + room.left, at.top + room.top, at.left + room.right, at.top + room.bottom},
                    textDark) > 0)
            drawn.push_back(caption);
    }
    EXPECT_EQ(captions.size(), 55u);
    const std::vector<std::string> expected = text ? captions : std::vector<std::string>{};
    EXPECT_EQ(measured, expected) << "measured";
    EXPECT_EQ(drawn, expected) << "drawn";
    EXPECT_EQ(tooWide, std::vector<std::string>{}) << "wider than their room";
    // The caption, in our frame (no window manager runs), left of the close box.
    const Box whole = xtest::rootBox(server.display, record->xWindow);
    const RECT frame = record->ownFrame;
    ASSERT_GT(frame.top, 0);
    const RECT box = w32x::closeBoxRect(whole.width(), frame);
    const Box bar = {whole.left + frame.left, whole.top + frame.top - w32x::captionHeight(), whole.left + box.left - 2,
                     whole.top + frame.top - 1};
    const int bright = countIn(shot, bar, captionBright);
    if (text)
        EXPECT_GT(bright, 0) << "no caption in " << xtest::describe(bar);
    else
        EXPECT_EQ(bright, 0) << "a caption in " << xtest::describe(bar);

    // The dialog works either way.
    const Box button = xtest::rootBox(server.display, w32x::findWindow(GetDlgItem(dialog, ID_TAILS_LONG))->xWindow);
    xtest::click(server.display, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    EXPECT_TRUE(pumpUntil([] { return !commands.empty(); })) << "no WM_COMMAND";

    // Another size, and the fonts again on a new connection, say nothing more.
    w32x::dialogFont(10);
    w32x::closeDisplay();
    ASSERT_TRUE(w32x::openDisplay(server.name.c_str()));
    EXPECT_EQ(w32x::textWidth(w32x::dialogFont(8), "Options") > 0, text);
    w32x::closeDisplay();
    xtest::stopServer(server);
}

class ChildDialog : public ::testing::Test {
public:
    explicit ChildDialog(std::string finds) : finds(std::move(finds)) {}
    void TestBody() override { runDialogInChild(finds); }

private:
    std::string finds;
};

// ---- The parent: one child a case, with its configuration, and its stderr.

struct FontCase {
    const char *name;
    bool emptyFontconfig; // FONTCONFIG_FILE names a configuration with nothing in it
    bool noCoreFont;      // the server's core font path has no fonts
    const char *finds;    // "xft", "core" or "none"
    const char *said;     // the child's whole stderr
};
void PrintTo(const FontCase &c, std::ostream *os) { *os << c.name; }

const FontCase CASES[] = {
    {"FontsAsInstalled", false, false, "xft", ""},
    {"NoXftFont", true, false, "core", "particles: no Xft font found; the dialog uses the core X font \"fixed\"\n"},
    {"NoFontAtAll", true, true, "none",
     "particles: no Xft font found, nor the core X font \"fixed\"; the dialog shows no text\n"},
};

class DialogFonts : public ::testing::TestWithParam<FontCase> {
protected:
    std::filesystem::path folder;

    void SetUp() override {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dialog-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

TEST_P(DialogFonts, TextIsDrawnWithTheFontThereIsAndTheFallbackSaidOnce) {
    const FontCase &c = GetParam();
    std::vector<std::string> env = {std::string(CHILD_VARIABLE) + "=" + c.finds};
    if (c.emptyFontconfig) {
        const auto config = folder / "fonts.conf";
        std::ofstream(config) << "<fontconfig></fontconfig>\n";
        env.push_back("FONTCONFIG_FILE=" + config.string());
    }
    if (c.noCoreFont) {
        const auto fonts = folder / "no-fonts";
        std::filesystem::create_directory(fonts);
        std::ofstream(fonts / "fonts.dir") << "0\n";
        env.push_back(std::string(FONT_PATH_VARIABLE) + "=" + fonts.string());
    }
    const auto log = folder / "child.log";
    env.push_back(std::string(LOG_VARIABLE) + "=" + log.string());
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    xtest::Child child = xtest::spawn({self}, env);
    ASSERT_GT(child.pid, 0);
    const bool ended = xtest::waitExit(child, 3 * xtest::PATIENCE_MS);
    if (!ended) xtest::stop(child);
    ASSERT_TRUE(ended) << "the child did not end";
    std::stringstream output;
    output << std::ifstream(log).rdbuf();
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << "the child failed:\n" << output.str();
    EXPECT_EQ(child.errText, c.said);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogFonts, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FontCase> &info) { return std::string(info.param.name); });

} // namespace

// The parent's tests, or in a child the one that runs the dialog.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char *finds = std::getenv(CHILD_VARIABLE)) {
        if (const char *log = std::getenv(LOG_VARIABLE); log && !std::freopen(log, "w", stdout)) return 1;
        const std::string what = finds;
        ::testing::RegisterTest("ChildDialog", what.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [what]() -> ::testing::Test * { return new ChildDialog(what); });
        GTEST_FLAG_SET(filter, "ChildDialog.*");
    }
    return RUN_ALL_TESTS();
}
