// The resource-script reader on its own: what a script means (the defaults
// and style rules of the resource compiler), and how bad scripts fail.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sample_scripts.h"
#include "win32rc.h"

namespace {

// For scripts that must be accepted. On failure the reader's message is reported and the test goes
// on with whatever the record holds, so callers assert the counts before they index.
rc::ResourceScript parse(const std::string &text) {
    rc::ResourceScript script;
    std::string error;
    EXPECT_TRUE(rc::parseResourceScript(text, script, error)) << error;
    return script;
}

TEST(ScriptParser, ReadsEveryFormOfTheSample) {
    rc::ResourceScript script = parse(GRAMMAR_SAMPLE);
    // The sizes are asserted, not just expected, because the lines below index into both lists.
    ASSERT_EQ(script.dialogs.size(), 3u);
    ASSERT_EQ(script.icons.size(), 1u);
    EXPECT_EQ(script.icons[0].name, "small");
    EXPECT_EQ(script.icons[0].fileName, "caticon.ico");

    const rc::DialogTemplate &quoted = script.dialogs[0];
    EXPECT_EQ(quoted.name, "Quoted Name");
    EXPECT_EQ(quoted.x, 1);
    EXPECT_EQ(quoted.cy, 4);
    EXPECT_EQ(quoted.caption, "Caption first");
    EXPECT_EQ(quoted.pointSize, 9);
    EXPECT_EQ(quoted.faceName, "Face");
    // WS_POPUP | DS_MODALFRAME, with WS_CAPTION for the caption and
    // DS_SETFONT for the font, whatever their order.
    EXPECT_EQ(quoted.style, 0x80C000C0u);
    ASSERT_EQ(quoted.controls.size(), 4u);

    struct Want {
        const char *text;
        int id;
        const char *className;
        uint32_t style, exStyle;
        int x, y, cx, cy;
    };
    // The styles worked out: 0x50000000 without WS_VISIBLE is 0x40000000, plus 3 for
    // BS_AUTOCHECKBOX; without WS_CHILD it is 0x10000000, plus 2 for SS_RIGHT. The last row adds
    // WS_BORDER 0x800000 and WS_TABSTOP 0x10000. In the texts, a doubled quote stands for one
    // quote.
    const Want want[] = {
        // Controls start from WS_CHILD | WS_VISIBLE; NOT clears bits.
        {"a\"b", 16, "Button", 0x40000003, 0x200, -1, -2, 30, 40},
        {"x\\y\tz", 10, "Static", 0x10000002, 0, 0, 0, 1, 1},
        {"", 65535, "Button", 0x50000000, 0, 0, 0, 0, 0},
        {"#not a directive", 7, "Edit", 0x50810000, 0, 32767, -32768, 32767, 0},
    };
    // Both lists have four entries: the control count was asserted above, so the index holds for
    // either.
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const rc::DialogControl &c = quoted.controls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.text, want[i].text);
        EXPECT_EQ(c.id, want[i].id);
        EXPECT_EQ(c.className, want[i].className);
        EXPECT_EQ(c.style, want[i].style) << std::hex << c.style;
        EXPECT_EQ(c.exStyle, want[i].exStyle);
        EXPECT_EQ(c.x, want[i].x);
        EXPECT_EQ(c.y, want[i].y);
        EXPECT_EQ(c.cx, want[i].cx);
        EXPECT_EQ(c.cy, want[i].cy);
    }

    // Without STYLE: WS_POPUP | WS_BORDER | WS_SYSMENU; braces for BEGIN/END.
    const rc::DialogTemplate &defaults = script.dialogs[1];
    EXPECT_EQ(defaults.name, "Defaults");
    // 0x80000000, 0x00800000 and 0x00080000 added up. With no CAPTION or FONT in the script, the
    // bits that those statements bring are absent.
    EXPECT_EQ(defaults.style, 0x80880000u);
    EXPECT_EQ(defaults.caption, "");
    EXPECT_EQ(defaults.pointSize, 0);
    ASSERT_EQ(defaults.controls.size(), 1u);
    // The script writes this style as 0X4, so a capital X must work as a hex prefix too.
    EXPECT_EQ(defaults.controls[0].style, 0x50000004u);
    EXPECT_EQ(defaults.controls[0].id, 8) << "a leading 0 means octal";

    // STYLE starts from nothing, not from the default.
    EXPECT_EQ(script.dialogs[2].style, 0u);
    // BEGIN followed directly by END is a valid, empty dialog.
    EXPECT_TRUE(script.dialogs[2].controls.empty());
}

