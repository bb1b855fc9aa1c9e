// The dialog font and dialog units. A dialog asks for 8-point "MS Sans
// Serif"; we stand in with fontconfig's "sans-serif" (DejaVu Sans on a
// Debian system) at the pixel size that many points have at the desktop's
// resolution: the X resource Xft.dpi, which desktops set for a HiDPI screen
// and which the window manager's own fonts follow, 96 when it is unset.
// Dialog units follow from that font the way Windows takes them from the
// dialog's font, so a face wider than the one the template was laid out for
// gets a wider dialog rather than clipped text: the vertical unit from the
// font's height, the horizontal one from its average width. That average
// is rounded to whole pixels once, at 96 dpi, and taken in proportion at
// other resolutions, so the dialog widens exactly as its font does.
// Rounding it anew at each resolution gives the text less room than at 96
// dpi whenever 96 dpi rounds up (DejaVu Sans averages 6.6 pixels there,
// rounded to 7, and 13.3 at 192 dpi, rounded to 13), and captions that fit
// at 96 dpi were cut.
// Where fontconfig finds no face at all (no fonts installed, or an empty
// configuration), the dialog takes the server's core font "fixed", which
// every X server has built in, for its text and its units, and says so once.
#include <X11/Xft/Xft.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display.h"
#include "ownframe.h"
#include "registry.h"
#include "text.h"

namespace w32x {
namespace {

constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char FAMILY[] = "sans-serif";
constexpr char CORE_FONT[] = "fixed";

int knownDpi = 0; // 0: not read from this connection yet
bool toldOfCoreFont = false; // the line on stderr is said once a process

// The face at the pixel size that many points have at `dpi`.
XftFont *openFont(int pointSize, int dpi) {
    const double pixels = pointSize * dpi / 72.0;
    XftFont *font = XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, FAMILY, XFT_PIXEL_SIZE, XftTypeDouble,
                                pixels, nullptr);
    return font ? font : XftFontOpenName(display, screen, FAMILY);
}

BaseUnits measureBaseUnits(XftFont *font) {
    XGlyphInfo extents{};
    XftTextExtents8(display, font, reinterpret_cast<const FcChar8 *>(LETTERS), 52, &extents);
    return baseUnitsOf(extents.xOff, font->ascent + font->descent);
}

} // namespace

int dpiFromResources(const char *resources) {
    if (!resources) return 96;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return 96;
    char *type = nullptr;
    XrmValue value{};
    int dpi = 96;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        // Desktops write it as an integer or with a fraction ("96.0").
        char *end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        if (end != value.addr && parsed >= 24 && parsed <= 960) dpi = static_cast<int>(std::lround(parsed));
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int fontDpi() {
    if (!display) return 96;
    if (!knownDpi) knownDpi = dpiFromResources(XResourceManagerString(display));
    return knownDpi;
}

int scaleToDpi(int pixelsAt96) { return mulDiv(pixelsAt96, fontDpi(), 96); }

BaseUnits baseUnitsOf(int widthOfLetters, int fontHeight) {
    return {(widthOfLetters + 26) / 52, fontHeight};
}

int averageWidthAtDpi(int at96, int dpi) { return mulDiv(at96, dpi, 96); }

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
    for (DialogFont *f : listOf<DialogFont *>())
        if (f->pointSize == pointSize) return f;
    auto *f = new DialogFont;
    f->pointSize = pointSize;
    const int dpi = fontDpi();
    if (display) f->xft = openFont(pointSize, dpi);
    if (f->xft) {
        f->ascent = f->xft->ascent;
        f->height = f->xft->ascent + f->xft->descent;
        f->base = measureBaseUnits(f->xft);
        if (dpi != 96) {
            // The average width of the same face at 96 dpi, in proportion.
            if (XftFont *at96 = openFont(pointSize, 96)) {
                f->base.x = averageWidthAtDpi(measureBaseUnits(at96).x, dpi);
                XftFontClose(display, at96);
            }
        }
    } else if (display && (f->core = XLoadQueryFont(display, CORE_FONT))) {
        // One size whatever the resolution, and one width for every
        // character: a third over its letters' average gives the template's
        // text the room it has in a proportional face, whose lowercase and
        // spaces are narrower than its average (DejaVu Sans sets the
        // captions at 5.7 pixels a character, against 6.6; at 6 pixels a
        // character "horizontal" needs a unit of 8).
        f->ascent = f->core->ascent;
        f->height = f->core->ascent + f->core->descent;
        f->base = baseUnitsOf(XTextWidth(f->core, LETTERS, 52), f->height);
        f->base.x = mulDiv(f->base.x, 4, 3);
    } else {
        // No font at all: the units of the font the template was made for.
        f->ascent = 10;
        f->height = 13;
    }
    if (display && !f->xft && !toldOfCoreFont) {
        toldOfCoreFont = true;
        if (f->core)
            std::fprintf(stderr, "particles: no Xft font found; the dialog uses the core X font \"%s\"\n", CORE_FONT);
        else
            std::fprintf(stderr, "particles: no Xft font found, nor the core X font \"%s\"; the dialog shows no text\n",
                         CORE_FONT);
    }
    listOf<DialogFont *>().push_back(f);
    return f;
}

int textWidth(const DialogFont *font, const std::string &text) {
    if (font && font->core && !text.empty())
        return XTextWidth(font->core, text.data(), static_cast<int>(text.size()));
    if (!font || !font->xft || text.empty()) return 0;
    XGlyphInfo extents{};
    // "A" strings are one byte a character, Latin-1 for the characters we draw.
    XftTextExtents8(display, font->xft, reinterpret_cast<const FcChar8 *>(text.data()),
                    static_cast<int>(text.size()), &extents);
    return extents.xOff;
}

void closeFonts() {
    for (DialogFont *f : listOf<DialogFont *>()) {
        if (f->xft && display) XftFontClose(display, f->xft);
        if (f->core && display) XFreeFont(display, f->core);
        delete f;
    }
    listOf<DialogFont *>().clear();
    knownDpi = 0;
}

} // namespace w32x
