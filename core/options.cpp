#include "options.h"

#include "appstate.h"

namespace {

constexpr OptionEffect NOTHING = {Rebuild::none, 0, 0, false};

OptionEffect marked(int32_t first, int32_t last, Rebuild rebuild = Rebuild::none) {
    return {rebuild, first, last, false};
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

OptionEffect applyOptionCommand(int32_t id) {
    Settings &s = appState.settings;

    if (inRange(id, ID_TAILS_SHORT, ID_TAILS_LONG)) {
        s.tailsChoice = id;
        s.fadeAmount = button(id).value;
        return marked(ID_TAILS_SHORT, ID_TAILS_LONG);
    }
    if (inRange(id, ID_SIZE_SMALL, ID_SIZE_BIG)) {
        s.sizeChoice = id;
        return marked(ID_SIZE_SMALL, ID_SIZE_BIG);
    }
    if (id == s.startChoice) return NOTHING;
    if (inRange(id, ID_START_RANDOM, ID_START_EXPLOSION)) {
        s.startChoice = id;
        return marked(ID_START_RANDOM, ID_START_EXPLOSION, Rebuild::restartParticles);
    }
    if (id == s.windowChoice) return NOTHING;
    if (inRange(id, ID_WINDOW_400, ID_WINDOW_DESKTOP)) {
        s.windowChoice = id;
        uint32_t width = button(id).value, height = button(id).value2;
        if (id == ID_WINDOW_DESKTOP) {
            width = static_cast<uint32_t>(appState.layout.screenWidth);
            height = static_cast<uint32_t>(appState.layout.screenHeight);
        }
        s.imageWidth = imageSide(width, s.zoomShift);
        s.imageHeight = imageSide(height, s.zoomShift);
        return marked(ID_WINDOW_400, ID_WINDOW_DESKTOP, Rebuild::fullRebuild);
    }
    if (id == s.zoomChoice) return NOTHING;
    if (inRange(id, ID_ZOOM_1X, ID_ZOOM_4X)) {
        const uint32_t shift = button(id).value;
        s.zoomChoice = id;
        s.imageWidth = imageSide(s.imageWidth << s.zoomShift, shift);
        s.imageHeight = imageSide(s.imageHeight << s.zoomShift, shift);
        s.zoomShift = shift;
        return marked(ID_ZOOM_1X, ID_ZOOM_4X, Rebuild::fullRebuild);
    }
    if (id == s.countChoice) return NOTHING;
    if (inRange(id, ID_COUNT_100, ID_COUNT_600)) {
        s.countChoice = id;
        s.particleCount = button(id).value;
        return marked(ID_COUNT_100, ID_COUNT_600, Rebuild::blockRebuild);
    }
    if (inRange(id, ID_DETECT_16, ID_DETECT_64)) {
        s.detectChoice = id;
        s.detectDistance = button(id).value;
        return marked(ID_DETECT_16, ID_DETECT_64);
    }
    if (inRange(id, ID_FORCE_NORMAL, ID_FORCE_SUPER)) {
        s.forceChoice = id;
        s.forceShift = button(id).value;
        return marked(ID_FORCE_NORMAL, ID_FORCE_SUPER);
    }
    if (id == s.repulsionChoice) return NOTHING;
    if (inRange(id, ID_REPULSION_2000, ID_REPULSION_65000)) {
        s.repulsionChoice = id;
        s.repulsionPeriod = button(id).value;
        s.cycleCounter = 0;
        return marked(ID_REPULSION_2000, ID_REPULSION_65000);
    }
    if (id == ID_REPULSION_NOW) {
        s.cycleCounter = s.repulsionPeriod;
        return NOTHING;
    }
    if (inRange(id, ID_LIMIT_20, ID_LIMIT_NONE)) {
        s.limitChoice = id;
        s.crowdLimit = button(id).value;
        return marked(ID_LIMIT_20, ID_LIMIT_NONE);
    }
    if (inRange(id, ID_COLOUR_OLD_MOVIE, ID_COLOUR_ORANGE_FIRE)) {
        s.colourChoice = id;
        return marked(ID_COLOUR_OLD_MOVIE, ID_COLOUR_ORANGE_FIRE, Rebuild::rebuildPalette);
    }
    if (id == ID_RESET) {
        resetSettings();
        return {Rebuild::fullRebuild, 0, 0, true};
    }
    return NOTHING;
}

void resetSettings() {
    // pixelCount is not a choice; the rebuild that follows sets it.
    const uint32_t pixelCount = appState.settings.pixelCount;
    appState.settings = DEFAULT_SETTINGS;
    appState.settings.pixelCount = pixelCount;
}

void startRun(std::optional<uint32_t> seed, int32_t screenWidth, int32_t screenHeight) {
    resetAppState();
    if (seed) appState.randomState = *seed;
    else seedRandom();
    rebuildWorkBlock();
    placeImage(appState.layout, screenWidth, screenHeight);
}

void runRebuild(Rebuild rebuild, int32_t screenWidth, int32_t screenHeight) {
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
    case Rebuild::fullRebuild:
        releaseWorkBlock();
        placeImage(appState.layout, screenWidth, screenHeight);
        rebuildWorkBlock();
        break;
    case Rebuild::none:
        break;
    }
}
