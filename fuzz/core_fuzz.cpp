// libFuzzer harness over the simulation core. The input is a start state, a
// screen and a schedule of option clicks, screen changes and frames:
//
//   bytes 0-3   random state (little endian)
//   bytes 4-7   screen: two 16-bit side codes (see screenSide)
//   then one byte per step:
//     0x00-0x7F  click button (b mod the number of buttons) of the dialog
//     0x80-0xEF  run b - 0x7F frames
//     0xF0-0xFF  the screen changes to the next four bytes' size, as the
//                layout reads it before the next full rebuild
//
// After every step the record's rules hold (tools/invariants.h); the work
// block is one calloc, so AddressSanitizer reports any access past its ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appstate.h"
#include "frame.h"
#include "invariants.h"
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

// 1 to 64 when the high bit is clear (most inputs stay fast), else 1 to 16384.
int32_t screenSide(const uint8_t *p) {
    const uint32_t v = p[0] | p[1] << 8;
    return static_cast<int32_t>(1 + (v & 0x8000 ? v & 0x3FFF : v & 0x3F));
}

// A frame costs a pass over the image and a scan over all pairs of
// particles; a frame that would take an input past this budget is skipped,
// so huge screens get their rebuilds and layouts but frames only up to about
// 2900x2900 (any width when the image is thin), and an input stays short.
constexpr uint64_t FRAME_COST_BUDGET = uint64_t{1} << 23;

uint64_t frameCost() {
    const Settings &s = appState.settings;
    return s.pixelCount + uint64_t{s.particleCount} * s.particleCount;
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

    uint64_t cost = 0;
    for (size_t at = 8; at < size; ++at) {
        const uint8_t b = data[at];
        if (b < 0x80) {
            clickOption(buttons[b % buttons.size()]);
            check(false, "a click");
        } else if (b < 0xF0) {
            for (int f = b - 0x7F; f > 0 && cost + frameCost() <= FRAME_COST_BUDGET; --f) {
                computeFrame();
                cost += frameCost();
                check(true, "a frame");
            }
        } else if (at + 4 < size) {
            placeImage(appState.layout, appState.settings, screenSide(data + at + 1), screenSide(data + at + 3));
            at += 4;
        }
    }
    releaseWorkBlock();
    return 0;
}
