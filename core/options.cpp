/*
 * Turns a button's control ID into new values in appState.settings and a description of the work
 * they call for. applyOptionCommand only writes settings and returns the rebuild; until that
 * rebuild has run, the work block keeps its old sizes and particle count. followScreenSize writes
 * the image's sides itself when the screen changes and runs the rebuild directly.
 */
#include "options.h"

#include "appstate.h"
#include "palette.h"

namespace {

constexpr OptionEffect NOTHING = {Rebuild::none, 0, 0, false};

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
    if (id == ID_REPULSION_NOW) {
        s.cycleCounter = s.repulsionPeriod;
        return NOTHING;
    }
    if (id == ID_RESET) {
        resetSettings();
        return {Rebuild::fullRebuild, 0, 0, true};
    }
    const OptionGroup *g = nullptr;
    const OptionButton *b = findOptionButton(id, &g);
    // An unknown ID must be caught first, because g is still null then. The guard keeps a repeated
    // click from restarting the picture or the repulsion cycle.
    if (!b || (g->guarded && s.*g->choice == id)) return NOTHING;
    s.*g->choice = id;
    if (g->value) s.*g->value = b->value;

    if (g->choice == &Settings::windowChoice) {
        uint32_t width = b->value, height = b->value2;
        // The table holds 0 x 0 for "desktop", which imageSide would turn into a 1 x 1 image.
        if (id == ID_WINDOW_DESKTOP) {
            width = static_cast<uint32_t>(appState.layout.screenWidth);
            height = static_cast<uint32_t>(appState.layout.screenHeight);
        }
        s.imageWidth = imageSide(width, s.zoomShift);
        s.imageHeight = imageSide(height, s.zoomShift);
    } else if (g->choice == &Settings::zoomChoice) {
        // The window keeps its size: the image's sides follow the new shift.
        const uint32_t shift = b->value;
        // Shifting left by the old zoom gives the window side back, then the new shift applies:
        // 200 at shift 1 is 400, and at shift 2 becomes 100. zoomShift is written last because
        // both sides need its old value.
        s.imageWidth = imageSide(s.imageWidth << s.zoomShift, shift);
        s.imageHeight = imageSide(s.imageHeight << s.zoomShift, shift);
        s.zoomShift = shift;
    } else if (g->choice == &Settings::repulsionChoice) {
        // A count from a longer period could already lie beyond the new one, such as 9000 when
        // 2000 is chosen.
        s.cycleCounter = 0;
    }
    return {g->rebuild, g->firstId, g->lastId, false};
}

OptionEffect clickOption(int32_t id) {
    const OptionEffect e = applyOptionCommand(id);
    runRebuild(e.rebuild, appState.layout.screenWidth, appState.layout.screenHeight);
    return e;
}

void resetSettings() {
    // pixelCount is not a choice; the rebuild that follows sets it.
    const uint32_t pixelCount = appState.settings.pixelCount;
    appState.settings = DEFAULT_SETTINGS;
    appState.settings.pixelCount = pixelCount;
}

bool followScreenSize(int32_t screenWidth, int32_t screenHeight) {
    const ScreenLayout &l = appState.layout;
    if (screenWidth == l.screenWidth && screenHeight == l.screenHeight) return false;
    Settings &s = appState.settings;
    if (s.windowChoice == ID_WINDOW_DESKTOP) {
        const uint32_t width = imageSide(static_cast<uint32_t>(screenWidth), s.zoomShift);
        const uint32_t height = imageSide(static_cast<uint32_t>(screenHeight), s.zoomShift);
        // Zoom can hide a small change: at shift 2, widths 1366 and 1367 both give 341, and the
        // picture then only needs placing.
        if (width != s.imageWidth || height != s.imageHeight) {
            s.imageWidth = width;
            s.imageHeight = height;
            runRebuild(Rebuild::fullRebuild, screenWidth, screenHeight);
            return true;
        }
    }
    placeImage(appState.layout, s, screenWidth, screenHeight);
    return true;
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
        // The release comes first because rebuildWorkBlock overwrites the only pointers to the old
        // block.
        releaseWorkBlock();
        rebuildWorkBlock();
        break;
    case Rebuild::fullRebuild:
        releaseWorkBlock();
        placeImage(appState.layout, appState.settings, screenWidth, screenHeight);
        rebuildWorkBlock();
        break;
    case Rebuild::none:
        break;
    }
}
