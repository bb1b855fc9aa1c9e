/*
 * Fills the palette with running sums: three counters start at 0, each entry stores them, and
 * paletteSteps then gives the change before the next entry. A changed step therefore shifts the
 * later entries too.
 */
#include "palette.h"

#include "appstate.h"

namespace {

// How the blue, green and red counters change after entry i has been written.
struct Steps {
    int blue, green, red;
};

Steps paletteSteps(int32_t colourChoice, int i) {
    switch (colourChoice) {
    case ID_COLOUR_GAS_FIRE:
        // Blue climbs to 172 at entry 86 and falls to 2 at 171; red climbs from entry 86 to 252 at
        // 169; green starts at 171 and reaches 252 at 254.
        return {i <= 85 ? 2 : (i <= 170 ? -2 : 0), i >= 170 ? 3 : 0, (i >= 85 && i <= 168) ? 3 : 0};
    case ID_COLOUR_ICE_BLUE:
        return {i <= 85 ? 2 : 0, (i >= 85 && i <= 170) ? 2 : 0, i >= 170 ? 2 : 0};
    case ID_COLOUR_LIME_GREEN:
        return {0, 1, i >= 170 ? 3 : 0};
    case ID_COLOUR_CHERRY_RED:
        return {i >= 170 ? 3 : 0, i >= 170 ? 3 : 0, 1};
    case ID_COLOUR_ORANGE_FIRE:
        return {0, i >= 128 ? 2 : 0, i <= 126 ? 2 : 0};
    default: // old movie, and any unknown choice
        return {1, 1, 1};
    }
}

} // namespace

void buildPalette() {
    PaletteEntry *palette = currentPalette();
    int blue = 0, green = 0, red = 0;
    for (int i = 0; i <= 254; ++i) {
        palette[i].blue = static_cast<uint8_t>(blue);
        palette[i].green = static_cast<uint8_t>(green);
        palette[i].red = static_cast<uint8_t>(red);
        const Steps d = paletteSteps(appState.settings.colourChoice, i);
        blue += d.blue;
        green += d.green;
        red += d.red;
    }
}
