// What the Wine tests share: the screen they set up, their deadlines, the
// Wine prefix of each test, and the message trace that particles-trace
// writes (PARTICLES_TRACE_FILE), read back.
#pragma once

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "xtest_support.h"

namespace winetest {

inline constexpr uint32_t DESKTOP = 0x3A6EA5;
inline constexpr char TITLE[] = "Virudarazed's Particles";
inline constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;
// The first start of a Wine process with a fresh server takes a while.
inline constexpr int WINE_START_MS = 30000;

#ifdef PARTICLES_WINEPREFIX
// Each test has a Wine prefix of its own, copied from the one that the test
// "wine_prefix" prepared (PARTICLES_WINEPREFIX) into
// PARTICLES_WINE_PREFIXES/<suite>.<test>: its own registry, its own
// C:\ and its own wineserver, so that the tests run side by side and one's
// `wineserver -k` ends only its own Wine. No test runs Wine in the prepared
// prefix itself.

// The running test's prefix.
inline std::filesystem::path prefix() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) throw std::logic_error("a Wine prefix belongs to a test, and no test runs");
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return std::filesystem::path(PARTICLES_WINE_PREFIXES) / name;
}

// The environment entry that points Wine at the test's prefix.
inline std::string prefixVar() { return "WINEPREFIX=" + prefix().string(); }

// Whether a test's prefix shares the prepared prefix's file by a hard link
// instead of a copy: the system's programs, libraries and tables under
// C:\windows, nearly all of its size, which Wine only reads (it rewrites them
// when it updates a prefix made by another version of Wine, and these
// copies are all of the same version). Everything else is copied: Wine
// writes a registry file that has more than one link in place instead of
// replacing it, and a program may rewrite an .ini file the same way.
inline bool sharedWithThePreparedPrefix(const std::filesystem::path &relative) {
    static const std::set<std::string> kinds = {".acm", ".ax",  ".com", ".cpl", ".dll",      ".drv", ".ds", ".exe",
                                                ".mod", ".nls", ".ocx", ".sys", ".msstyles", ".tlb", ".vxd"};
    auto part = relative.begin();
    if (part == relative.end() || *part != "drive_c" || ++part == relative.end() || *part != "windows") return false;
    std::string kind = relative.extension().string();
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::tolower(c); });
    return kinds.count(kind) != 0;
}

// The test's prefix made anew from the prepared one; what an earlier try of
// the same test left there goes first.
inline ::testing::AssertionResult makePrefix() {
    namespace fs = std::filesystem;
    const fs::path from = PARTICLES_WINEPREFIX, to = prefix();
    std::error_code error;
    if (!fs::is_regular_file(from / "system.reg", error))
        return ::testing::AssertionFailure() << "no prepared Wine prefix at " << from << " (the test wine_prefix makes it)";
    fs::remove_all(to, error);
    if (error) return ::testing::AssertionFailure() << "cannot remove the old " << to << ": " << error.message();
    fs::create_directories(to.parent_path(), error);
    if (!error) fs::create_directory(to, from, error);
    for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(from), copy = to / relative;
        if (it->is_symlink(error)) fs::copy_symlink(it->path(), copy, error);
        else if (it->is_directory(error)) fs::create_directory(copy, it->path(), error);
        else if (sharedWithThePreparedPrefix(relative)) fs::create_hard_link(it->path(), copy, error);
        else fs::copy_file(it->path(), copy, error);
        if (error) return ::testing::AssertionFailure() << "cannot copy " << it->path() << ": " << error.message();
    }
    if (error) return ::testing::AssertionFailure() << "cannot copy " << from << ": " << error.message();
    return ::testing::AssertionSuccess();
}

// Ends the test's Wine: its wineserver, and with it every Windows process of
// the prefix.
inline void killWine() {
    xtest::Child k = xtest::spawn({WINESERVER_PROGRAM, "-k"}, {prefixVar()});
    xtest::waitExit(k, 10000);
    xtest::stop(k);
}

// The test's prefix goes once the test has passed (its Wine ended first);
// a failed test's stays to be looked into, until the test's next run. With
// the prefix goes the folder that its wineserver kept its socket in, which
// Wine leaves behind, named after the prefix's device and inode: under
// /tmp/.wine-<uid>, or, with Debian's Wine, under the temporary folder
// that the prefix's file "wineserver" names.
inline void removePrefixIfPassed() {
    namespace fs = std::filesystem;
    if (::testing::Test::HasFailure()) return;
    const fs::path folder = prefix();
    std::error_code ignored;
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        char name[64];
        std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        std::string debianFolder;
        std::getline(std::ifstream(folder / "wineserver"), debianFolder);
        if (!debianFolder.empty() && debianFolder.find('/') == std::string::npos)
            fs::remove_all(fs::temp_directory_path(ignored) / debianFolder / name, ignored);
        fs::remove_all(fs::path("/tmp/.wine-" + std::to_string(getuid())) / name, ignored);
    }
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) ADD_FAILURE() << "cannot remove " << folder << ": " << error.message();
}

// The processes of the test's prefix whose command line (arguments joined by
// spaces) holds `text`. Wine hands its environment, WINEPREFIX included, down
// to the Windows processes it starts, so a process of another test's prefix,
// running beside this one, is not counted.
inline int prefixProcesses(const std::string &text) {
    const std::string mark = prefixVar();
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream env(entry.path() / "environ", std::ios::binary);
        bool ours = false;
        for (std::string var; !ours && std::getline(env, var, '\0');) ours = var == mark;
        if (!ours) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::replace(line.begin(), line.end(), '\0', ' ');
        count += line.find(text) != std::string::npos;
    }
    return count;
}

// Where the screensaver keeps its settings: %APPDATA%\particles of the
// prefix's user, who is the user running the tests.
inline std::filesystem::path settingsFolder() {
    const passwd *user = getpwuid(getuid());
    return prefix() / "drive_c/users" / (user ? user->pw_name : "") / "AppData/Roaming/particles";
}
#endif

// The trace's lines, without empty ones; the Windows C runtime writes text
// files with CR LF, so a trailing CR goes too.
inline std::vector<std::string> readLines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The lines indented, one a line, for a failure message.
inline std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += "  " + l + "\n";
    return out;
}

} // namespace winetest
