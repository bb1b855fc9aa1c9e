// What the Wine tests share: the screen they set up, their deadlines, and the
// message trace that particles-trace writes (PARTICLES_TRACE_FILE), read back.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xtest_support.h"

namespace winetest {

inline constexpr uint32_t DESKTOP = 0x3A6EA5;
inline constexpr char TITLE[] = "Virudarazed's Particles";
inline constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;
// The first start of a Wine process with a fresh server takes a while.
inline constexpr int WINE_START_MS = 30000;

#ifdef PARTICLES_WINEPREFIX
// Where the screensaver keeps its settings: %APPDATA%\particles of the
// prefix's user, who is the user running the tests.
inline std::filesystem::path settingsFolder() {
    const passwd *user = getpwuid(getuid());
    return std::filesystem::path(PARTICLES_WINEPREFIX) / "drive_c/users" / (user ? user->pw_name : "") /
           "AppData/Roaming/particles";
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
