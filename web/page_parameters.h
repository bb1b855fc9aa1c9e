// The page's URL parameters: the command line's start options by their
// names without the dashes (?colours=ice-blue&zoom=2&seed=1a2b), and the
// page's own: fps, frames and panel. A refused parameter leaves its default
// in place and gives one line for the page to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commandline.h"

inline constexpr uint32_t PAGE_MAX_FRAMES = 1000000000u;

struct PageParameters {
    StartChoices start;
    // At most this many frames a second (up to MAX_FRAMES_PER_SECOND); 0:
    // one at each of the display's refreshes.
    uint32_t fps = 0;
    // Stop after this many frames (for a picture that repeats).
    std::optional<uint32_t> frames;
    bool panel = true; // false: no control shows (a wallpaper)
    std::vector<std::string> refusals;

    bool fpsGiven = false, panelGiven = false;
};

// Reads one parameter, as the page's address gives it (decoded). A refusal
// goes to `p.refusals` as one line that says what stays: "the default is
// used.", or for a parameter given again "the first value is used."; the
// refused parameter changes nothing.
void readPageParameter(PageParameters &p, const std::string &name, const std::string &value);
