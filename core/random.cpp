/*
 * Keeps the random state in appState, so seeding and each draw change what the later draws return.
 */
#include "random.h"

#include "appstate.h"
#include "sys.h"

void seedRandom() {
    uint32_t t = sysTickCount();
    uint32_t reversed = (t >> 24) | ((t >> 8) & 0xFF00u) | ((t << 8) & 0xFF0000u) | (t << 24);
    appState.randomState ^= reversed;
}

uint32_t randomBelow(uint32_t n) {
    appState.randomState = appState.randomState * 0x214013u + 0x2531011u;
    return appState.randomState % n;
}
