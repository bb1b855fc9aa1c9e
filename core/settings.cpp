/*
 * Holds the options as data: an array of buttons for each group, and a row in OPTION_GROUPS that
 * ties the array to the Settings fields it writes and the rebuild it asks for. findOptionButton
 * searches these rows by control ID and hands back pointers into the tables, which stay valid for
 * the whole run.
 */
#include "settings.h"

namespace {

// The value goes to fadeAmount, so the longer the tail, the smaller the number.
constexpr OptionButton TAILS[] = {
    {ID_TAILS_SHORT, "short", 8, 0, "short"},
    {ID_TAILS_MEDIUM, "medium", 4, 0, "medium"},
    {ID_TAILS_LONG, "long", 1, 0, "long"},
};
// The values are 0 because this group has no value field: only the chosen ID is stored. The start
// patterns and the colours work the same way.
constexpr OptionButton SIZES[] = {
    {ID_SIZE_SMALL, "small", 0, 0, "small"},
    {ID_SIZE_MEDIUM, "medium", 0, 0, "medium"},
    {ID_SIZE_BIG, "big", 0, 0, "big"},
};
constexpr OptionButton STARTS[] = {
    {ID_START_RANDOM, "random", 0, 0, "random"},
    {ID_START_HORIZONTAL, "horizontal", 0, 0, "horizontal"},
    {ID_START_VERTICAL, "vertical", 0, 0, "vertical"},
    {ID_START_EXPLOSION, "explosion", 0, 0, "explosion"},
};
// "desktop" has no fixed size: it takes the screen size of the last layout.
constexpr OptionButton WINDOWS[] = {
    {ID_WINDOW_400, "400x300", 400, 300, "400x300"},
    {ID_WINDOW_640, "640x480", 640, 480, "640x480"},
    {ID_WINDOW_800, "800x600", 800, 600, "800x600"},
    {ID_WINDOW_DESKTOP, "desktop", 0, 0, "desktop"},
};
// The value is a shift, not a factor: 2 stands for 4x, since a window side is shifted right by it
// to get the image side.
constexpr OptionButton ZOOMS[] = {
    {ID_ZOOM_1X, "1x", 0, 0, "1"},
    {ID_ZOOM_2X, "2x", 1, 0, "2"},
    {ID_ZOOM_4X, "4x", 2, 0, "4"},
};
constexpr OptionButton COUNTS[] = {
    {ID_COUNT_100, "100", 100, 0, "100"},
    {ID_COUNT_300, "300", 300, 0, "300"},
    {ID_COUNT_600, "600", 600, 0, "600"},
};
// Distances are Fixed16, so 32 pixels is 32 * 0x10000 = 0x200000.
constexpr OptionButton DETECTS[] = {
    {ID_DETECT_16, "16 pixels", 0x100000, 0, "16"},
    {ID_DETECT_32, "32 pixels", 0x200000, 0, "32"},
    {ID_DETECT_64, "64 pixels", 0x400000, 0, "64"},
};
constexpr OptionButton FORCES[] = {
    {ID_FORCE_NORMAL, "normal", 8, 0, "normal"},
    {ID_FORCE_STRONG, "strong", 6, 0, "strong"},
    {ID_FORCE_SUPER, "super strong", 4, 0, "super-strong"},
};
// "now!" has the next ID, 84, but is left out: it is a push button, and the marked range must end
// at 83.
constexpr OptionButton REPULSIONS[] = {
    {ID_REPULSION_2000, "2000 cycles", 2000, 0, "2000"},
    {ID_REPULSION_10000, "10000 cycles", 10000, 0, "10000"},
    {ID_REPULSION_65000, "65000 cycles", 65000, 0, "65000"},
};
// "no limit" is the largest 32-bit value, which no 32-bit count can exceed.
constexpr OptionButton LIMITS[] = {
    {ID_LIMIT_20, "20 particles", 20, 0, "20"},
    {ID_LIMIT_50, "50 particles", 50, 0, "50"},
    {ID_LIMIT_100, "100 particles", 100, 0, "100"},
    {ID_LIMIT_NONE, "no limit", 0xFFFFFFFFu, 0, "none"},
};
constexpr OptionButton COLOURS[] = {
    {ID_COLOUR_OLD_MOVIE, "old movie", 0, 0, "old-movie"},
    {ID_COLOUR_GAS_FIRE, "gas fire", 0, 0, "gas-fire"},
    {ID_COLOUR_ICE_BLUE, "ice blue", 0, 0, "ice-blue"},
    {ID_COLOUR_LIME_GREEN, "lime green", 0, 0, "lime-green"},
    {ID_COLOUR_CHERRY_RED, "cherry red", 0, 0, "cherry-red"},
    {ID_COLOUR_ORANGE_FIRE, "orange fire", 0, 0, "orange-fire"},
};

// Takes the button count from the array's type and the ID range from its first and last entries.
// Each array must therefore list its IDs in ascending order, with no other group's ID in between,
// or CheckRadioButton would get a wrong range.
template <int N>
constexpr OptionGroup group(const char *caption, const char *option, int32_t Settings::*choice,
                            const OptionButton (&buttons)[N], uint32_t Settings::*value, Rebuild rebuild,
                            bool guarded, const char *alias = nullptr) {
    return {caption, buttons[0].id, buttons[N - 1].id, choice, buttons, N, value, rebuild, guarded, option, alias};
}

// Guarded groups are those where a repeated click would lose something: the running picture, or
// the progress of the repulsion cycle. In the others a repeat writes the same value or builds the
// same palette again.
constexpr bool GUARDED = true, UNGUARDED = false;

} // namespace

