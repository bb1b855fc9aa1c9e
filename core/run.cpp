/*
 * Resets the program's record before seeding it, and seeds before rebuildWorkBlock, whose start
 * pattern already draws random numbers.
 */
#include "run.h"

#include "appstate.h"
#include "layout.h"
#include "random.h"
#include "workblock.h"

void startRun(std::optional<uint32_t> seed, int32_t screenWidth, int32_t screenHeight) {
    resetAppState();
    if (seed) appState.randomState = *seed;
    else seedRandom();
    rebuildWorkBlock();
    placeImage(appState.layout, appState.settings, screenWidth, screenHeight);
}
