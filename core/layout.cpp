/*
 * Turns the settings' image size and zoom into the screen rectangle that the image covers.
 */
#include "layout.h"

void placeImage(ScreenLayout &layout, const Settings &s, int32_t screenWidth, int32_t screenHeight) {
    const int32_t h = static_cast<int32_t>(s.imageHeight << s.zoomShift);
    const int32_t w = static_cast<int32_t>(s.imageWidth << s.zoomShift);
    // Arithmetic shift: halves and rounds down, negative differences included.
    layout.screenHeight = screenHeight;
    // A 300-row image at zoomShift 1 is 600 tall: on 768 screen rows its top is 84.
    layout.imageTop = (screenHeight - h) >> 1;
    layout.imageBottom = layout.imageTop + h;
    layout.screenWidth = screenWidth;
    layout.imageLeft = (screenWidth - w) >> 1;
    layout.imageRight = layout.imageLeft + w;
}
