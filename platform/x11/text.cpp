// The dialog font and dialog units. A dialog asks for 8-point "MS Sans
// Serif"; we stand in with fontconfig's "sans-serif" (DejaVu Sans on a
// Debian system) at the pixel size that many points have at 96 dpi, so the
// text is as large as there. Dialog units follow from that font the way
// Windows takes them from the dialog's font, so a face wider than the one the
// template was laid out for gets a wider dialog rather than clipped text.
#include <X11/Xft/Xft.h>

#include <cstdlib>

#include "internal.h"

namespace w32x {
namespace {

constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char FAMILY[] = "sans-serif";

std::vector<DialogFont *> &fonts() {
    static auto *list = new std::vector<DialogFont *>;
    return *list;
}

XftFont *openFont(int pointSize) {
    const double pixels = pointSize * 96.0 / 72.0;
    XftFont *font = XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, FAMILY, XFT_PIXEL_SIZE, XftTypeDouble,
                                pixels, nullptr);
    return font ? font : XftFontOpenName(display, screen, FAMILY);
}

} // namespace

BaseUnits baseUnitsOf(int widthOfLetters, int fontHeight) {
    return {(widthOfLetters + 26) / 52, fontHeight};
}

int mulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t{number} * numerator;
    const int64_t half = std::llabs(denominator) / 2;
    // Round half away from zero.
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

const DialogFont *dialogFont(int pointSize) {
    if (pointSize <= 0) pointSize = 8;
    for (DialogFont *f : fonts())
        if (f->pointSize == pointSize) return f;
    auto *f = new DialogFont;
    f->pointSize = pointSize;
    if (display) f->xft = openFont(pointSize);
    if (f->xft) {
        f->ascent = f->xft->ascent;
        f->height = f->xft->ascent + f->xft->descent;
        XGlyphInfo extents{};
        XftTextExtents8(display, f->xft, reinterpret_cast<const FcChar8 *>(LETTERS), 52, &extents);
        f->base = baseUnitsOf(extents.xOff, f->height);
    } else {
        // No font at all: the units of the font the template was made for.
        f->ascent = 10;
        f->height = 13;
    }
    fonts().push_back(f);
    return f;
}

int textWidth(const DialogFont *font, const std::string &text) {
    if (!font || !font->xft || text.empty()) return 0;
    XGlyphInfo extents{};
    // "A" strings are one byte a character, Latin-1 for the characters we draw.
    XftTextExtents8(display, font->xft, reinterpret_cast<const FcChar8 *>(text.data()),
                    static_cast<int>(text.size()), &extents);
    return extents.xOff;
}

void closeFonts() {
    for (DialogFont *f : fonts()) {
        if (f->xft && display) XftFontClose(display, f->xft);
        delete f;
    }
    fonts().clear();
}

} // namespace w32x