TEST(ScriptParser, KeywordsIgnoreCaseAndStyleNamesDoNot) {
    rc::ResourceScript script = parse("d dialog 1, 2, 3, 4\nstyle WS_CHILD\nbegin\n"
                                      "  control \"t\", 1, \"Button\", BS_GROUPBOX, 1, 2, 3, 4\nend\n"
                                      "i icon cat.ico\n");
    ASSERT_EQ(script.dialogs.size(), 1u);
    // WS_CHILD alone: a STYLE statement replaces the default, so no WS_POPUP is left in.
    EXPECT_EQ(script.dialogs[0].style, 0x40000000u);
    ASSERT_EQ(script.dialogs[0].controls.size(), 1u);
    ASSERT_EQ(script.icons.size(), 1u);
    // A file name is accepted without quotes, dot included.
    EXPECT_EQ(script.icons[0].fileName, "cat.ico");

    rc::ResourceScript untouched;
    std::string error;
    // The whole dialog stands on one line, and the complaint is still about the style name:
    // statements need no line break between them.
    EXPECT_FALSE(rc::parseResourceScript("d DIALOG 1, 2, 3, 4 STYLE ws_child BEGIN END", untouched, error));
    EXPECT_NE(error.find("unknown style name 'ws_child'"), std::string::npos) << error;
}

TEST(ScriptParser, EmptyAndCommentOnlyScriptsHoldNothing) {
    // The #include line counts as nothing too: it must neither fail nor add a resource.
    for (const char *text : {"", "\n\n", "// nothing\n", "/* nothing */", "#include <windows.h>\n"}) {
        rc::ResourceScript script = parse(text);
        EXPECT_TRUE(script.dialogs.empty());
        EXPECT_TRUE(script.icons.empty());
    }
}

struct BadScript {
    // Also becomes the name of the test case, so it must be unique and made of letters, digits and
    // underscores.
    const char *what;
    const char *text;
    const char *error;  // expected part of the message
};

// googletest finds this by argument lookup, so it has to stay in the namespace of BadScript.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const BadScript &bad, std::ostream *out) { *out << bad.what; }

class ScriptErrors : public testing::TestWithParam<BadScript> {};

