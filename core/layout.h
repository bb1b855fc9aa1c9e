// Where the displayed image sits on the screen, in window coordinates of a
// window that covers the screen.
#pragma once

#include <cstdint>

#include "settings.h"

struct ScreenLayout {
    int32_t screenHeight;
    int32_t screenWidth;
    int32_t imageTop, imageBottom;
    int32_t imageLeft, imageRight;
};

// Centres an image of (imageWidth << zoomShift) x (imageHeight << zoomShift)
// on a screen of the given size. A picture larger than the screen gets a
// negative offset, so its middle shows and its edges are cut by the screen.
void placeImage(ScreenLayout &layout, const Settings &settings, int32_t screenWidth, int32_t screenHeight);
