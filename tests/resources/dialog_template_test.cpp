// The "Options" template as the Linux build reads it from the embedded
// resource script: its layout, styles and tab stops, and its agreement with
// the option table of the core.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <strings.h>
#include <string>
#include <vector>

#include "embedded_files.h"
#include "settings.h"
#include "win32rc.h"

namespace {

// Documented Win32 values, written out here so the reader's own names are
// checked against an independent source.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
constexpr uint32_t DS_3DLOOK = 0x04, DS_SETFONT = 0x40, DS_CENTER = 0x800;
// The button values are a kind held in the low four bits, not flags to be tested one by one:
// BS_PUSHBUTTON is 0, and SS_CENTER has a meaning only for a Static control. That is why the tests
// mask with 0xF and why the class name is compared beside the style.
constexpr uint32_t BS_PUSHBUTTON = 0, BS_RADIOBUTTON = 4, BS_GROUPBOX = 7, SS_CENTER = 1;

constexpr uint32_t GROUP_BOX = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr uint32_t RADIO = WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON;
constexpr uint32_t PUSH = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
// WS_GROUP belongs here because a resource script's centred text statement sets it by default. The
// group boxes and radio buttons are expected without it, and as whole styles are compared, a stray
// WS_GROUP on them fails the test.
constexpr uint32_t ABOUT = WS_CHILD | WS_VISIBLE | SS_CENTER | WS_GROUP;

// One expected control. A null text or a zero id relaxes that check only; class, style and
// rectangle are compared for each row.
struct Row {
    const char *text;  // nullptr: the caption is checked against the core instead
    int id;            // 0: a control that is never addressed
    const char *className;
    uint32_t style;
    int x, y, cx, cy;
};

// `ids` runs from top to bottom, since a button's place in it sets its height in the box.
// `tabStop` goes to each of the radio buttons, not to the box itself.
struct GroupLayout {
    const char *caption;
    int x, y, cx, cy;
    std::vector<int> ids;
    bool tabStop;
};

// The group boxes with their buttons, in the order of the template.
const GroupLayout GROUPS[] = {
    {"Tails", 5, 5, 50, 45, {11, 12, 13}, false},
    {"Particle size", 5, 55, 50, 45, {21, 22, 23}, true},
    {"Start with", 5, 105, 50, 55, {31, 32, 33, 34}, true},
    {"Window size", 5, 165, 50, 55, {41, 42, 43, 44}, true},
    {"Zoom level", 5, 225, 50, 45, {111, 112, 113}, true},
    {"How many?", 5, 275, 50, 45, {51, 52, 53}, true},
    {"Detection dist.", 65, 5, 60, 45, {61, 62, 63}, false},
    {"Forces", 65, 55, 60, 45, {71, 72, 73}, false},
    {"Total repulsion", 65, 105, 60, 55, {81, 82, 83}, false},
    {"Repulsion limit", 65, 165, 60, 55, {91, 92, 93, 94}, false},
    {"Color ambiance", 65, 225, 60, 75, {101, 102, 103, 104, 105, 106}, false},
};

// Radio buttons start 10 units below the top of their box, 10 apart and 10
// high; left column at x 10, 40 wide; right column at x 70, 50 wide, except
// the Total repulsion buttons, 53 wide.
std::vector<Row> expectedRows() {
    // Rows are matched to the template by index, so the order of the pushes matters: each box, its
    // buttons, then the extras. That makes 11 boxes, 39 radio buttons, "now!", Reset and 3 text
    // lines, 55 in all.
    std::vector<Row> rows;
    for (const GroupLayout &g : GROUPS) {
        rows.push_back({g.caption, 0, "Button", GROUP_BOX, g.x, g.y, g.cx, g.cy});
        bool left = g.x == 5;
        int width = left ? 40 : std::strcmp(g.caption, "Total repulsion") == 0 ? 53 : 50;
        for (std::size_t i = 0; i < g.ids.size(); ++i) {
            // For Tails, at y 5, the buttons land at 15, 25 and 35; the last ends at 45, 5 units
            // above the bottom of the box at 50.
            rows.push_back({nullptr, g.ids[i], "Button", RADIO | (g.tabStop ? WS_TABSTOP : 0), left ? 10 : 70,
                            g.y + 10 * static_cast<int>(i + 1), width, 10});
        }
        // "now!" takes the slot a fourth radio button would have: 105 + 4 * 10 = 145. It is a push
        // button without a tab stop.
        if (std::strcmp(g.caption, "Total repulsion") == 0)
            rows.push_back({"now!", 84, "Button", PUSH, 80, 145, 30, 10});
    }
    rows.push_back({"Reset to default", 1001, "Button", PUSH | WS_TABSTOP, 65, 305, 60, 15});
    rows.push_back({"Virudarazed's Particles", 0, "Static", ABOUT, 0, 330, 130, 10});
    // No text is compared for this line and the next; the AboutLines test checks their form.
    rows.push_back({nullptr, 0, "Static", ABOUT, 0, 340, 130, 10});
    rows.push_back({nullptr, 0, "Static", ABOUT, 0, 350, 130, 10});
    return rows;
}

// Windows treats window class names without regard to case, so "BUTTON" in a script is as good as
// "Button".
bool sameClass(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// Gives a reference in every case, so callers need no null check. A missing template is recorded
// as a non-fatal failure and replaced by an empty one, which is static so that the reference
// outlives the call; callers that index the controls assert their number first.
const rc::DialogTemplate &options() {
    const rc::DialogTemplate *dialog = rc::findDialogTemplate("Options");
    if (!dialog) {
        std::string error;
        rc::embeddedResources(&error);
        ADD_FAILURE() << "no \"Options\" template: " << error;
        static const rc::DialogTemplate empty{};
        return empty;
    }
    return *dialog;
}

TEST(EmbeddedResources, LoadWithoutErrorAndMatchTheSourceFiles) {
    // Starts non-empty so that the check below proves a successful load clears the message.
    std::string error = "unset";
    const rc::ResourceScript *script = rc::embeddedResources(&error);
    ASSERT_NE(script, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(script->dialogs.size(), 1u);
    ASSERT_EQ(script->icons.size(), 1u);
    EXPECT_EQ(script->icons[0].fileName, "caticon.ico");

    // The build embeds the files as they are now, byte for byte.
    for (int i = 0; i < rc::EMBEDDED_FILE_COUNT; ++i) {
        const rc::EmbeddedFile &file = rc::EMBEDDED_FILES[i];
        std::ifstream in(std::string(RESOURCES_DIR) + "/" + file.name, std::ios::binary);
        // The stream iterators copy raw bytes, whitespace included. The extra parentheses around
        // the first argument keep the line from being parsed as a function declaration.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(std::vector<unsigned char>(file.data, file.data + file.size), bytes) << file.name;
    }
}

TEST(OptionsTemplate, DialogStyleCaptionAndFont) {
    const rc::DialogTemplate &dialog = options();
    // The number pins the exact bits and the next line names them: 0x80000000 + 0xC00000 + 0x80000
    // + 0x800 + 0x40 + 0x04.
    EXPECT_EQ(dialog.style, 0x80C80844u);
    EXPECT_EQ(dialog.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFONT | DS_3DLOOK);
    EXPECT_EQ(dialog.style & WS_VISIBLE, 0u) << "the dialog must stay hidden until shown";
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 10);
    EXPECT_EQ(dialog.y, 10);
    EXPECT_EQ(dialog.cx, 130);
    EXPECT_EQ(dialog.cy, 370);
    EXPECT_EQ(dialog.caption, "Options");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.faceName, "MS Sans Serif");
}

TEST(OptionsTemplate, ControlsFollowTheLayoutTables) {
    const rc::DialogTemplate &dialog = options();
    std::vector<Row> rows = expectedRows();
    // Checks the expected table itself first, so a slip there is not taken for a fault of the
    // template. The second assertion keeps the indexing below in range.
    ASSERT_EQ(rows.size(), 55u);
    ASSERT_EQ(dialog.controls.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row &want = rows[i];
        const rc::DialogControl &got = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + got.text + "\"");
        if (want.text) {
            EXPECT_EQ(got.text, want.text);
        }
        if (want.id) {
            EXPECT_EQ(got.id, want.id);
        } else {
            EXPECT_FALSE(isDialogButton(got.id)) << "unaddressed control with a button's ID " << got.id;
        }
        EXPECT_TRUE(sameClass(got.className, want.className)) << got.className;
        EXPECT_EQ(got.style, want.style) << std::hex << got.style;
        EXPECT_EQ(got.exStyle, 0u);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
    }
}