TEST_P(ScriptErrors, FailWithTheLineAndTheReason) {
    rc::ResourceScript script;
    // An entry put in before the parse. If the reader cleared or added to the record before it
    // failed, the checks at the end would see it.
    script.icons.push_back({"kept", "kept.ico"});
    std::string error;
    EXPECT_FALSE(rc::parseResourceScript(GetParam().text, script, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << "message: " << error;
    // A failed parse leaves the caller's record as it was.
    ASSERT_EQ(script.icons.size(), 1u);
    EXPECT_EQ(script.icons[0].name, "kept");
}

#define DLG "D DIALOG 1, 2, 3, 4\nBEGIN\n"
#define CTL "  CONTROL \"t\", 1, \"Button\", 0, "

INSTANTIATE_TEST_SUITE_P(Malformed, ScriptErrors, testing::Values(
    BadScript{"MissingComma", "D DIALOG 1, 2, 3\nBEGIN\nEND\n", "line 2: expected ',' between the dialog's position and size, found 'BEGIN'"},
    BadScript{"MissingEnd", "D DIALOG 1, 2, 3, 4\nBEGIN\n", "line 1: dialog 'D' has no END"},
    BadScript{"MissingBegin", "D DIALOG 1, 2, 3, 4\nSTYLE 0\n", "line 1: dialog 'D' has no BEGIN"},
    BadScript{"UnsupportedDialogStatement", "D DIALOG 1, 2, 3, 4\nMENU M\nBEGIN\nEND\n", "line 2: unsupported dialog statement 'MENU'"},
    BadScript{"UnsupportedControlStatement", DLG "  PUSHBUTTON \"t\", 1, 1, 2, 3, 4\nEND\n", "line 3: unsupported control statement 'PUSHBUTTON'"},
    BadScript{"UnsupportedResource", "S STRINGTABLE\nBEGIN\nEND\n", "line 1: unsupported statement 'S' 'STRINGTABLE'"},
    BadScript{"DialogEx", "D DIALOGEX 1, 2, 3, 4\nBEGIN\nEND\n", "only DIALOG and ICON resources are understood"},
    BadScript{"NoResourceName", ", DIALOG 1, 2, 3, 4", "line 1: expected a resource name, found ','"},
    BadScript{"UnclosedString", DLG "  CONTROL \"t, 1, 0, 1, 2, 3, 4\nEND\n", "line 3: string not closed on its line"},
    BadScript{"UnknownEscape", DLG "  CONTROL \"a\\qb\", 1, \"Button\", 0, 1, 2, 3, 4\nEND\n", "line 3: unknown escape '\\q'"},
    BadScript{"UnquotedClass", DLG "  CONTROL \"t\", 1, BUTTON, 0, 1, 2, 3, 4\nEND\n", "line 3: expected a quoted class name, found 'BUTTON'"},
    BadScript{"UnknownStyleName", DLG "  CONTROL \"t\", 1, \"Button\", WS_CHILD | WS_FOO, 1, 2, 3, 4\nEND\n", "line 3: unknown style name 'WS_FOO'"},
    BadScript{"StyleMissingAfterBar", DLG "  CONTROL \"t\", 1, \"Button\", WS_CHILD |, 1, 2, 3, 4\nEND\n", "line 3: expected a style, found ','"},
    BadScript{"SymbolicId", DLG "  CONTROL \"t\", IDC_X, \"Button\", 0, 1, 2, 3, 4\nEND\n", "line 3: expected a control ID, found 'IDC_X'"},
    BadScript{"BadHexNumber", DLG "  CONTROL \"t\", 1, \"Button\", 0x1G, 1, 2, 3, 4\nEND\n", "line 3: bad number '0x1G'"},
    BadScript{"BadOctalNumber", DLG "  CONTROL \"t\", 08, \"Button\", 0, 1, 2, 3, 4\nEND\n", "line 3: bad number '08'"},
    BadScript{"ControlCharacter", DLG "\x01\nEND\n", "line 3: unexpected character 0x01"},
    BadScript{"NumberOver32Bits", DLG "  CONTROL \"t\", 1, \"Button\", 0x100000000, 1, 2, 3, 4\nEND\n", "does not fit in 32 bits"},
    BadScript{"CoordinateTooLarge", DLG CTL "1, 2, 3, 32768\nEND\n", "line 3: a position or size 32768 is out of range -32768 to 32767"},
    BadScript{"CoordinateTooSmall", DLG CTL "1, 2, 3, -32769\nEND\n", "out of range"},
    BadScript{"IdTooLarge", DLG "  CONTROL \"t\", 65536, \"Button\", 0, 1, 2, 3, 4\nEND\n", "a control ID 65536 is out of range"},
    BadScript{"MissingSize", DLG CTL "1, 2, 3\nEND\n", "line 4: expected ',' between the control's position and size, found 'END'"},
    BadScript{"MissingCommaInPosition", DLG CTL "1 2, 3, 4\nEND\n", "line 3: expected ','"},
    BadScript{"MissingCommaAfterText", DLG "  CONTROL \"t\" 1, \"Button\", 0, 1, 2, 3, 4\nEND\n", "expected ',' after the control text, found '1'"},
    BadScript{"UnclosedComment", "/* open\n\nD DIALOG 1, 2, 3, 4", "line 1: comment not closed"},
    BadScript{"IconWithoutFile", "I ICON", "line 1: expected the icon's file name, found end of input"},
    BadScript{"IconFileNotAName", "I ICON ,", "expected the icon's file name, found ','"},
    BadScript{"FontWithoutComma", "D DIALOG 1, 2, 3, 4\nFONT 8 \"Face\"\nBEGIN\nEND\n", "line 2: expected ',' after the point size"}
), [](const testing::TestParamInfo<BadScript> &info) { return std::string(info.param.what); });

#undef DLG
#undef CTL

// Cut anywhere, the real script either still parses or fails with a message.
TEST(ScriptParser, EveryPrefixOfTheProgramsScriptParsesOrFailsCleanly) {
    std::ifstream in(RESOURCES_DIR "/particles.rc", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that can't be opened would give an empty text, and the loop below would then have
    // next to nothing to test.
    ASSERT_GT(text.size(), 1000u);
    int failures = 0;
    // Runs from the empty script up to and including the whole one.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        rc::ResourceScript script;
        std::string error;
        // The view ends at n although the text goes on behind it, so the reader has to respect the
        // length and can't count on a closing zero.
        if (!rc::parseResourceScript(std::string_view(text).substr(0, n), script, error)) {
            ++failures;
            // rfind with position 0 looks at the start of the message only, so this asks whether
            // it begins with "line ".
            ASSERT_EQ(error.rfind("line ", 0), 0u) << "cut at " << n << ": " << error;
        }
    }
    // Some cuts fall inside a dialog and must fail. Without this check, a reader that accepted
    // everything would pass.
    EXPECT_GT(failures, 0);
}

} // namespace
