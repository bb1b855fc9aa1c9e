#include "settings.h"

namespace {

constexpr OptionButton TAILS[] = {
    {ID_TAILS_SHORT, "short", 8, 0},
    {ID_TAILS_MEDIUM, "medium", 4, 0},
    {ID_TAILS_LONG, "long", 1, 0},
};
constexpr OptionButton SIZES[] = {
    {ID_SIZE_SMALL, "small", 0, 0},
    {ID_SIZE_MEDIUM, "medium", 0, 0},
    {ID_SIZE_BIG, "big", 0, 0},
};
constexpr OptionButton STARTS[] = {
    {ID_START_RANDOM, "random", 0, 0},
    {ID_START_HORIZONTAL, "horizontal", 0, 0},
    {ID_START_VERTICAL, "vertical", 0, 0},
    {ID_START_EXPLOSION, "explosion", 0, 0},
};
// "desktop" has no fixed size: it takes the screen size of the last layout.
constexpr OptionButton WINDOWS[] = {
    {ID_WINDOW_400, "400x300", 400, 300},
    {ID_WINDOW_640, "640x480", 640, 480},
    {ID_WINDOW_800, "800x600", 800, 600},
    {ID_WINDOW_DESKTOP, "desktop", 0, 0},
};
constexpr OptionButton ZOOMS[] = {
    {ID_ZOOM_1X, "1x", 0, 0},
    {ID_ZOOM_2X, "2x", 1, 0},
    {ID_ZOOM_4X, "4x", 2, 0},
};
constexpr OptionButton COUNTS[] = {
    {ID_COUNT_100, "100", 100, 0},
    {ID_COUNT_300, "300", 300, 0},
    {ID_COUNT_600, "600", 600, 0},
};
constexpr OptionButton DETECTS[] = {
    {ID_DETECT_16, "16 pixels", 0x100000, 0},
    {ID_DETECT_32, "32 pixels", 0x200000, 0},
    {ID_DETECT_64, "64 pixels", 0x400000, 0},
};
constexpr OptionButton FORCES[] = {
    {ID_FORCE_NORMAL, "normal", 8, 0},
    {ID_FORCE_STRONG, "strong", 6, 0},
    {ID_FORCE_SUPER, "super strong", 4, 0},
};
constexpr OptionButton REPULSIONS[] = {
    {ID_REPULSION_2000, "2000 cycles", 2000, 0},
    {ID_REPULSION_10000, "10000 cycles", 10000, 0},
    {ID_REPULSION_65000, "65000 cycles", 65000, 0},
};
constexpr OptionButton LIMITS[] = {
    {ID_LIMIT_20, "20 particles", 20, 0},
    {ID_LIMIT_50, "50 particles", 50, 0},
    {ID_LIMIT_100, "100 particles", 100, 0},
    {ID_LIMIT_NONE, "no limit", 0xFFFFFFFFu, 0},
};
constexpr OptionButton COLOURS[] = {
    {ID_COLOUR_OLD_MOVIE, "old movie", 0, 0},
    {ID_COLOUR_GAS_FIRE, "gas fire", 0, 0},
    {ID_COLOUR_ICE_BLUE, "ice blue", 0, 0},
    {ID_COLOUR_LIME_GREEN, "lime green", 0, 0},
    {ID_COLOUR_CHERRY_RED, "cherry red", 0, 0},
    {ID_COLOUR_ORANGE_FIRE, "orange fire", 0, 0},
};

template <int N>
constexpr OptionGroup group(const char *caption, int32_t Settings::*choice, const OptionButton (&buttons)[N],
                            uint32_t Settings::*value, Rebuild rebuild, bool guarded) {
    return {caption, buttons[0].id, buttons[N - 1].id, choice, buttons, N, value, rebuild, guarded};
}

constexpr bool GUARDED = true, UNGUARDED = false;

} // namespace

// In the order the dialog shows them and showCurrentChoices marks them. The
// window size and the zoom set the image's sides (options.cpp), and a new
// repulsion period starts its cycle anew; the others only write their value.
const OptionGroup OPTION_GROUPS[OPTION_GROUP_COUNT] = {
    group("Tails", &Settings::tailsChoice, TAILS, &Settings::fadeAmount, Rebuild::none, UNGUARDED),
    group("Particle size", &Settings::sizeChoice, SIZES, nullptr, Rebuild::none, UNGUARDED),
    group("Start with", &Settings::startChoice, STARTS, nullptr, Rebuild::restartParticles, GUARDED),
    group("Window size", &Settings::windowChoice, WINDOWS, nullptr, Rebuild::fullRebuild, GUARDED),
    group("Zoom level", &Settings::zoomChoice, ZOOMS, nullptr, Rebuild::fullRebuild, GUARDED),
    group("How many?", &Settings::countChoice, COUNTS, &Settings::particleCount, Rebuild::blockRebuild, GUARDED),
    group("Detection dist.", &Settings::detectChoice, DETECTS, &Settings::detectDistance, Rebuild::none, UNGUARDED),
    group("Forces", &Settings::forceChoice, FORCES, &Settings::forceShift, Rebuild::none, UNGUARDED),
    group("Total repulsion", &Settings::repulsionChoice, REPULSIONS, &Settings::repulsionPeriod, Rebuild::none,
          GUARDED),
    group("Repulsion limit", &Settings::limitChoice, LIMITS, &Settings::crowdLimit, Rebuild::none, UNGUARDED),
    group("Color ambiance", &Settings::colourChoice, COLOURS, nullptr, Rebuild::rebuildPalette, UNGUARDED),
};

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
    return id == ID_REPULSION_NOW || id == ID_RESET || findOptionButton(id) != nullptr;
}