TEST(OptionsTemplate, TabStopsAreTheLeftColumnButTailsAndReset) {
    // Collected from all controls, whatever their class, so a tab stop on a box or text line would
    // add its ID and fail too.
    std::set<int> tabStops;
    for (const rc::DialogControl &c : options().controls) {
        if (c.style & WS_TABSTOP) tabStops.insert(c.id);
    }
    std::set<int> want = {21, 22, 23, 31, 32, 33, 34, 41, 42, 43, 44, 111, 112, 113, 51, 52, 53, 1001};
    EXPECT_EQ(tabStops, want);
}

TEST(OptionsTemplate, GroupsAndCaptionsAgreeWithTheOptionTable) {
    const std::vector<rc::DialogControl> &controls = options().controls;
    std::size_t at = 0;
    // Hands out the controls in template order and moves `at` on. At the end it gives null, so a
    // template that is too short stops at an assertion instead of reading past the vector.
    auto next = [&]() -> const rc::DialogControl * { return at < controls.size() ? &controls[at++] : nullptr; };
    for (const OptionGroup &g : OPTION_GROUPS) {
        const rc::DialogControl *box = next();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, g.caption);
        EXPECT_EQ(box->style & 0xF, BS_GROUPBOX) << g.caption;
        for (int i = 0; i < g.buttonCount; ++i) {
            const rc::DialogControl *button = next();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->id, g.buttons[i].id) << g.caption;
            EXPECT_EQ(button->text, g.buttons[i].caption) << g.caption;
            EXPECT_EQ(button->style & 0xF, BS_RADIOBUTTON) << g.buttons[i].caption;
        }
        // CheckRadioButton marks firstId..lastId: exactly this group's buttons.
        EXPECT_EQ(g.firstId, g.buttons[0].id);
        EXPECT_EQ(g.lastId, g.buttons[g.buttonCount - 1].id);
        // The member pointer identifies the group by the setting it changes, not by caption or
        // position. Its extra button must be consumed here, or each later group would be compared
        // one control off.
        if (g.choice == &Settings::repulsionChoice) {
            const rc::DialogControl *now = next();
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->id, NOW_BUTTON.id);
            EXPECT_EQ(now->text, NOW_BUTTON.caption);
        }
    }
    const rc::DialogControl *reset = next();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->id, RESET_BUTTON.id);
    EXPECT_EQ(reset->text, RESET_BUTTON.caption);
    EXPECT_EQ(controls.size() - at, 3u) << "three About lines follow";
}

