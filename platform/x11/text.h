// The dialog font and dialog units (text.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "../win32_subset.h"

// Xft's font record, by its tag, so that this header needs no font headers.
struct _XftFont;

namespace w32x {

// Dialog base units: the font's average character width and its height.
struct BaseUnits {
    int x, y;
};
// Average width of the 52 letters A-Z a-z, rounded, as Windows takes it.
BaseUnits baseUnitsOf(int widthOfLetters, int fontHeight);
// The horizontal base unit at `dpi` from the one measured at 96 dpi: in
// proportion, rounded half away from zero.
int averageWidthAtDpi(int at96, int dpi);
// number * numerator / denominator, rounded half away from zero (MulDiv).
int mulDiv(int number, int numerator, int denominator);
// Dialog units to pixels: a horizontal unit is a quarter of the average
// character width, a vertical one an eighth of the font height.
inline int dialogXToPixels(int x, BaseUnits base) { return mulDiv(x, base.x, 4); }
inline int dialogYToPixels(int y, BaseUnits base) { return mulDiv(y, base.y, 8); }

// The resolution the dialog font is sized for: Xft.dpi from the resource
// string (RESOURCE_MANAGER), 96 when it is missing or no sensible number.
int dpiFromResources(const char *resources);
// The same for the connection's resources, read once per connection.
int fontDpi();
// A length in pixels at 96 dpi, at the font's resolution.
int scaleToDpi(int pixelsAt96);

// One face, either Xft's or, when fontconfig finds none, the server's core
// font "fixed"; with neither, text is neither drawn nor measured.
struct DialogFont {
    ::_XftFont *xft = nullptr;
    XFontStruct *core = nullptr; // only when `xft` is nullptr
    int pointSize = 0;
    int ascent = 0, height = 0;
    BaseUnits base = {6, 13};
};
// The sans-serif face that stands in for a dialog font of this size, opened
// once per connection; never nullptr, though it may hold no face.
const DialogFont *dialogFont(int pointSize);
int textWidth(const DialogFont *font, const std::string &text);
// Closes the fonts; closeDisplay calls it.
void closeFonts();

} // namespace w32x
