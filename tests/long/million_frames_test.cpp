// A million frames of the core over every setting, the record's rules and the
// particle bounds checked after each one. Each window size is one test (so
// two cores share the work); inside it every zoom, count and start pattern
// runs in turn, with the other buttons, "now!" and the repulsion periods
// clicked at random between frames. "desktop" uses a small odd-sized screen,
// so its images are small and their widths not multiples of 4.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame.h"
#include "invariants.h"
#include "run.h"
#include "scenarios.h"

namespace {

constexpr uint32_t FRAMES_PER_WINDOW = 250000; // four windows: a million
constexpr uint32_t CLICK_EVERY = 97;

// Buttons that change no size: clicked at random while the frames run.
constexpr int32_t LIVE_BUTTONS[] = {
    ID_TAILS_SHORT, ID_TAILS_MEDIUM, ID_TAILS_LONG, ID_SIZE_SMALL, ID_SIZE_MEDIUM, ID_SIZE_BIG,
    ID_DETECT_16, ID_DETECT_32, ID_DETECT_64, ID_FORCE_NORMAL, ID_FORCE_STRONG, ID_FORCE_SUPER,
    ID_REPULSION_2000, ID_REPULSION_10000, ID_REPULSION_65000, ID_REPULSION_NOW, ID_LIMIT_20,
    ID_LIMIT_50, ID_LIMIT_100, ID_LIMIT_NONE, ID_COLOUR_OLD_MOVIE, ID_COLOUR_GAS_FIRE,
    ID_COLOUR_ICE_BLUE, ID_COLOUR_LIME_GREEN, ID_COLOUR_CHERRY_RED, ID_COLOUR_ORANGE_FIRE,
};

class MillionFrames : public ::testing::TestWithParam<int32_t> {
protected:
    void TearDown() override {
        if (appState.header) releaseWorkBlock();
    }
};

TEST_P(MillionFrames, EveryFrameKeepsTheRules) {
    const int32_t window = GetParam();
    const bool desktop = window == ID_WINDOW_DESKTOP;
    startRun(0x5EED0000u + static_cast<uint32_t>(window), desktop ? 203 : 1024, desktop ? 151 : 768);
    clickOption(window);

    uint32_t pick = 0x12345678u + static_cast<uint32_t>(window); // the test's own choices
    const int32_t zooms[] = {ID_ZOOM_1X, ID_ZOOM_2X, ID_ZOOM_4X};
    const int32_t counts[] = {ID_COUNT_100, ID_COUNT_300, ID_COUNT_600};
    const int32_t starts[] = {ID_START_RANDOM, ID_START_HORIZONTAL, ID_START_VERTICAL, ID_START_EXPLOSION};
    const uint32_t combos = 3 * 3 * 4;
    uint32_t frames = 0;
    for (uint32_t combo = 0; combo < combos; ++combo) {
        clickOption(zooms[combo / 12]);
        clickOption(counts[combo / 4 % 3]);
        clickOption(starts[combo % 4]);
        const std::string where = "window " + std::to_string(window) + " zoom " + std::to_string(zooms[combo / 12]) +
                                  " count " + std::to_string(counts[combo / 4 % 3]) + " start " +
                                  std::to_string(starts[combo % 4]);
        ASSERT_EQ(invariantFault(false), "") << where;
        const uint32_t end = FRAMES_PER_WINDOW * (combo + 1) / combos;
        for (; frames < end; ++frames) {
            if (frames % CLICK_EVERY == 0) {
                pick = pick * 1664525u + 1013904223u;
                clickOption(LIVE_BUTTONS[(pick >> 16) % std::size(LIVE_BUTTONS)]);
            }
            computeFrame();
            const std::string fault = invariantFault(true);
            ASSERT_EQ(fault, "") << where << " frame " << frames;
        }
    }
    EXPECT_EQ(frames, FRAMES_PER_WINDOW);
}

INSTANTIATE_TEST_SUITE_P(Windows, MillionFrames,
                         ::testing::Values(ID_WINDOW_400, ID_WINDOW_640, ID_WINDOW_800, ID_WINDOW_DESKTOP),
                         [](const ::testing::TestParamInfo<int32_t> &info) { return std::to_string(info.param); });

} // namespace
