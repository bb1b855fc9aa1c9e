// The Windows build compiles the same resource script with windres. Where
// windres is installed, these tests compile it, read the binary templates
// back from the .res file, and hold them against what the Linux reader makes
// of the script: the two builds must see the same dialog and icon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "sample_scripts.h"
#include "win32rc.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr const char *WINDRES = "i686-w64-mingw32-windres";
// windres runs the C preprocessor of the same toolchain over the script.
constexpr const char *PREPROCESSOR = "i686-w64-mingw32-gcc";

// Numbers that stand for resource types in the .res file. An icon is split in two: a group record
// with the directory, and an RT_ICON record for each image, which the group refers to by number.
constexpr uint16_t RT_ICON = 3, RT_DIALOG = 5, RT_GROUP_ICON = 14;
// The style bit that tells readDialog whether a point size and a face name follow the caption.
constexpr uint32_t DS_SETFONT = 0x40;

// Looks through the PATH directories in turn for a file that may be executed. Empty entries are
// skipped, and an unset PATH finds nothing.
bool onPath(const char *program) {
    const char *path = std::getenv("PATH");
    // getenv gives null for an unset variable, and a string must not be built from null.
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A file that can't be opened gives no bytes, which readRes turns into an empty list.
Bytes slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A name or type of a resource: an ordinal, or a string (ASCII here).
struct NameOrId {
    // Decides which of the two fields below counts; the other keeps its default.
    bool isId = false;
    uint16_t id = 0;
    std::string name;
};

struct Resource {
    NameOrId type, name;
    Bytes data;
};

// Reads little-endian numbers one after the other. A read past the end clears `ok`, returns 0 and
// doesn't move, so a caller can read a whole run of fields and check `ok` once afterwards.
struct Cursor {
    // Only a reference: the bytes must outlive the cursor.
    const Bytes &b;
    std::size_t at;
    bool ok = true;

    uint16_t u16() {
        if (at + 2 > b.size()) {
            ok = false;
            return 0;
        }
        uint16_t v = b[at] | b[at + 1] << 8;
        at += 2;
        return v;
    }
    uint32_t u32() {
        // The low half is read in a statement of its own, because the two operands of | may be
        // evaluated in either order and each read moves the position.
        uint32_t low = u16();
        return low | static_cast<uint32_t>(u16()) << 16;
    }
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays. It counts from the start of the
    // buffer, so that start must itself be an aligned place in the format.
    void align4() { at = (at + 3) & ~std::size_t(3); }
    // Reads 16-bit characters up to a zero. A read past the end also returns 0, so an unfinished
    // string stops there with `ok` cleared. Characters outside ASCII become '?'.
    std::string text() {
        std::string s;
        while (ok) {
            uint16_t c = u16();
            if (c == 0) break;
            s += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return s;
    }
    NameOrId nameOrId() {
        NameOrId n;
        // The mark 0xFFFF announces a number. It is looked at without moving, since otherwise
        // these two bytes are the first character of a string. An absent name is just a zero and
        // comes back as an empty string.
        if (at + 2 <= b.size() && b[at] == 0xFF && b[at + 1] == 0xFF) {
            at += 2;
            n.isId = true;
            n.id = u16();
        } else {
            n.name = text();
        }
        return n;
    }
};

// The records of a .res file: header sizes, type, name, then the data, each
// part aligned to 4 bytes.
std::vector<Resource> readRes(const Bytes &file) {
    std::vector<Resource> resources;
    std::size_t at = 0;
    // A record needs at least its two size fields; fewer bytes than that at the end are ignored.
    while (at + 8 <= file.size()) {
        Cursor c{file, at};
        uint32_t dataSize = c.u32(), headerSize = c.u32();
        Resource r;
        r.type = c.nameOrId();
        r.name = c.nameOrId();
        // Sizes that run past the file end the reading. The records found so far are still
        // returned, along with a recorded failure.
        if (!c.ok || at + headerSize + dataSize > file.size()) {
            ADD_FAILURE() << "bad .res record at " << at;
            break;
        }
        // The data is located by the header size and not by the cursor, because the header goes on
        // after the name with fields that aren't read here.
        r.data.assign(file.begin() + at + headerSize, file.begin() + at + headerSize + dataSize);
        // A 32-bit .res file opens with an empty record of type 0 as its mark; it is no resource
        // and is left out.
        if (!(r.type.isId && r.type.id == 0)) resources.push_back(r);
        // The next record starts at a multiple of 4: a header of 32 bytes with 10 bytes of data
        // ends at 42, so reading goes on at 44.
        at = (at + headerSize + dataSize + 3) & ~std::size_t(3);
    }
    return resources;
}

// Upper and lower case are treated alike, so the reader's "Defaults" finds its record however
// windres spelled it. The result points into `all`, which must stay alive and unchanged while it
// is used; null means not found.
const Resource *findResource(const std::vector<Resource> &all, uint16_t type, const std::string &name) {
    for (const Resource &r : all) {
        if (r.type.isId && r.type.id == type && !r.name.isId && strcasecmp(r.name.name.c_str(), name.c_str()) == 0)
            return &r;
    }
    return nullptr;
}

// The same search for resources that are numbered, not named, as the images of an icon are.
const Resource *findResource(const std::vector<Resource> &all, uint16_t type, uint16_t id) {
    for (const Resource &r : all) {
        if (r.type.isId && r.type.id == type && r.name.isId && r.name.id == id) return &r;
    }
    return nullptr;
}

// windres may store a common class as a number, while the script gives its name. A number not
// listed here is kept visible: 0x83 becomes "#131", which then shows up in the failed comparison.
std::string classOf(const NameOrId &n) {
    if (!n.isId) return n.name;
    switch (n.id) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    default: return "#" + std::to_string(n.id);
    }
}

// A DIALOG resource: the template header, then each control aligned to 4.
rc::DialogTemplate readDialog(const Bytes &data) {
    // Everything starts out empty or 0, so a dialog without a font keeps point size 0 and no face,
    // as the script reader leaves them. The resource data doesn't hold the dialog's name, so
    // `name` stays empty.
    rc::DialogTemplate d{};
    Cursor c{data, 0};
    d.style = c.u32();
    d.exStyle = c.u32();
    int count = c.u16();
    // Positions and sizes are signed 16-bit values: 0xFFFE must come out as -2, not 65534.
    d.x = static_cast<int16_t>(c.u16());
    d.y = static_cast<int16_t>(c.u16());
    d.cx = static_cast<int16_t>(c.u16());
    d.cy = static_cast<int16_t>(c.u16());
    NameOrId menu = c.nameOrId(), windowClass = c.nameOrId();
    EXPECT_TRUE(!menu.isId && menu.name.empty()) << "no menu";
    EXPECT_TRUE(!windowClass.isId && windowClass.name.empty()) << "default dialog class";
    d.caption = c.text();
    if (d.style & DS_SETFONT) {
        d.pointSize = c.u16();
        d.faceName = c.text();
    }
    for (int i = 0; i < count && c.ok; ++i) {
        // The strings of the previous control or of the header can end at an uneven place, so each
        // control is aligned before it is read.
        c.align4();
        rc::DialogControl control{};
        control.style = c.u32();
        control.exStyle = c.u32();
        control.x = static_cast<int16_t>(c.u16());
        control.y = static_cast<int16_t>(c.u16());
        control.cx = static_cast<int16_t>(c.u16());
        control.cy = static_cast<int16_t>(c.u16());
        // Left unsigned, unlike the positions: the sample has a control with ID 65535.
        control.id = c.u16();
        control.className = classOf(c.nameOrId());
        NameOrId text = c.nameOrId();
        control.text = text.isId ? "#" + std::to_string(text.id) : text.name;
        // The length is read first, which moves the position past its own two bytes, and is then
        // added to it. The next control is looked for behind the data.
        c.at += c.u16();  // creation data
        d.controls.push_back(control);
    }
    EXPECT_TRUE(c.ok) << "dialog resource cut short";
    return d;
}

// Compares the script reader's dialog with the one read back from windres. `name` is left out,
// since `theirs` has none; callers match the two by name beforehand.
void expectSameDialog(const rc::DialogTemplate &ours, const rc::DialogTemplate &theirs) {
    SCOPED_TRACE("dialog " + ours.name);
    EXPECT_EQ(ours.style, theirs.style) << std::hex << ours.style << " vs " << theirs.style;
    EXPECT_EQ(ours.exStyle, theirs.exStyle);
    EXPECT_EQ(ours.x, theirs.x);
    EXPECT_EQ(ours.y, theirs.y);
    EXPECT_EQ(ours.cx, theirs.cx);
    EXPECT_EQ(ours.cy, theirs.cy);
    EXPECT_EQ(ours.caption, theirs.caption);
    EXPECT_EQ(ours.pointSize, theirs.pointSize);
    EXPECT_EQ(ours.faceName, theirs.faceName);
    // Stops here if the counts differ, because the loop indexes both lists. This leaves only this
    // function; the calling test goes on.
    ASSERT_EQ(ours.controls.size(), theirs.controls.size());
    for (std::size_t i = 0; i < ours.controls.size(); ++i) {
        const rc::DialogControl &a = ours.controls[i], &b = theirs.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + a.text + "\"");
        EXPECT_EQ(a.text, b.text);
        // The binary has just 16 bits for an ID, so ours is cut to the same width; -1 and 65535
        // count as equal.
        EXPECT_EQ(static_cast<uint16_t>(a.id), b.id);
        // Windows ignores case in class names, so a script may spell them in another way than
        // classOf does.
        EXPECT_EQ(strcasecmp(a.className.c_str(), b.className.c_str()), 0) << a.className << " vs " << b.className;
        EXPECT_EQ(a.style, b.style) << std::hex << a.style << " vs " << b.style;
        EXPECT_EQ(a.exStyle, b.exStyle);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.cx, b.cx);
        EXPECT_EQ(a.cy, b.cy);
    }
}

