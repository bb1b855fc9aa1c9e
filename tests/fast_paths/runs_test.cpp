// Seeded runs of whole frames, compared with the straightforward frame after
// every frame: image, particles, palette, settings and the scan's scratch.
// The scenes of the shared table (benchmarked too) and runs that cross the
// other options, with clicks in the middle. Every frame is run by
// computeFrame() as the program runs it and by each scan and fade path by
// name, all from the previous frame as computeFrame() left it (the same
// bytes as the reference's, and the record of lit chunks of its fade).
#include <algorithm>
#include <cstdlib>
#include <new>

#include "fast_fixture.h"
#include "frame.h"
#include "options.h"
#include "scenarios.h"

namespace {

struct SeededRun {
    Scenario scene;                                   // screen, seed, clicks before the first frame
    std::vector<std::pair<uint32_t, int32_t>> later; // before compared frame F, click ID
    uint32_t comparedFrames;
};

std::vector<SeededRun> runs() {
    std::vector<SeededRun> all;
    // The benchmark scenes after their warm-up; the desktops only briefly,
    // their reference frames are slow.
    for (const Scenario &s : SCENARIOS) {
        const bool desktop = s.screenWidth > 1024;
        all.push_back({s, {{desktop ? 2u : 40u, ID_REPULSION_NOW}}, desktop ? 6u : 120u});
    }
    const auto scene = [](const char *name, uint32_t w, uint32_t h, uint32_t seed, std::vector<int32_t> clicks) {
        Scenario s = {name, w, h, seed, 0, static_cast<int>(clicks.size()), {}};
        std::copy(clicks.begin(), clicks.end(), s.clicks);
        return s;
    };
    // From the first frame on: explosions, restarts, rebuilds and bursts.
    all.push_back({scene("zoom4_long_ice", 1024, 768, 11, {ID_ZOOM_4X, ID_TAILS_LONG, ID_COLOUR_ICE_BLUE}),
                   {{120, ID_REPULSION_NOW}, {200, ID_SIZE_BIG}},
                   300});
    all.push_back({scene("640_random_short_strong_20", 1024, 768, 12,
                         {ID_WINDOW_640, ID_START_RANDOM, ID_TAILS_SHORT, ID_FORCE_STRONG, ID_LIMIT_20}),
                   {{100, ID_COUNT_600}, {150, ID_SIZE_SMALL}},
                   250});
    all.push_back({scene("horizontal_super_64_gas", 1024, 768, 13,
                         {ID_START_HORIZONTAL, ID_FORCE_SUPER, ID_DETECT_64, ID_COLOUR_GAS_FIRE}),
                   {{80, ID_START_VERTICAL}, {160, ID_LIMIT_NONE}, {170, ID_REPULSION_10000}},
                   250});
    all.push_back({scene("800_zoom2_big_100", 1024, 768, 14, {ID_WINDOW_800, ID_ZOOM_2X, ID_COUNT_100, ID_SIZE_BIG}),
                   {{60, ID_REPULSION_NOW}, {130, ID_DETECT_16}},
                   250});
    // 683x384: a width that is neither a multiple of 16 nor of 4.
    all.push_back({scene("desktop_1366x768_zoom2", 1366, 768, 15, {ID_WINDOW_DESKTOP, ID_ZOOM_2X, ID_COUNT_600}),
                   {{30, ID_REPULSION_NOW}},
                   80});
    return all;
}

class RunsTest : public FastTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RunsTest, EveryFrameMatchesTheReference) {
    const SeededRun run = runs()[GetParam()];
    startScenario(run.scene);
    const uint32_t warmUp = SANITIZED ? std::min(run.scene.warmUpFrames, 5u) : run.scene.warmUpFrames;
    for (uint32_t f = 0; f < warmUp; ++f) computeFrame();
    const uint32_t frames = SANITIZED ? std::min(run.comparedFrames, 4u) : run.comparedFrames;
    const std::vector<Path> paths = availablePaths();
    size_t next = 0;
    uint32_t serialRows = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        while (next < run.later.size() && run.later[next].first <= f) clickOption(run.later[next++].second);
        const FrameState start = captureState();
        referenceComputeFrame();
        const FrameState want = captureState();

        restoreState(start);
        computeFrame();
        // The program's own frame goes on from here, with the record of lit
        // chunks its fade left: the next frame's fade trusts it.
        const FrameState program = captureState();
        ASSERT_EQ(stateDifference(want, program), "") << run.scene.name << " frame " << f << " computeFrame";
        for (Path path : paths) {
            restoreState(start);
            // The cycle count is computeFrame's; the paths are the stages.
            appState.settings.cycleCounter = want.fields.settings.cycleCounter;
            runScan(path);
            serialRows += runFade(path);
            ASSERT_EQ(stateDifference(want, captureState()), "")
                << run.scene.name << " frame " << f << " " << pathName(path);
        }
        restoreState(program);
    }
    // Pictures the program makes always let the warm-up tell every row's start.
    EXPECT_EQ(serialRows, 0u) << run.scene.name;
}

// computeFrame() takes the first vector path the build has; a build that
// lost its vector flags would still match the reference, only slowly.
TEST(VectorPaths, EveryBuildOfAKnownProcessorHasOne) {
#if defined(__EMSCRIPTEN__)
    EXPECT_TRUE(cpuHasWasmSimd()) << "the web build without -msimd128";
#elif defined(__x86_64__)
    EXPECT_TRUE(cpuHasSse2());
#elif defined(__aarch64__)
    EXPECT_TRUE(cpuHasNeon());
#endif
}

INSTANTIATE_TEST_SUITE_P(Seeded, RunsTest, ::testing::Range<size_t>(0, runs().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(runs()[info.param].scene.name);
                         });

} // namespace

// Counts every allocation through operator new, for the test below. The
// pair is malloc and free underneath, which the compiler cannot see.
namespace {
long allocations = 0;
}

void *operator new(size_t bytes) {
    ++allocations;
    if (void *p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

namespace {

TEST_F(FastTest, TheFrameAllocatesNothing) {
    const std::vector<Path> paths = availablePaths();
    for (const Scenario &s : SCENARIOS) {
        if (SANITIZED && s.screenWidth > 1024) continue;
        startScenario(s);
        for (int f = 0; f < 3; ++f) computeFrame();
        const long before = allocations;
        computeFrame();
        for (Path path : paths) {
            runScan(path);
            runFade(path);
        }
        EXPECT_EQ(allocations, before) << s.name;
    }
}

} // namespace
