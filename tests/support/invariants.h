// What must hold of the global record between two frames, whatever was
// clicked on whatever screen: shared by the tests, the fuzzers and the long
// runs, which stop at the first broken rule and print what it says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "appstate.h"

// The first broken rule, or an empty string. `afterFrame` adds the repulsion
// cycle's bound, which holds only once a frame has finished.
inline std::string invariantFault(bool afterFrame) {
    const Settings &s = appState.settings;
    char text[160];
    for (const OptionGroup &g : OPTION_GROUPS) {
        const OptionGroup *found = nullptr;
        const int32_t id = s.*g.choice;
        if (!findOptionButton(id, &found) || found != &g) {
            std::snprintf(text, sizeof text, "group \"%s\" holds %d", g.caption, id);
            return text;
        }
    }
    if (s.imageWidth == 0 || s.imageHeight == 0) {
        std::snprintf(text, sizeof text, "image %ux%u", s.imageWidth, s.imageHeight);
        return text;
    }
    if (uint64_t{s.pixelCount} != uint64_t{s.imageWidth} * s.imageHeight) {
        std::snprintf(text, sizeof text, "pixelCount %u for %ux%u", s.pixelCount, s.imageWidth, s.imageHeight);
        return text;
    }
    if (afterFrame && uint64_t{s.cycleCounter} > uint64_t{s.repulsionPeriod} + 49) {
        std::snprintf(text, sizeof text, "cycleCounter %u past period %u + 49", s.cycleCounter, s.repulsionPeriod);
        return text;
    }
    const uint64_t maxRow = uint64_t{s.imageHeight} << 16, maxCol = uint64_t{s.imageWidth} << 16;
    for (uint32_t k = 0; k < s.particleCount; ++k) {
        const Particle &p = appState.particles[k];
        if (p.row > maxRow || p.col > maxCol) {
            std::snprintf(text, sizeof text, "particle %u at row 0x%x col 0x%x in %ux%u", k, p.row, p.col,
                          s.imageWidth, s.imageHeight);
            return text;
        }
    }
    return {};
}