class Windres : public testing::Test {
protected:
    fs::path dir;

    // A skip leaves this function at once, before `dir` is set, and the test body isn't run.
    void SetUp() override {
        if (!onPath(WINDRES) || !onPath(PREPROCESSOR))
            GTEST_SKIP() << WINDRES << " or " << PREPROCESSOR << " is not installed";
        dir = fs::path(testing::TempDir()) / ("windres_test_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // This runs after a skip as well; `dir` is then still empty and there is nothing to
        // remove.
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Compiles `script` to a .res file and returns its records.
    std::vector<Resource> compile(const fs::path &script) {
        fs::path res = dir / "out.res", log = dir / "windres.log";
        // The command changes to `dir` first, so a relative script path would be looked up there.
        // The quotes keep paths with spaces whole, and error output goes to the log for the
        // failure message.
        std::string command = "cd '" + dir.string() + "' && " + WINDRES + " -O res -i '" + script.string() + "' -o '" +
                              res.string() + "' 2>'" + log.string() + "'";
        if (std::system(command.c_str()) != 0) {
            Bytes message = slurp(log);
            ADD_FAILURE() << command << "\n" << std::string(message.begin(), message.end());
            // With no records the lookups that follow return null, and the ASSERT on them ends the
            // test.
            return {};
        }
        return readRes(slurp(res));
    }

    fs::path write(const std::string &name, const std::string &text) {
        fs::path path = dir / name;
        // The stream is a temporary and is closed at the end of this statement, so the text is on
        // disk before windres is started.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(Windres, CompilesTheProgramsScriptAsTheReaderReadsIt) {
    std::vector<Resource> all = compile(fs::path(RESOURCES_DIR) / "particles.rc");
    const Resource *dialog = findResource(all, RT_DIALOG, "OPTIONS");
    ASSERT_NE(dialog, nullptr) << "no DIALOG named OPTIONS";
    const rc::DialogTemplate *ours = rc::findDialogTemplate("Options");
    ASSERT_NE(ours, nullptr);
    rc::DialogTemplate theirs = readDialog(dialog->data);
    // Fixed numbers in addition to the comparison, so a mistake shared by both builds doesn't pass
    // unseen. The style is WS_POPUP, WS_CAPTION and WS_SYSMENU with DS_CENTER, DS_SETFONT and
    // DS_3DLOOK.
    EXPECT_EQ(theirs.controls.size(), 55u);
    EXPECT_EQ(theirs.style, 0x80C80844u);
    expectSameDialog(*ours, theirs);

    // The icon: one 32x32 16-colour image, the bitmap of caticon.ico itself.
    const Resource *group = findResource(all, RT_GROUP_ICON, "CATICON");
    ASSERT_NE(group, nullptr) << "no icon named CATICON";
    // A header of 6 bytes and one entry of 14. The fixed offsets used below rely on this size.
    ASSERT_EQ(group->data.size(), 6u + 14u);
    Cursor c{group->data, 4};
    EXPECT_EQ(c.u16(), 1u) << "one image";
    EXPECT_EQ(group->data[6], 32);
    EXPECT_EQ(group->data[7], 32);
    EXPECT_EQ(group->data[8], 16);
    // The entry starts at 6 with width, height, colour count and a spare byte; the planes follow
    // at 10 and the bit depth at 12.
    Cursor entry{group->data, 12};
    EXPECT_EQ(entry.u16(), 4u) << "bits per pixel";
    // The last field of the entry is the number of the RT_ICON record, where an .ico file has the
    // offset of the image.
    c.at = 18;
    const Resource *image = findResource(all, RT_ICON, c.u16());
    ASSERT_NE(image, nullptr);
    Bytes ico = slurp(fs::path(RESOURCES_DIR) / "caticon.ico");
    ASSERT_GT(ico.size(), 22u);
    // The directory of an .ico with one image takes 6 + 16 = 22 bytes, and what follows must be
    // the stored image byte for byte.
    EXPECT_EQ(image->data, Bytes(ico.begin() + 22, ico.end()));
}

TEST_F(Windres, AgreesWithTheReaderOnEveryFormOfTheSample) {
    // The sample names the icon without a directory, so a copy has to lie beside the script.
    fs::copy_file(fs::path(RESOURCES_DIR) / "caticon.ico", dir / "caticon.ico");
    std::vector<Resource> all = compile(write("sample.rc", GRAMMAR_SAMPLE));
    rc::ResourceScript script;
    std::string error;
    ASSERT_TRUE(rc::parseResourceScript(GRAMMAR_SAMPLE, script, error)) << error;
    ASSERT_EQ(script.dialogs.size(), 3u);
    for (const rc::DialogTemplate &ours : script.dialogs) {
        const Resource *theirs = findResource(all, RT_DIALOG, ours.name);
        ASSERT_NE(theirs, nullptr) << ours.name;
        expectSameDialog(ours, readDialog(theirs->data));
    }
    EXPECT_NE(findResource(all, RT_GROUP_ICON, "SMALL"), nullptr);
}

TEST_F(Windres, AgreesWithTheReaderOnEveryStyleName) {
    // The WS_EX_ names are tried in STYLE as well: what is compared is the number behind a name,
    // not the field it is usually written in.
    const char *names[] = {
        "WS_OVERLAPPED", "WS_POPUP", "WS_CHILD", "WS_MINIMIZE", "WS_VISIBLE", "WS_DISABLED", "WS_CLIPSIBLINGS",
        "WS_CLIPCHILDREN", "WS_MAXIMIZE", "WS_CAPTION", "WS_BORDER", "WS_DLGFRAME", "WS_VSCROLL", "WS_HSCROLL",
        "WS_SYSMENU", "WS_THICKFRAME", "WS_GROUP", "WS_TABSTOP", "WS_MINIMIZEBOX", "WS_MAXIMIZEBOX",
        "WS_EX_DLGMODALFRAME", "WS_EX_TOPMOST", "WS_EX_TRANSPARENT", "WS_EX_TOOLWINDOW", "WS_EX_WINDOWEDGE",
        "WS_EX_CLIENTEDGE", "WS_EX_STATICEDGE",
        "DS_ABSALIGN", "DS_SYSMODAL", "DS_3DLOOK", "DS_FIXEDSYS", "DS_NOFAILCREATE", "DS_LOCALEDIT", "DS_SETFONT",
        "DS_MODALFRAME", "DS_NOIDLEMSG", "DS_SETFOREGROUND", "DS_CONTROL", "DS_CENTER", "DS_CENTERMOUSE",
        "DS_CONTEXTHELP",
        "BS_PUSHBUTTON", "BS_DEFPUSHBUTTON", "BS_CHECKBOX", "BS_AUTOCHECKBOX", "BS_RADIOBUTTON", "BS_3STATE",
        "BS_AUTO3STATE", "BS_GROUPBOX", "BS_USERBUTTON", "BS_AUTORADIOBUTTON", "BS_OWNERDRAW", "BS_LEFTTEXT",
        "BS_TEXT", "BS_ICON", "BS_BITMAP", "BS_LEFT", "BS_RIGHT", "BS_CENTER", "BS_TOP", "BS_BOTTOM", "BS_VCENTER",
        "BS_PUSHLIKE", "BS_MULTILINE", "BS_NOTIFY", "BS_FLAT",
        "SS_LEFT", "SS_CENTER", "SS_RIGHT", "SS_ICON", "SS_BLACKRECT", "SS_GRAYRECT", "SS_WHITERECT",
        "SS_BLACKFRAME", "SS_GRAYFRAME", "SS_WHITEFRAME", "SS_SIMPLE", "SS_LEFTNOWORDWRAP", "SS_NOPREFIX",
        "SS_NOTIFY", "SS_CENTERIMAGE", "SS_SUNKEN",
    };
    // One dialog per name: STYLE starts from 0, so the style is the value.
    std::string text = "#include <windows.h>\n";
    // The prefix keeps the dialog's name from being a macro of windows.h, which the preprocessor
    // would replace by its value.
    for (const char *name : names) text += std::string("N_") + name + " DIALOG 0, 0, 1, 1\nSTYLE " + name + "\nBEGIN\nEND\n";
    std::vector<Resource> all = compile(write("styles.rc", text));
    rc::ResourceScript script;
    std::string error;
    ASSERT_TRUE(rc::parseResourceScript(text, script, error)) << error;
    ASSERT_EQ(script.dialogs.size(), std::size(names));
    for (const rc::DialogTemplate &ours : script.dialogs) {
        const Resource *theirs = findResource(all, RT_DIALOG, ours.name);
        ASSERT_NE(theirs, nullptr) << ours.name;
        // Only the style is compared, as the dialogs differ in nothing else but their names.
        EXPECT_EQ(ours.style, readDialog(theirs->data).style) << ours.name;
    }
}

} // namespace
