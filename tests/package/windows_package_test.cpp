// The Windows program as it ships: CPack's zip of the cross build, and the
// resources of the particles.exe inside it, read straight from the PE file:
// the version resource beside the icon and the dialog template.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty result rather than an error, so callers assert that
// what they read is not empty before comparing it.
Bytes slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian, as PE files are: the bytes 4D 5A read as 0x5A4D. A read that would pass the end
// gives 0, so the parsers below can follow offsets from the file without checking each one first.
uint32_t get16(const Bytes &b, size_t at) { return at + 2 <= b.size() ? b[at] | b[at + 1] << 8 : 0; }
// Each half is bounds-checked on its own, so a value cut off after two bytes keeps its low half.
uint32_t get32(const Bytes &b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// A resource's type and name: a number, or a name when `name` is set.
struct ResourceId {
    uint32_t id = 0;
    std::string name;
    // Ordering makes the type usable as a map key, and the equality that comes with it lets whole
    // lists be compared. Numbers are compared before names.
    auto operator<=>(const ResourceId &) const = default;
};
ResourceId numbered(uint32_t id) { return {id, ""}; }
ResourceId named(const char *name) { return {0, name}; }
// Lets a failed expectation print the identifier: numbers plain, names in quotes.
std::ostream &operator<<(std::ostream &out, const ResourceId &r) {
    return r.name.empty() ? out << r.id : out << '"' << r.name << '"';
}
using Names = std::vector<ResourceId>;

// The resource section of a PE file: type -> name -> the first language's data.
class PeResources {
public:
    // Holds copies of the data, so it stays valid after the file's bytes are gone.
    std::map<ResourceId, std::map<ResourceId, Bytes>> resources;
    std::string error;

    // The load runs in the body, not in an initialiser, because it fills members declared further
    // down, which must be constructed first.
    explicit PeResources(const Bytes &file) : pe(file) { error = load(); }

private:
    struct Section {
        uint32_t address, size, fileOffset;
    };
    // A reference, not a copy: the buffer has to live until the constructor returns, and nothing
    // reads it after that.
    const Bytes &pe;
    std::vector<Section> sectionTable;
    // File offset of the top resource directory. Name and subdirectory offsets inside the section
    // count from here, not from the start of the file.
    size_t root = 0;

    // "" once the resources are read, else what is wrong with the file.
    std::string load() {
        if (get16(pe, 0) != 0x5A4D) return "no MZ header";
        // The DOS header keeps the position of the PE header at 0x3C.
        const size_t header = get32(pe, 0x3C);
        if (get32(pe, header) != 0x00004550) return "no PE signature";
        const size_t sections = get16(pe, header + 6);
        // The optional header follows the 4-byte signature and the 20-byte file header. Its own
        // size is read from the file, since the section table starts right behind it.
        const size_t optional = header + 24;
        const size_t optionalSize = get16(pe, header + 20);
        const uint32_t magic = get16(pe, optional);
        // The 64-bit format (0x20B) has wider fields, so its data directories start 16 bytes later
        // than in the 32-bit one.
        const size_t directories = optional + (magic == 0x20B ? 112 : 96);
        if (magic != 0x10B && magic != 0x20B) return "unknown optional header";
        for (size_t i = 0; i < sections; ++i) {
            const size_t s = optional + optionalSize + 40 * i;
            // A section's size in memory and its size in the file can differ through padding; the
            // larger one sets the range of addresses that counts as inside it.
            sectionTable.push_back({get32(pe, s + 12), std::max(get32(pe, s + 8), get32(pe, s + 16)),
                                    get32(pe, s + 20)});
        }
        // Directory entries take 8 bytes and resources are the third, index 2: in a 32-bit file
        // that is 96 + 16 = 112 bytes into the optional header. The section table must be filled
        // by now, as the lookup searches it.
        const auto base = offsetOf(get32(pe, directories + 2 * 8)); // the resource table
        if (!base) return "no resource section";
        root = *base;
        // The tree has three fixed levels: type, name, language. Only the third leads to data
        // entries.
        for (const auto &[type, typeDir] : entries(root))
            for (const auto &[name, nameDir] : entries(typeDir)) {
                const auto languages = entries(nameDir);
                if (languages.empty()) continue;
                const size_t data = languages.front().second;
                // Unlike the offsets in the directories, a data entry holds an address in the
                // loaded image, so it goes through the section table instead of being added to the
                // root.
                const auto at = offsetOf(get32(pe, data));
                const size_t size = get32(pe, data + 4);
                // Must come before the copy, whose iterators would otherwise run past the buffer.
                if (!at || *at + size > pe.size()) return "resource data outside the file";
                resources[type][name] = Bytes(pe.begin() + *at, pe.begin() + *at + size);
            }
        return "";
    }

    // Turns an address in the loaded image into a file offset. With a section at address 0x5000
    // stored at 0x2400, 0x5010 becomes 0x2410. An address in no section gives nullopt.
    std::optional<size_t> offsetOf(uint32_t rva) const {
        for (const Section &s : sectionTable)
            if (rva >= s.address && rva < s.address + s.size) return s.fileOffset + (rva - s.address);
        return std::nullopt;
    }

    // A directory's entries: (id, file offset of the subdirectory or data entry).
    std::vector<std::pair<ResourceId, size_t>> entries(size_t directory) const {
        std::vector<std::pair<ResourceId, size_t>> list;
        // Entries identified by name and by number are counted separately but stored in one run
        // after the 16-byte directory header.
        const size_t count = get16(pe, directory + 12) + get16(pe, directory + 14);
        for (size_t i = 0; i < count; ++i) {
            const size_t e = directory + 16 + 8 * i;
            ResourceId id;
            const uint32_t name = get32(pe, e);
            // The top bit tells a name from a number; the other bits then locate a string that
            // starts with its length and has no terminator.
            if (name & 0x80000000u) {
                const size_t at = root + (name & 0x7FFFFFFF);
                // Keeps the low byte of each UTF-16 unit, which is enough for ASCII names.
                for (size_t k = 0; k < get16(pe, at); ++k) id.name += static_cast<char>(get16(pe, at + 2 + 2 * k));
            } else {
                id.id = name;
            }
            // The top bit here marks a subdirectory. It is masked off because the caller knows the
            // level from its own nesting: 0x80000030 becomes root + 0x30.
            list.emplace_back(id, root + (get32(pe, e + 4) & 0x7FFFFFFF));
        }
        return list;
    }
};

// One node of a version resource: a key, its value, its children.
struct VersionNode {
    std::string key;
    bool text = false;
    // Raw bytes: UTF-16 for a text node, a binary structure otherwise.
    Bytes value;
    std::vector<VersionNode> children;

    // The first child with this key, or null. The pointer goes into this node's own list, so it is
    // good only while the node lives.
    const VersionNode *child(const std::string &k) const {
        for (const VersionNode &c : children)
            if (c.key == k) return &c;
        return nullptr;
    }
    std::string string() const {
        std::string s;
        // Stops at the first zero unit, so the terminator and any padding stay out of the result.
        for (size_t i = 0; i + 1 < value.size() && (value[i] || value[i + 1]); i += 2) s += static_cast<char>(value[i]);
        return s;
    }
};

// Parses the node at `at` (every node starts on a 4-byte boundary of the data).
VersionNode parseVersion(const Bytes &b, size_t at) {
    VersionNode node;
    // The node's stated length, clipped to the data; the reads and copies below are held to this
    // end.
    const size_t end = std::min<size_t>(at + get16(b, at), b.size());
    const size_t valueLength = get16(b, at + 2);
    node.text = get16(b, at + 4) == 1;
    // Three 16-bit words come first: total length, value length and type.
    size_t p = at + 6;
    for (; p + 1 < end && get16(b, p); p += 2) node.key += static_cast<char>(get16(b, p));
    // Skips the key's terminator, then rounds up to 4. For "ProductName" in a node at 0, the key
    // ends at 6 + 22 = 28, and 28 + 2 rounds up to 32.
    p = (p + 2 + 3) & ~size_t{3};
    // A text value's length counts 16-bit units, a binary one's counts bytes.
    const size_t valueBytes = node.text ? 2 * valueLength : valueLength;
    node.value.assign(b.begin() + std::min(p, end), b.begin() + std::min(p + valueBytes, end));
    p = (p + valueBytes + 3) & ~size_t{3};
    // A zero length ends the list; without that test the position would not advance and the loop
    // would not finish.
    while (p + 6 <= end && get16(b, p) > 0) {
        node.children.push_back(parseVersion(b, p));
        p = (p + get16(b, p) + 3) & ~size_t{3};
    }
    return node;
}

constexpr uint32_t RT_ICON = 3, RT_DIALOG = 5, RT_GROUP_ICON = 14, RT_VERSION = 16;

// The zip made once, unpacked into a scratch folder.
class WindowsZip : public ::testing::Test {
protected:
    // Static, because packing runs once for the suite and its tests share the result.
    static inline fs::path work;
    static inline std::vector<std::string> listing;

    static void SetUpTestSuite() {
        // The process number keeps test programs running at the same time out of each other's
        // folders.
        work = fs::path(testing::TempDir()) / ("particles_zip_" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        const std::vector<std::string> argv = {"cpack", "-G", "ZIP", "--config", PARTICLES_WIN32_DIR "/CPackConfig.cmake", "-B",
                                               work.string()};
        const command::Result made = command::run(argv);
        ASSERT_EQ(made.status, 0) << command::describe(argv) << "\n" << made.out << made.err;
        const fs::path zip = work / ("particles-" PARTICLES_VERSION "-win32.zip");
        ASSERT_TRUE(fs::exists(zip)) << made.out;
        const command::Result list = command::run({"cmake", "-E", "tar", "tf", zip.string()});
        ASSERT_EQ(list.status, 0) << list.err;
        for (size_t start = 0, end; (end = list.out.find('\n', start)) != std::string::npos; start = end + 1)
            listing.push_back(list.out.substr(start, end - start));
        fs::create_directories(work / "unpacked");
        // The archive unpacks into the current directory, so a shell changes directory first,
        // leaving the test's own unchanged.
        const std::vector<std::string> unpack = {"sh", "-c", "cd '" + (work / "unpacked").string() +
                                                 "' && cmake -E tar xf '" + zip.string() + "'"};
        ASSERT_EQ(command::run(unpack).status, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(work); }

    static fs::path unpacked(const std::string &name) {
        return work / "unpacked" / ("particles-" PARTICLES_VERSION "-win32") / name;
    }
};

// `text` with each line feed after a carriage return, as Windows ends lines.
std::string withWindowsLineEnds(const std::string &text) {
    std::string out;
    // The single character is wrapped in a string so that both branches have a common type: "a\nb"
    // becomes "a\r\nb".
    for (char c : text) out += c == '\n' ? "\r\n" : std::string(1, c);
    return out;
}

TEST_F(WindowsZip, HoldsTheProgramAShortTextAndTheLicenceWithWindowsLineEnds) {
    const std::string folder = "particles-" PARTICLES_VERSION "-win32/";
    // The set must match exactly, so an extra entry fails the test just as an absent one does;
    // order does not matter.
    EXPECT_EQ(std::set<std::string>(listing.begin(), listing.end()),
              (std::set<std::string>{folder + "LICENSE.txt", folder + "README.txt", folder + "particles.exe",
                                     folder + "particles.scr"}));
    // The screensaver is the program under another name: the same bytes.
    EXPECT_EQ(slurp(unpacked("particles.scr")), slurp(unpacked("particles.exe")));
    const Bytes text = slurp(unpacked("README.txt"));
    const std::string readme(text.begin(), text.end());
    EXPECT_EQ(readme.rfind("Virudarazed's Particles " PARTICLES_VERSION " for Windows\r\n", 0), 0u) << readme;
    for (size_t i = 0; i < readme.size(); ++i) {
        if (readme[i] == '\n') {
            ASSERT_TRUE(i > 0 && readme[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }
    // The licence is the source tree's, line for line.
    const Bytes source = slurp(PARTICLES_SOURCE_DIR "/LICENSE"), shipped = slurp(unpacked("LICENSE.txt"));
    // Without this, two unreadable files would both be empty and compare equal.
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(std::string(shipped.begin(), shipped.end()),
              withWindowsLineEnds(std::string(source.begin(), source.end())));
}

TEST_F(WindowsZip, ProgramCarriesItsVersionBesideTheIconAndTheDialog) {
    const Bytes exe = slurp(unpacked("particles.exe"));
    ASSERT_FALSE(exe.empty());
    const PeResources pe(exe);
    ASSERT_EQ(pe.error, "");

    // The second resource script joins the first: nothing of it is lost.
    std::map<ResourceId, Names> names;
    for (const auto &[type, byName] : pe.resources)
        for (const auto &entry : byName) names[type].push_back(entry.first);
    // Indexing adds an empty list for an absent type, so that case shows up as a mismatch here
    // instead of an exception.
    EXPECT_EQ(names[numbered(RT_GROUP_ICON)], Names{named("CATICON")});
    EXPECT_EQ(names[numbered(RT_DIALOG)], Names{named("OPTIONS")});
    EXPECT_EQ(names[numbered(RT_ICON)].size(), 1u);
    // Fatal, because the lookup below throws when the entry is absent.
    ASSERT_EQ(names[numbered(RT_VERSION)], Names{numbered(1)});

    const VersionNode root = parseVersion(pe.resources.at(numbered(RT_VERSION)).at(numbered(1)), 0);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), 52u) << "VS_FIXEDFILEINFO";
    const uint32_t major = PARTICLES_VERSION_MAJOR, minor = PARTICLES_VERSION_MINOR, patch = PARTICLES_VERSION_PATCH;
    EXPECT_EQ(get32(root.value, 0), 0xFEEF04BDu) << "signature";
    // Each half packs two 16-bit numbers: version 1.2.3 gives 0x00010002 here and 0x00030000 in
    // the low half.
    EXPECT_EQ(get32(root.value, 8), major << 16 | minor) << "file version, high word";
    EXPECT_EQ(get32(root.value, 12), patch << 16) << "file version, low word";
    EXPECT_EQ(get32(root.value, 16), major << 16 | minor) << "product version, high word";
    EXPECT_EQ(get32(root.value, 20), patch << 16) << "product version, low word";
    EXPECT_EQ(get32(root.value, 36), 1u) << "file type: VFT_APP";

    const VersionNode *strings = root.child("StringFileInfo");
    // The key is the language and the code page in hexadecimal: 0409 and 04B0, which is 1200. The
    // translation entry checked at the end must name the same pair.
    ASSERT_TRUE(strings && strings->child("040904B0")) << "no U.S. English Unicode string table";
    const VersionNode &table = *strings->child("040904B0");
    const std::map<std::string, std::string> expected = {
        {"ProductName", "Virudarazed's Particles"},
        {"ProductVersion", PARTICLES_VERSION},
        {"FileVersion", PARTICLES_VERSION},
        {"OriginalFilename", "particles.exe"},
    };
    for (const auto &[key, value] : expected) {
        const VersionNode *node = table.child(key);
        ASSERT_TRUE(node) << key;
        EXPECT_TRUE(node->text) << key;
        EXPECT_EQ(node->string(), value) << key;
    }
    ASSERT_TRUE(table.child("FileDescription"));
    EXPECT_EQ(table.child("FileDescription")->string().rfind("Virudarazed's Particles", 0), 0u);

    const VersionNode *languages = root.child("VarFileInfo");
    ASSERT_TRUE(languages && languages->child("Translation"));
    const Bytes &translation = languages->child("Translation")->value;
    ASSERT_EQ(translation.size(), 4u);
    EXPECT_EQ(get16(translation, 0), 0x0409u);
    EXPECT_EQ(get16(translation, 2), 1200u);
}

// The installer shows the licence before it installs anything: its licence
// page is the source tree's LICENSE, with Windows line ends.
TEST(WindowsInstaller, ItsLicencePageIsTheLicence) {
    ASSERT_TRUE(command::available("makensis")) << "needs nsis";
    const fs::path work = fs::path(testing::TempDir()) / ("particles_setup_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::vector<std::string> argv = {"cpack", "-G", "NSIS", "--config", PARTICLES_WIN32_DIR "/CPackConfig.cmake",
                                           "-B", work.string()};
    const command::Result made = command::run(argv);
    ASSERT_EQ(made.status, 0) << command::describe(argv) << "\n" << made.out << made.err;
    // The script CPack gave makensis names the page's text.
    const Bytes script = slurp(work / "_CPack_Packages/win32/NSIS/project.nsi");
    const std::string nsi(script.begin(), script.end());
    const std::string page = "!insertmacro MUI_PAGE_LICENSE \"";
    const size_t at = nsi.find(page);
    ASSERT_NE(at, std::string::npos) << "no licence page";
    const size_t from = at + page.size();
    // Takes the path between the macro's opening quote and the next one, so the comparison uses
    // the file the installer script really names.
    const fs::path shown = nsi.substr(from, nsi.find('"', from) - from);
    const Bytes source = slurp(PARTICLES_SOURCE_DIR "/LICENSE"), text = slurp(shown);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(std::string(text.begin(), text.end()), withWindowsLineEnds(std::string(source.begin(), source.end())))
        << shown;
    fs::remove_all(work);
}

} // namespace
