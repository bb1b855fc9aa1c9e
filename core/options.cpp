#include "options.h"

#include "appstate.h"

namespace {

constexpr OptionEffect NOTHING = {Rebuild::none, 0, 0, false, false};

OptionEffect marked(int32_t first, int32_t last, Rebuild rebuild = Rebuild::none) {
    return {rebuild, first, last, false, false};
}

// The value the clicked radio button stands for.
const OptionButton &button(int32_t id) { return *findOptionButton(id); }

bool inRange(int32_t id, int32_t first, int32_t last) { return id >= first && id <= last; }

// A side of the image from a side of the window: never 0, so a screen smaller
// than the zoom factor still gets a 1-pixel image instead of an empty one,
// which the start patterns would divide by.
uint32_t imageSide(uint32_t windowSide, uint32_t zoomShift) {
    const uint32_t side = windowSide >> zoomShift;
    return side ? side : 1;
}

} // namespace

OptionEffect applyOptionCommand(uint32_t wParam) {
    Settings &s = appState.settings;
    // IDs are small positive numbers; anything with bits in the high word
    // (another notification code) matches none of them.
    if (wParam > 0xFFFFu) return NOTHING;
    const int32_t id = static_cast<int32_t>(wParam);

    if (inRange(id, 11, 13)) {
        s.tailsChoice = id;
        s.fadeAmount = button(id).value;
        return marked(11, 13);
    }
    if (inRange(id, 21, 23)) {
        s.sizeChoice = id;
        return marked(21, 23);
    }
    if (id == s.startChoice) return NOTHING;
    if (inRange(id, 31, 34)) {
        s.startChoice = id;
        return marked(31, 34, Rebuild::restartParticles);
    }
    if (id == s.windowChoice) return NOTHING;
    if (inRange(id, 41, 44)) {
        s.windowChoice = id;
        uint32_t width = button(id).value, height = button(id).value2;
        if (id == ID_WINDOW_DESKTOP) {
            width = static_cast<uint32_t>(appState.layout.screenWidth);
            height = static_cast<uint32_t>(appState.layout.screenHeight);
        }
        s.imageWidth = imageSide(width, s.zoomShift);
        s.imageHeight = imageSide(height, s.zoomShift);
        return marked(41, 44, Rebuild::fullRebuild);
    }
    if (id == s.zoomChoice) return NOTHING;
    if (inRange(id, 111, 113)) {
        const uint32_t shift = button(id).value;
        s.zoomChoice = id;
        s.imageWidth = imageSide(s.imageWidth << s.zoomShift, shift);
        s.imageHeight = imageSide(s.imageHeight << s.zoomShift, shift);
        s.zoomShift = shift;
        return marked(111, 113, Rebuild::fullRebuild);
    }
    if (id == s.countChoice) return NOTHING;
    if (inRange(id, 51, 53)) {
        s.countChoice = id;
        s.particleCount = button(id).value;
        return marked(51, 53, Rebuild::blockRebuild);
    }
    if (inRange(id, 61, 63)) {
        s.detectChoice = id;
        s.detectDistance = button(id).value;
        return marked(61, 63);
    }
    if (inRange(id, 71, 73)) {
        s.forceChoice = id;
        s.forceShift = button(id).value;
        return marked(71, 73);
    }
    if (id == s.repulsionChoice) return NOTHING;
    if (inRange(id, 81, 83)) {
        s.repulsionChoice = id;
        s.repulsionPeriod = button(id).value;
        s.cycleCounter = 0;
        return marked(81, 83);
    }
    if (id == ID_REPULSION_NOW) {
        s.cycleCounter = s.repulsionPeriod;
        return NOTHING;
    }
    if (inRange(id, 91, 94)) {
        s.limitChoice = id;
        s.crowdLimit = button(id).value;
        return marked(91, 94);
    }
    if (inRange(id, 101, 106)) {
        s.colourChoice = id;
        return marked(101, 106, Rebuild::rebuildPalette);
    }
    if (id == ID_RESET) {
        resetSettings();
        return {Rebuild::fullRebuild, 0, 0, true, true};
    }
    return NOTHING;
}

void resetSettings() {
    // pixelCount is not a choice; the rebuild that follows sets it.
    const uint32_t pixelCount = appState.settings.pixelCount;
    appState.settings = DEFAULT_SETTINGS;
    appState.settings.pixelCount = pixelCount;
}

void runCoreRebuild(Rebuild rebuild) {
    switch (rebuild) {
    case Rebuild::restartParticles:
        initParticles();
        break;
    case Rebuild::rebuildPalette:
        buildPalette();
        break;
    case Rebuild::blockRebuild:
        releaseWorkBlock();
        rebuildWorkBlock();
        break;
    case Rebuild::none:
    case Rebuild::fullRebuild:
        break;
    }
}
