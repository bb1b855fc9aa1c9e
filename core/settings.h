// The settings record, its defaults and the option table shared by the
// Options dialog, the option commands and the headless runner.
#pragma once

#include <cstdint>

// Fixed16: 32 bits with 16 fraction bits; 0x10000 is one pixel.
using Fixed16 = uint32_t;

// Every field is 32 bits; the order is part of the record.
struct Settings {
    int32_t tailsChoice;
    uint32_t fadeAmount;
    int32_t sizeChoice;
    int32_t startChoice;
    int32_t windowChoice;
    uint32_t imageWidth;
    uint32_t imageHeight;
    uint32_t pixelCount;
    int32_t zoomChoice;
    uint32_t zoomShift;
    int32_t countChoice;
    uint32_t particleCount;
    int32_t detectChoice;
    Fixed16 detectDistance;
    int32_t forceChoice;
    uint32_t forceShift;
    int32_t repulsionChoice;
    uint32_t repulsionPeriod;
    uint32_t cycleCounter;
    int32_t limitChoice;
    uint32_t crowdLimit;
    int32_t colourChoice;
};
static_assert(sizeof(Settings) == 22 * 4);

// Control IDs of the dialog's buttons.
enum : int32_t {
    ID_TAILS_SHORT = 11, ID_TAILS_MEDIUM = 12, ID_TAILS_LONG = 13,
    ID_SIZE_SMALL = 21, ID_SIZE_MEDIUM = 22, ID_SIZE_BIG = 23,
    ID_START_RANDOM = 31, ID_START_HORIZONTAL = 32, ID_START_VERTICAL = 33, ID_START_EXPLOSION = 34,
    ID_WINDOW_400 = 41, ID_WINDOW_640 = 42, ID_WINDOW_800 = 43, ID_WINDOW_DESKTOP = 44,
    ID_ZOOM_1X = 111, ID_ZOOM_2X = 112, ID_ZOOM_4X = 113,
    ID_COUNT_100 = 51, ID_COUNT_300 = 52, ID_COUNT_600 = 53,
    ID_DETECT_16 = 61, ID_DETECT_32 = 62, ID_DETECT_64 = 63,
    ID_FORCE_NORMAL = 71, ID_FORCE_STRONG = 72, ID_FORCE_SUPER = 73,
    ID_REPULSION_2000 = 81, ID_REPULSION_10000 = 82, ID_REPULSION_65000 = 83, ID_REPULSION_NOW = 84,
    ID_LIMIT_20 = 91, ID_LIMIT_50 = 92, ID_LIMIT_100 = 93, ID_LIMIT_NONE = 94,
    ID_COLOUR_OLD_MOVIE = 101, ID_COLOUR_GAS_FIRE = 102, ID_COLOUR_ICE_BLUE = 103,
    ID_COLOUR_LIME_GREEN = 104, ID_COLOUR_CHERRY_RED = 105, ID_COLOUR_ORANGE_FIRE = 106,
    ID_RESET = 1001,
};

// The values every run starts from. pixelCount stays 0 until the first
// rebuild of the work block.
inline constexpr Settings DEFAULT_SETTINGS = {
    .tailsChoice = ID_TAILS_MEDIUM,
    .fadeAmount = 4,
    .sizeChoice = ID_SIZE_MEDIUM,
    .startChoice = ID_START_EXPLOSION,
    .windowChoice = ID_WINDOW_400,
    .imageWidth = 400,
    .imageHeight = 300,
    .pixelCount = 0,
    .zoomChoice = ID_ZOOM_1X,
    .zoomShift = 0,
    .countChoice = ID_COUNT_300,
    .particleCount = 300,
    .detectChoice = ID_DETECT_32,
    .detectDistance = 0x200000, // 32 pixels
    .forceChoice = ID_FORCE_NORMAL,
    .forceShift = 8,
    .repulsionChoice = ID_REPULSION_2000,
    .repulsionPeriod = 2000,
    .cycleCounter = 0,
    .limitChoice = ID_LIMIT_50,
    .crowdLimit = 50,
    .colourChoice = ID_COLOUR_ORANGE_FIRE,
};

struct OptionButton {
    int32_t id;
    const char *caption;
    // The number the button stands for (fadeAmount, zoomShift, particleCount,
    // ...); for window sizes the width, with the height in `value2`.
    uint32_t value;
    uint32_t value2;
    const char *word; // its value on the command line (--zoom 4), nullptr for push buttons
};

// What a change of option asks for once the settings are written.
enum class Rebuild : uint8_t {
    none,
    restartParticles, // initParticles() over the existing picture
    rebuildPalette,   // buildPalette()
    blockRebuild,     // release, rebuildWorkBlock()
    fullRebuild,      // release, placeImage(), rebuildWorkBlock(); the window side then sets the region
};

struct OptionGroup {
    const char *caption;
    int32_t firstId;   // the range CheckRadioButton marks
    int32_t lastId;
    int32_t Settings::*choice;
    const OptionButton *buttons;
    int buttonCount;   // radio buttons only; "now!" is listed apart
    uint32_t Settings::*value; // the setting a button's value goes to, or nullptr
    Rebuild rebuild;           // what a click on one of its buttons asks for
    bool guarded;              // a click on the selected button changes nothing
    const char *option;        // the group on the command line: "--zoom", with its buttons' words
    const char *alias;         // the same option by another name ("--colors"), or nullptr
};

inline constexpr int OPTION_GROUP_COUNT = 11;
extern const OptionGroup OPTION_GROUPS[OPTION_GROUP_COUNT];

inline constexpr OptionButton NOW_BUTTON = {ID_REPULSION_NOW, "now!", 0, 0, nullptr};
inline constexpr OptionButton RESET_BUTTON = {ID_RESET, "Reset to default", 0, 0, nullptr};

// The radio button with this ID, or nullptr; `group` receives its group.
const OptionButton *findOptionButton(int32_t id, const OptionGroup **group = nullptr);

// True for every ID that is a button of the dialog, push buttons included.
bool isDialogButton(int32_t id);
