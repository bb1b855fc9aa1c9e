// libFuzzer harness over the simulation core. The input is a start state, a
// screen and a schedule of option clicks, screen changes and frames:
//
//   bytes 0-3   random state (little endian)
//   bytes 4-7   screen: two 16-bit side codes (see screenSide)
//   then one byte per step:
//     0x00-0x7F  click button (b mod the number of buttons) of the dialog
//     0x80-0xEF  run b - 0x7F frames
//     0xF0-0xFF  the screen changes to the next four bytes' size (two side
//                codes) and the picture follows it (followScreenSize): a
//                "desktop" picture takes the new size, any other is centred
//
// Each input has a work budget (WORK_BUDGET), the start included: a click or
// screen change whose rebuild would overrun it is left out (the settings and
// the screen stay as they were), and so is a frame; the steps after it still
// run. An input thus ends in well under a millisecond: it gets a couple of
// frames of 100 particles on a small picture, none of 300 or 600, and no
// block past about 440 KB (a 600x600 picture, or 16384x20). Huge screens
// still come up, their sides rarely (one code in 16), and any picture but a
// large desktop one is laid out on them; a desktop picture of one is left
// out unless it stays thin.
//
// After every step the record's rules hold (tests/support/invariants.h); the work
// block is one calloc, so AddressSanitizer reports any access past its ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appstate.h"
#include "frame.h"
#include "invariants.h"
#include "options.h"
#include "run.h"
#include "scenarios.h"

