// The Linux program's command line, and what `cmake --install` lays out:
// the files, the desktop entry and metainfo under their validators, the
// manual page, and the icons at their sizes as the icon's script draws them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct CommandLineCase {
    std::vector<std::string> args;
    int status;
    std::string out; // exact, or a prefix when it ends in "..."
    std::string err; // exact, or a prefix when it ends in "..."
};

::testing::AssertionResult matches(const std::string &actual, const std::string &expected) {
    const bool prefix = expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0;
    const std::string wanted = prefix ? expected.substr(0, expected.size() - 3) : expected;
    if (prefix ? actual.compare(0, wanted.size(), wanted) == 0 : actual == wanted)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got \"" << actual << "\", expected \"" << expected << "\"";
}

// Without DISPLAY, so that the options plainly need no display, and the bad
// arguments are refused before the program looks for one.
TEST(CommandLine, AnswersHelpAndVersionRefusesAnythingElse) {
    const std::string refused = "particles: unexpected argument ";
    const CommandLineCase cases[] = {
        {{"--help"}, 0, "Usage: particles [OPTION]...\n...", ""},
        {{"--version"}, 0, "Virudarazed's Particles " PARTICLES_VERSION "\n", ""},
        {{"--verbose"}, 2, "", refused + "\"--verbose\" (try --help)\n"},
        {{"-h"}, 2, "", refused + "\"-h\" (try --help)\n"},
        {{"particles.png"}, 2, "", refused + "\"particles.png\" (try --help)\n"},
        {{""}, 2, "", refused + "\"\" (try --help)\n"},
        {{"--help", "--version"}, 2, "", refused + "\"--version\" (try --help)\n"},
        {{"--version", "now"}, 2, "", refused + "\"now\" (try --help)\n"},
        {{"x", "--help"}, 2, "", refused + "\"x\" (try --help)\n"},
        // Without arguments it starts as before, and here finds no display.
        {{}, 1, "", "particles: cannot open display: DISPLAY is not set\n"},
    };
    for (const CommandLineCase &c : cases) {
        std::vector<std::string> argv = {PARTICLES_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(command::describe(argv));
        const command::Result r = command::run(argv, {"DISPLAY"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(matches(r.out, c.out)) << "standard output";
        EXPECT_TRUE(matches(r.err, c.err)) << "standard error";
    }
}

// Every setting by the Options dialog's names, the pace and the places to
// draw: each value the program takes gets it as far as the display (none
// here), anything else is refused with one line and 2 before it looks.
TEST(CommandLine, TakesEveryOptionWithItsValuesAndRefusesOthersAndRepeats) {
    struct Option {
        std::string name;
        std::vector<std::string> values;
        bool together; // given in the one command line with one of each
    };
    // Each group of the option table with every word of its buttons, and by
    // its other name with the first and the last.
    std::vector<Option> options;
    for (const OptionGroup &g : OPTION_GROUPS) {
        std::vector<std::string> words;
        for (int b = 0; b < g.buttonCount; ++b) words.push_back(g.buttons[b].word);
        options.push_back({g.option, words, true});
        if (g.alias) options.push_back({g.alias, {words.front(), words.back()}, false});
    }
    const std::vector<Option> others = {
        {"--seed", {"0", "1", "0x1f", "DEADBEEF", "ffffffff"}, true},
        {"--fps", {"0", "1", "30", "1000"}, true},
        {"--monitor", {"0", "3"}, false},
        {"--window-id", {"1", "4194305", "0x400001"}, false},
    };
    options.insert(options.end(), others.begin(), others.end());
    const std::string noDisplay = "particles: cannot open display: DISPLAY is not set\n";
    std::vector<CommandLineCase> cases;
    std::vector<std::string> everything;
    for (const auto &[option, values, together] : options) {
        for (const std::string &value : values) cases.push_back({{option, value}, 1, "", noDisplay});
        // Repeated, even with the same value: refused, not the last one taken.
        cases.push_back({{option, values[0], option, values[0]}, 2, "", "particles: " + option + " given twice\n"});
        if (together) everything.insert(everything.end(), {option, values.back()});
    }
    cases.push_back({everything, 1, "", noDisplay});
    for (const char *flag : {"--root", "--show-fps"}) {
        cases.push_back({{flag}, 1, "", noDisplay});
        cases.push_back({{flag, flag}, 2, "", "particles: " + std::string(flag) + " given twice\n"});
    }
    const std::vector<CommandLineCase> refusals = {
        {{"--tails", "longer"}, 2, "", "particles: --tails takes short, medium or long, not 'longer'\n"},
        {{"--colours", "orange fire"}, 2, "",
         "particles: --colours takes old-movie, gas-fire, ice-blue, lime-green, cherry-red or orange-fire, not "
         "'orange fire'\n"},
        {{"--zoom", "1x"}, 2, "", "particles: --zoom takes 1, 2 or 4, not '1x'\n"},
        {{"--window", "1024x768"}, 2, "", "particles: --window takes 400x300, 640x480, 800x600 or desktop, not "
                                          "'1024x768'\n"},
        {{"--count"}, 2, "", "particles: --count takes 100, 300 or 600\n"},
        {{"--seed", "123456789"}, 2, "", "particles: --seed takes 1 to 8 hex digits, not '123456789'\n"},
        {{"--seed", "-1"}, 2, "", "particles: --seed takes 1 to 8 hex digits, not '-1'\n"},
        {{"--fps", "1001"}, 2, "", "particles: --fps takes a whole number from 0 to 1000, not '1001'\n"},
        {{"--fps", "30.5"}, 2, "", "particles: --fps takes a whole number from 0 to 1000, not '30.5'\n"},
        {{"--fps", "-1"}, 2, "", "particles: --fps takes a whole number from 0 to 1000, not '-1'\n"},
        {{"--fps"}, 2, "", "particles: --fps takes a whole number from 0 to 1000\n"},
        // One option by two names: a repeat across them is a repeat.
        {{"--colours", "ice-blue", "--colors", "gas-fire"}, 2, "", "particles: --colors given twice\n"},
        {{"--colors", "ice-blue", "--colours", "ice-blue"}, 2, "", "particles: --colours given twice\n"},
        {{"--colors", "blue"}, 2, "",
         "particles: --colors takes old-movie, gas-fire, ice-blue, lime-green, cherry-red or orange-fire, not "
         "'blue'\n"},
        {{"--window-id", "0"}, 2, "", "particles: --window-id takes a window's ID, in decimal or 0x hex, not '0'\n"},
        {{"--window-id", "0xg"}, 2, "", "particles: --window-id takes a window's ID, in decimal or 0x hex, not '0xg'\n"},
        {{"--monitor", "-1"}, 2, "", "particles: --monitor takes a monitor's number, 0 for the first, not '-1'\n"},
        // The window named wins over --root, in either order (as the
        // screensaver's preview adds it to a command line with --root).
        {{"--root", "--window-id", "7"}, 1, "", noDisplay},
        {{"--window-id", "7", "--root"}, 1, "", noDisplay},
        {{"--monitor", "1", "--root"}, 2, "", "particles: --monitor does not go with --root or --window-id\n"},
        // The bad value is refused whatever comes after it.
        {{"--zoom", "3", "--help"}, 2, "", "particles: --zoom takes 1, 2 or 4, not '3'\n"},
        {{"--zoom", "2", "--help"}, 2, "", "particles: unexpected argument \"--help\" (try --help)\n"},
    };
    cases.insert(cases.end(), refusals.begin(), refusals.end());
    for (const CommandLineCase &c : cases) {
        std::vector<std::string> argv = {PARTICLES_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(command::describe(argv));
        const command::Result r = command::run(argv, {"DISPLAY", "XSCREENSAVER_WINDOW"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(matches(r.out, c.out)) << "standard output";
        EXPECT_TRUE(matches(r.err, c.err)) << "standard error";
    }
    // The screensaver's window, from its variable: a bad one is refused.
    const command::Result r = command::run({PARTICLES_PROGRAM}, {"DISPLAY", "XSCREENSAVER_WINDOW=0x12z"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "particles: XSCREENSAVER_WINDOW is not a window ID: '0x12z'\n");
}

// Words split at spaces, as the screensaver splits a command line.
std::vector<std::string> words(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// One install of the build tree into a scratch prefix for each test.
class Installed : public ::testing::Test {
protected:
    static inline fs::path prefix;

    static void SetUpTestSuite() {
        prefix = fs::path(testing::TempDir()) / ("particles_install_" + std::to_string(getpid()));
        fs::remove_all(prefix);
        const std::vector<std::string> argv = {"cmake", "--install", PARTICLES_BUILD_DIR, "--prefix", prefix.string()};
        const command::Result r = command::run(argv);
        ASSERT_EQ(r.status, 0) << command::describe(argv) << "\n" << r.out << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(prefix); }

    static std::set<std::string> files() {
        std::set<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(prefix))
            if (!entry.is_directory()) names.insert(fs::relative(entry.path(), prefix).string());
        return names;
    }
};

const int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

TEST_F(Installed, PutsTheProgramMenuEntryIconsMetainfoAndManualPageInPlace) {
    std::set<std::string> expected = {
        "bin/particles",
        "share/applications/org.example.particles.desktop",
        "share/metainfo/org.example.particles.metainfo.xml",
        "share/man/man6/particles.6.gz",
        "share/doc/particles/copyright",
        "share/doc/particles/changelog.gz",
        "libexec/xscreensaver/particles",
        "share/xscreensaver/config/particles.xml",
    };
    for (int size : ICON_SIZES)
        expected.insert("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/org.example.particles.png");
    EXPECT_EQ(files(), expected);
    const command::Result r = command::run({(prefix / "bin/particles").string(), "--version"});
    EXPECT_EQ(r.out, "Virudarazed's Particles " PARTICLES_VERSION "\n");
}

// The screensaver's way in starts the installed program, at the settings'
// default pace unless told another: its own --fps comes first, so a --help
// after it is an odd argument, not the program's help.
TEST_F(Installed, TheScreensaversWayInStartsTheProgramAtThirtyFramesASecond) {
    const std::string hack = (prefix / "libexec/xscreensaver/particles").string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--root"}, "particles: cannot open display: DISPLAY is not set\n"},
        {{"--help"}, "particles: unexpected argument \"--help\" (try --help)\n"},
        {{"--root", "--fps", "1001"}, "particles: --fps takes a whole number from 0 to 1000, not '1001'\n"},
    };
    for (const auto &[args, err] : cases) {
        std::vector<std::string> argv = {hack};
        argv.insert(argv.end(), args.begin(), args.end());
        const command::Result r = command::run(argv, {"DISPLAY", "XSCREENSAVER_WINDOW"});
        EXPECT_EQ(r.err, err) << command::describe(argv);
    }
}

// Every command line the screensaver's settings, as installed, can make:
// each option of each choice, the frame rate's ends and default, the
// readout, and one of each choice together. The program takes them all (and
// then looks for the display, which is not there).
TEST_F(Installed, EveryValueTheScreensaversSettingsCanGiveIsTaken) {
    const std::string xml = slurp(prefix / "share/xscreensaver/config/particles.xml");
    ASSERT_FALSE(xml.empty());
    const std::regex command(R"re(<command arg="([^"]*)"/>)re"), argSet(R"re(arg-set="([^"]*)")re"),
        number(R"re(<number[^>]*arg="([^"]*)"[^>]*low="(\d+)"[^>]*high="(\d+)"[^>]*default="(\d+)")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, command));
    const std::string base = m[1];
    EXPECT_EQ(base, "--root");
    std::vector<std::string> lines;
    std::set<std::string> options; // each option once, for the line with one of each
    std::string together = base;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), argSet); it != std::sregex_iterator(); ++it) {
        const std::string arg = (*it)[1];
        lines.push_back(base + " " + arg);
        if (options.insert(words(arg)[0]).second) together += " " + arg;
    }
    // Every button of the table but the one a choice shows by default, and the readout.
    size_t choices = 1;
    for (const OptionGroup &g : OPTION_GROUPS) choices += static_cast<size_t>(g.buttonCount - 1);
    EXPECT_EQ(lines.size(), choices) << "the choices' options other than their defaults, and the readout";
    ASSERT_TRUE(std::regex_search(xml, m, number));
    const std::string fps = m[1];
    EXPECT_EQ(fps, "--fps %");
    EXPECT_EQ(m[4].str(), "30");
    for (int i : {2, 3, 4}) {
        const std::string value = fps.substr(0, fps.find('%')) + m[i].str();
        lines.push_back(base + " " + value);
        if (i == 4) together += " " + value;
    }
    lines.push_back(together);
    for (const std::string &line : lines) {
        std::vector<std::string> argv = {(prefix / "bin/particles").string()};
        for (const std::string &w : words(line)) argv.push_back(w);
        const command::Result r = command::run(argv, {"DISPLAY", "XSCREENSAVER_WINDOW"});
        EXPECT_EQ(r.status, 1) << line << ": " << r.err;
        EXPECT_EQ(r.err, "particles: cannot open display: DISPLAY is not set\n") << line;
    }
}

// The options the program's --help lists: "  --fps N ...", one a line.
std::vector<std::string> optionsOfTheHelp(const std::string &program) {
    const command::Result help = command::run({program, "--help"});
    std::vector<std::string> options;
    const std::regex line(R"re(^  (--[a-z][a-z-]*))re");
    std::istringstream in(help.out);
    std::smatch m;
    for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, m, line)) options.push_back(m[1]);
    return options;
}

// The screensaver's window is filled unless another size is chosen: there
// "desktop" is the window size a choice shows by default.
int32_t saverDefault(const OptionGroup &g) {
    return g.choice == &Settings::windowChoice ? ID_WINDOW_DESKTOP : DEFAULT_SETTINGS.*g.choice;
}

// The installed manual page and screensaver settings against the option
// table and the program: each group with its option, other name and every
// value in the table's order, and the program's other options, no more.
TEST_F(Installed, TheManualPageAndTheScreensaversSettingsListTheOptionsOfTheTableAndTheProgram) {
    const std::vector<std::string> helped = optionsOfTheHelp((prefix / "bin/particles").string());
    ASSERT_GT(helped.size(), static_cast<size_t>(OPTION_GROUP_COUNT)) << "no options in --help";
    std::set<std::string> others(helped.begin(), helped.end());
    for (const OptionGroup &g : OPTION_GROUPS) {
        EXPECT_EQ(others.erase(g.option), 1u) << g.option << " is not in --help";
        if (g.alias) {
            EXPECT_EQ(others.erase(g.alias), 1u) << g.alias << " is not in --help";
        }
    }

    // The page as man shows it, a paragraph a line: each option's tag
    // ("--zoom 1|2|4") and what follows it up to the next.
    const command::Result man = command::run({"man", "-l", (prefix / "share/man/man6/particles.6.gz").string()},
                                             {"MANWIDTH=1000", "MAN_KEEP_FORMATTING", "MANPAGER=cat", "PAGER=cat"});
    ASSERT_EQ(man.status, 0) << man.err;
    const size_t from = man.out.find("\nOPTIONS\n"), to = man.out.find("\nENVIRONMENT\n");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << man.out;
    std::vector<std::pair<std::string, std::string>> tags; // option, the rest of its paragraph
    {
        std::istringstream in(man.out.substr(from, to - from));
        const std::regex tag(R"re(^       (--[a-z][a-z-]*) ?(.*)$)re");
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (std::regex_match(line, m, tag)) tags.emplace_back(m[1], m[2]);
            else if (!tags.empty() && line.rfind("              ", 0) == 0) tags.back().second += " " + line.substr(14);
        }
    }
    ASSERT_GE(tags.size(), static_cast<size_t>(OPTION_GROUP_COUNT)) << man.out;
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g) {
        const OptionGroup &group = OPTION_GROUPS[g];
        SCOPED_TRACE(group.option);
        std::string values;
        for (int b = 0; b < group.buttonCount; ++b) values += (b ? "|" : "") + std::string(group.buttons[b].word);
        EXPECT_EQ(tags[g].first, group.option);
        EXPECT_EQ(tags[g].second.rfind(values + " ", 0), 0u) << tags[g].second;
        if (group.alias) {
            EXPECT_NE(tags[g].second.find(group.alias), std::string::npos) << tags[g].second;
        }
    }
    std::set<std::string> paged;
    for (size_t t = OPTION_GROUP_COUNT; t < tags.size(); ++t) paged.insert(tags[t].first);
    EXPECT_EQ(paged, others) << "the manual page's other options against --help's";

    // The settings: a choice per group, named by its option, offering the
    // group's buttons by their words, each but the default with its option.
    const std::string xml = slurp(prefix / "share/xscreensaver/config/particles.xml");
    const std::regex select(R"re(<select id="([^"]*)">([\s\S]*?)</select>)re"),
        option(R"re(<option id="([^"]*)" _label="([^"]*)"( arg-set="([^"]*)")?/>)re");
    std::vector<std::smatch> selects(std::sregex_iterator(xml.begin(), xml.end(), select), std::sregex_iterator());
    ASSERT_EQ(selects.size(), static_cast<size_t>(OPTION_GROUP_COUNT)) << xml;
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g) {
        const OptionGroup &group = OPTION_GROUPS[g];
        SCOPED_TRACE(group.option);
        EXPECT_EQ("--" + selects[g][1].str(), group.option);
        const std::string body = selects[g][2];
        std::vector<std::smatch> offered(std::sregex_iterator(body.begin(), body.end(), option),
                                         std::sregex_iterator());
        ASSERT_EQ(offered.size(), static_cast<size_t>(group.buttonCount)) << body;
        for (int b = 0; b < group.buttonCount; ++b) {
            const OptionButton &button = group.buttons[b];
            EXPECT_EQ(offered[b][1].str(), button.word);
            EXPECT_NE(offered[b][2].str().find(button.caption), std::string::npos) << offered[b][2];
            if (button.id == saverDefault(group)) {
                EXPECT_FALSE(offered[b][3].matched) << button.word << " is the default";
            } else {
                EXPECT_EQ(offered[b][4].str(), std::string(group.option) + " " + button.word);
            }
        }
    }
    // The frame rate and the readout, by options the program has.
    for (const char *arg : {"arg=\"--fps %\"", "arg-set=\"--show-fps\""})
        EXPECT_NE(xml.find(arg), std::string::npos) << arg;
    EXPECT_TRUE(others.count("--fps") && others.count("--show-fps"));
}

TEST_F(Installed, DesktopEntryAndMetainfoPassTheirValidators) {
    const fs::path entry = prefix / "share/applications/org.example.particles.desktop";
    const fs::path metainfo = prefix / "share/metainfo/org.example.particles.metainfo.xml";
    ASSERT_TRUE(command::available("desktop-file-validate")) << "needs desktop-file-utils";
    ASSERT_TRUE(command::available("appstreamcli")) << "needs appstream";
    const command::Result desktop = command::run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    EXPECT_EQ(desktop.out + desktop.err, "") << "hints or warnings";
    const command::Result appstream = command::run({"appstreamcli", "validate", "--no-net", "--pedantic",
                                                    metainfo.string()});
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;

    // The entry starts the installed program with the installed icon; the
    // metainfo names the entry and carries this version's release.
    const std::string text = slurp(entry);
    EXPECT_NE(text.find("\nExec=particles\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=org.example.particles\n"), std::string::npos) << text;
    const std::string info = slurp(metainfo);
    EXPECT_NE(info.find("<launchable type=\"desktop-id\">org.example.particles.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(info.find("<release version=\"" PARTICLES_VERSION "\""), std::string::npos) << info;
}

TEST_F(Installed, ManualPageRendersWithoutWarnings) {
    ASSERT_TRUE(command::available("man")) << "needs man-db";
    const command::Result r = command::run(
        {"man", "--warnings", "-l", (prefix / "share/man/man6/particles.6.gz").string()},
        {"MANWIDTH=80", "MAN_KEEP_FORMATTING", "MANPAGER=cat", "PAGER=cat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "groff warnings";
    // The page is the version's and documents both options.
    EXPECT_NE(r.out.find("Virudarazed's Particles " PARTICLES_VERSION), std::string::npos) << r.out;
    for (const char *option : {"--help", "--version"}) EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(Installed, IconsHaveTheirSizesAndAreWhatTheIconScriptDraws) {
    ASSERT_TRUE(command::available("python3")) << "needs python3";
    const fs::path redrawn = fs::path(testing::TempDir()) / ("particles_icons_" + std::to_string(getpid()));
    fs::create_directories(redrawn);
    const std::vector<std::string> argv = {"python3", PARTICLES_SOURCE_DIR "/resources/make_caticon.py", "--icons",
                                           redrawn.string()};
    const command::Result r = command::run(argv);
    ASSERT_EQ(r.status, 0) << command::describe(argv) << "\n" << r.err;
    for (int size : ICON_SIZES) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        SCOPED_TRACE(name);
        const std::string png = slurp(prefix / "share/icons/hicolor" / name / "apps/org.example.particles.png");
        ASSERT_GE(png.size(), 24u);
        ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        // IHDR's width and height, big-endian, after the signature and the chunk's length and type.
        auto be32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
                   static_cast<unsigned char>(png[at + 1]) << 16 | static_cast<unsigned char>(png[at + 2]) << 8 |
                   static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(be32(16), static_cast<uint32_t>(size));
        EXPECT_EQ(be32(20), static_cast<uint32_t>(size));
        EXPECT_EQ(png, slurp(redrawn / (name + ".png"))) << "run resources/make_caticon.py --icons packaging/icons";
    }
    fs::remove_all(redrawn);
}


// README.md's option list, between its marker lines, is the one
// particles-options writes from the option table (build/options.md, the
// target readme-options): an option renamed in the table is renamed there.
TEST(OptionLists, TheReadmesIsTheOneWrittenFromTheTable) {
    const std::string written = slurp(PARTICLES_BUILD_DIR "/options.md");
    ASSERT_FALSE(written.empty()) << "no " PARTICLES_BUILD_DIR "/options.md";
    const std::string readme = slurp(PARTICLES_SOURCE_DIR "/README.md");
    const std::string begin = "<!-- options begin -->\n", end = "\n<!-- options end -->\n";
    const size_t from = readme.find("\n" + begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos) << "README.md has no line " << begin;
    ASSERT_NE(to, std::string::npos) << "README.md has no line " << end;
    ASSERT_LT(from, to) << "README.md's options end before they begin";
    EXPECT_EQ(readme.find("\n" + begin, from + 1), std::string::npos) << "README.md's options begin twice";
    const size_t start = from + 1 + begin.size();
    EXPECT_EQ(readme.substr(start, to + 1 - start), written)
        << "put " PARTICLES_BUILD_DIR "/options.md (cmake --build BUILD --target readme-options) between the markers";
}

} // namespace
