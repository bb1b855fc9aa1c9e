// The scenes shared by the tests, the benchmarks and the headless runner: a
// screen, a seed, Options clicks applied in order from the defaults, and the
// frames to run before measuring, so the picture has the tails it has after a
// while. The runner reproduces one with --screen, --seed and an --at 0:ID per
// click (scenarioRunnerArguments).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "appstate.h"
#include "frame.h"
#include "options.h"
#include "run.h"

inline constexpr int MAX_SCENARIO_CLICKS = 8;

struct Scenario {
    const char *name;
    uint32_t screenWidth, screenHeight;
    uint32_t seed;
    uint32_t warmUpFrames;
    int clickCount;
    int32_t clicks[MAX_SCENARIO_CLICKS];
};

inline constexpr Scenario SCENARIOS[] = {
    {"defaults", 1024, 768, 0xF00DF00Du, 600, 0, {}},
    {"800x600_600_64px_nolimit_big", 1024, 768, 0x5EED0001u, 600, 5,
     {ID_WINDOW_800, ID_COUNT_600, ID_DETECT_64, ID_LIMIT_NONE, ID_SIZE_BIG}},
    {"desktop_1920x1080_600", 1920, 1080, 0x5EED0002u, 600, 2, {ID_WINDOW_DESKTOP, ID_COUNT_600}},
    {"desktop_3840x2160_600", 3840, 2160, 0x5EED0003u, 600, 2, {ID_WINDOW_DESKTOP, ID_COUNT_600}},
};
inline constexpr int SCENARIO_COUNT = static_cast<int>(sizeof SCENARIOS / sizeof SCENARIOS[0]);

// The scene's state before its warm-up frames: a fresh start on its screen
// with its seed, then its clicks. Releases any current block first.
inline void startScenario(const Scenario &scenario) {
    startRun(scenario.seed, static_cast<int32_t>(scenario.screenWidth), static_cast<int32_t>(scenario.screenHeight));
    for (int i = 0; i < scenario.clickCount; ++i) clickOption(scenario.clicks[i]);
}

// The scene after its warm-up frames, the state its measurements start from.
inline void playScenario(const Scenario &scenario) {
    startScenario(scenario);
    for (uint32_t f = 0; f < scenario.warmUpFrames; ++f) computeFrame();
}

// Longer seeded runs on a 1024 x 768 screen that also click while they run,
// for the golden digests: a scene whose warmUpFrames is the length of the
// run, and clicks before frame F of it.
struct TimedClick {
    uint32_t frame;
    int32_t id;
};
inline constexpr int MAX_LATER_CLICKS = 4;

struct ScriptedRun {
    Scenario scene;
    int laterCount;
    TimedClick later[MAX_LATER_CLICKS];
};

// "defaults" crosses the first burst (frames 2000 to 2049) and ends after it.
inline constexpr ScriptedRun SCRIPTED_RUNS[] = {
    {{"defaults_2100", 1024, 768, 0xF00DF00Du, 2100, 0, {}}, 0, {}},
    {{"big_600_gas_random", 1024, 768, 0x12345678u, 700, 4,
      {ID_COUNT_600, ID_SIZE_BIG, ID_COLOUR_GAS_FIRE, ID_START_RANDOM}},
     1, {{300, ID_REPULSION_NOW}}},
    {{"zoom4_640_strong_nolimit", 1024, 768, 0xCAFEu, 600, 6,
      {ID_ZOOM_4X, ID_WINDOW_640, ID_FORCE_STRONG, ID_LIMIT_NONE, ID_DETECT_64, ID_TAILS_SHORT}},
     0, {}},
    {{"small_horizontal_ice_long", 1024, 768, 7u, 500, 5,
      {ID_SIZE_SMALL, ID_START_HORIZONTAL, ID_COLOUR_ICE_BLUE, ID_TAILS_LONG, ID_LIMIT_20}},
     1, {{250, ID_START_VERTICAL}}},
};

// Starts the run's scene and computes all its frames, with its clicks.
inline void playScriptedRun(const ScriptedRun &run) {
    startScenario(run.scene);
    int next = 0;
    for (uint32_t f = 0; f < run.scene.warmUpFrames; ++f) {
        while (next < run.laterCount && run.later[next].frame == f) clickOption(run.later[next++].id);
        computeFrame();
    }
}

// The same scene for particles-sim, warm-up frames included.
inline std::string scenarioRunnerArguments(const Scenario &scenario) {
    char head[96];
    std::snprintf(head, sizeof head, "--screen %ux%u --seed %08X --frames %u", scenario.screenWidth,
                  scenario.screenHeight, scenario.seed, scenario.warmUpFrames);
    std::string arguments = head;
    for (int i = 0; i < scenario.clickCount; ++i) arguments += " --at 0:" + std::to_string(scenario.clicks[i]);
    return arguments;
}