TEST(OptionsTemplate, AboutLines) {
    const std::vector<rc::DialogControl> &controls = options().controls;
    // Guards the fixed indices 52 to 54, the last three controls.
    ASSERT_EQ(controls.size(), 55u);
    EXPECT_EQ(controls[52].text, "Virudarazed's Particles");
    const std::string &remark = controls[53].text;
    EXPECT_FALSE(remark.empty());
    EXPECT_EQ(remark.find('['), std::string::npos);
    const std::string &address = controls[54].text;
    // Guards front() and back(), which are undefined on an empty string, and makes the two
    // brackets separate characters.
    ASSERT_GE(address.size(), 2u);
    EXPECT_EQ(address.front(), '[');
    EXPECT_EQ(address.back(), ']');
    EXPECT_NE(address.find("://"), std::string::npos) << address;
    EXPECT_EQ(address.find(' '), std::string::npos) << address;
}

TEST(ResourceLookup, NamesMatchWithoutRegardToCase) {
    // Comparing pointers below shows that each spelling finds the same template object, not merely
    // an equal one.
    const rc::DialogTemplate *dialog = rc::findDialogTemplate("Options");
    ASSERT_NE(dialog, nullptr);
    for (const char *name : {"OPTIONS", "options", "oPtIoNs"}) EXPECT_EQ(rc::findDialogTemplate(name), dialog) << name;
    // Only case may differ: a prefix, a trailing space or a longer name must fail, and an icon's
    // name must not find a dialog.
    for (const char *name : {"Option", "Options ", "Optionsx", "", "caticon"})
        EXPECT_EQ(rc::findDialogTemplate(name), nullptr) << '"' << name << '"';

    const rc::IconImage *icon = rc::findIcon("caticon");
    ASSERT_NE(icon, nullptr);
    for (const char *name : {"CATICON", "CatIcon"}) EXPECT_EQ(rc::findIcon(name), icon) << name;
    // The icon is found by its resource name, not by the name of its file.
    for (const char *name : {"cat", "caticon.ico", "Options"}) EXPECT_EQ(rc::findIcon(name), nullptr) << name;
}

TEST(ResourceLookup, IntegerResourceNamesFindNothing) {
    // MAKEINTRESOURCE values are small integers, never to be dereferenced.
    for (uintptr_t id : {uintptr_t(1), uintptr_t(100), uintptr_t(0xFFFF)}) {
        // The integer is passed as the pointer itself, so a lookup that read it as text would
        // crash here. 0xFFFF is the largest such ID.
        EXPECT_EQ(rc::findDialogTemplate(reinterpret_cast<const char *>(id)), nullptr);
        EXPECT_EQ(rc::findIcon(reinterpret_cast<const char *>(id)), nullptr);
    }
    EXPECT_EQ(rc::findDialogTemplate(static_cast<const char *>(nullptr)), nullptr);
}

} // namespace