namespace {

// Every button of the dialog, the push buttons included.
std::vector<int32_t> allButtons() {
    std::vector<int32_t> ids;
    for (const OptionGroup &g : OPTION_GROUPS)
        for (int i = 0; i < g.buttonCount; ++i) ids.push_back(g.buttons[i].id);
    ids.push_back(ID_REPULSION_NOW);
    ids.push_back(ID_RESET);
    return ids;
}

// A screen side from a 16-bit code (little endian). The top bits pick a
// range and the low bits the side within it, so that most sides are small
// and a huge one comes up in one code of 16:
//   0x0000-0x7FFF  1 to 64       0xE000-0xEFFF  1 to 4096
//   0x8000-0xBFFF  1 to 512      0xF000-0xFFFF  1 to 16384
//   0xC000-0xDFFF  1 to 2048
int32_t screenSide(const uint8_t *p) {
    const uint32_t v = p[0] | p[1] << 8;
    uint32_t mask = 0x3F;
    if (v >= 0xF000) mask = 0x3FFF;
    else if (v >= 0xE000) mask = 0xFFF;
    else if (v >= 0xC000) mask = 0x7FF;
    else if (v >= 0x8000) mask = 0x1FF;
    return static_cast<int32_t>(1 + (v & mask));
}

// The work of one input, in units of about a nanosecond of this instrumented
// build, as measured on the pictures and swarms the dialog offers:
// - a frame compares every pair of particles (two thirds of a unit a pair)
//   and moves and plots each particle (PARTICLE_FRAME_COST); its fade passes
//   over the image and three rows past it, pixel by pixel when the image is
//   narrower than 32 pixels (SERIAL_PIXEL_COST), else in groups of 30 rows
//   side by side, at a fixed cost a group and about a unit a pixel of the
//   group when the picture is busy (far less when it is mostly black, but
//   the price must hold for any picture); the first frame on a new block
//   also faults its pages in, about a unit a pixel;
// - a new block costs a quarter of a unit a byte (its allocation and release
//   under AddressSanitizer) and a fixed part, and a start pattern costs its
//   particles;
// - every step costs the checks after it.
// The default start takes about a third of the budget.
constexpr uint64_t WORK_BUDGET = uint64_t{3} << 16;
constexpr uint64_t PARTICLE_FRAME_COST = 240;
constexpr uint64_t PARTICLE_START_COST = 50;
constexpr uint64_t PARTICLE_CHECK_COST = 4;
constexpr uint64_t SERIAL_PIXEL_COST = 8;
constexpr uint64_t ROW_GROUP_COST = 2000;
constexpr uint64_t GROUP_COLUMN_COST = 30;
constexpr uint64_t BLOCK_COST = 8000;
constexpr uint64_t STEP_COST = 1500;

uint64_t frameCost(bool freshBlock) {
    const Settings &s = appState.settings;
    const uint64_t n = s.particleCount, width = s.imageWidth, rows = uint64_t{s.imageHeight} + 3;
    const uint64_t fade =
        width < 32 ? SERIAL_PIXEL_COST * rows * width : (rows + 29) / 30 * (ROW_GROUP_COST + GROUP_COLUMN_COST * width);
    return fade + (freshBlock ? rows * width : 0) + n * n * 2 / 3 + PARTICLE_FRAME_COST * n + STEP_COST +
           PARTICLE_CHECK_COST * n;
}

// The work of a rebuild for these settings, priced before it runs.
uint64_t rebuildCost(const Settings &s, Rebuild rebuild) {
    uint64_t cost = STEP_COST + PARTICLE_CHECK_COST * s.particleCount;
    if (rebuild == Rebuild::blockRebuild || rebuild == Rebuild::fullRebuild)
        cost += BLOCK_COST + workBlockBytes(s.imageWidth, s.imageHeight, s.particleCount) / 4;
    if (rebuild != Rebuild::none && rebuild != Rebuild::rebuildPalette)
        cost += PARTICLE_START_COST * s.particleCount;
    return cost;
}

// An image side from a screen side, as a "desktop" picture takes it: the
// zoom divides it, and it is never 0.
uint32_t desktopSide(int32_t screenSide, uint32_t zoomShift) {
    const uint32_t side = static_cast<uint32_t>(screenSide) >> zoomShift;
    return side ? side : 1;
}

void check(bool afterFrame, const char *what) {
    const std::string fault = invariantFault(afterFrame);
    if (fault.empty()) return;
    const Settings &s = appState.settings;
    std::fprintf(stderr, "broken after %s: %s (screen %dx%d, image %ux%u, zoom %u)\n", what, fault.c_str(),
                 appState.layout.screenWidth, appState.layout.screenHeight, s.imageWidth, s.imageHeight, s.zoomShift);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::vector<int32_t> buttons = allButtons();
    if (size < 8) return 0;

    startRun(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24, screenSide(data + 4),
             screenSide(data + 6));
    check(false, "the start");

    uint64_t work = rebuildCost(appState.settings, Rebuild::blockRebuild);
    bool freshBlock = true;
    for (size_t at = 8; at < size; ++at) {
        const uint8_t b = data[at];
        if (b < 0x80) {
            // The click as clickOption makes it, its rebuild priced first.
            const Settings before = appState.settings;
            const OptionEffect e = applyOptionCommand(buttons[b % buttons.size()]);
            const uint64_t cost = rebuildCost(appState.settings, e.rebuild);
            if (work + cost > WORK_BUDGET) {
                appState.settings = before;
                continue;
            }
            work += cost;
            runRebuild(e.rebuild, appState.layout.screenWidth, appState.layout.screenHeight);
            if (e.rebuild == Rebuild::blockRebuild || e.rebuild == Rebuild::fullRebuild) freshBlock = true;
            check(false, "a click");
        } else if (b < 0xF0) {
            for (int f = b - 0x7F; f > 0 && work + frameCost(freshBlock) <= WORK_BUDGET; --f) {
                work += frameCost(freshBlock);
                freshBlock = false;
                computeFrame();
                check(true, "a frame");
            }
        } else if (at + 4 < size) {
            const int32_t width = screenSide(data + at + 1), height = screenSide(data + at + 3);
            at += 4;
            // followScreenSize builds a desktop picture anew when its image
            // size changes; that rebuild is priced first.
            Settings next = appState.settings;
            if (next.windowChoice == ID_WINDOW_DESKTOP) {
                next.imageWidth = desktopSide(width, next.zoomShift);
                next.imageHeight = desktopSide(height, next.zoomShift);
            }
            const ScreenLayout &l = appState.layout;
            const bool rebuilds = (width != l.screenWidth || height != l.screenHeight) &&
                                  (next.imageWidth != appState.settings.imageWidth ||
                                   next.imageHeight != appState.settings.imageHeight);
            const uint64_t cost = rebuildCost(next, rebuilds ? Rebuild::fullRebuild : Rebuild::none);
            if (work + cost > WORK_BUDGET) continue;
            work += cost;
            followScreenSize(width, height);
            if (rebuilds) freshBlock = true;
            check(false, "a screen change");
        }
    }
    releaseWorkBlock();
    return 0;
}