// In the order the dialog shows them and showCurrentChoices marks them. The
// window size and the zoom set the image's sides (options.cpp), and a new
// repulsion period starts its cycle anew; the others only write their value.
const OptionGroup OPTION_GROUPS[OPTION_GROUP_COUNT] = {
    group("Tails", "--tails", &Settings::tailsChoice, TAILS, &Settings::fadeAmount, Rebuild::none, UNGUARDED),
    group("Particle size", "--particle-size", &Settings::sizeChoice, SIZES, nullptr, Rebuild::none, UNGUARDED),
    group("Start with", "--start", &Settings::startChoice, STARTS, nullptr, Rebuild::restartParticles, GUARDED),
    group("Window size", "--window", &Settings::windowChoice, WINDOWS, nullptr, Rebuild::fullRebuild, GUARDED),
    group("Zoom level", "--zoom", &Settings::zoomChoice, ZOOMS, nullptr, Rebuild::fullRebuild, GUARDED),
    group("How many?", "--count", &Settings::countChoice, COUNTS, &Settings::particleCount, Rebuild::blockRebuild, GUARDED),
    group("Detection dist.", "--detection", &Settings::detectChoice, DETECTS, &Settings::detectDistance, Rebuild::none, UNGUARDED),
    group("Forces", "--forces", &Settings::forceChoice, FORCES, &Settings::forceShift, Rebuild::none, UNGUARDED),
    group("Total repulsion", "--repulsion-every", &Settings::repulsionChoice, REPULSIONS, &Settings::repulsionPeriod, Rebuild::none,
          GUARDED),
    group("Repulsion limit", "--repulsion-limit", &Settings::limitChoice, LIMITS, &Settings::crowdLimit, Rebuild::none, UNGUARDED),
    group("Color ambiance", "--colours", &Settings::colourChoice, COLOURS, nullptr, Rebuild::rebuildPalette, UNGUARDED,
          "--colors"),
};

// IDs are unique across the groups, so the first match is the only one. On a miss `found` is left
// untouched, so a caller must test the returned pointer before using the group.
const OptionButton *findOptionButton(int32_t id, const OptionGroup **found) {
    for (const OptionGroup &g : OPTION_GROUPS) {
        for (int i = 0; i < g.buttonCount; ++i) {
            if (g.buttons[i].id == id) {
                if (found) *found = &g;
                return &g.buttons[i];
            }
        }
    }
    return nullptr;
}

bool isDialogButton(int32_t id) {
    // The two push buttons belong to no group, so the search alone would miss them.
    return id == ID_REPULSION_NOW || id == ID_RESET || findOptionButton(id) != nullptr;
}
