// The module's resources for the Linux build: a reader of the resource-script
// subset the program uses (DIALOG and ICON statements), an .ico decoder, and
// lookups by name over the script embedded at build time. The Win32 layer's
// CreateDialogParamA and LoadIconA are built on findDialogTemplate and
// findIcon; Windows builds compile the same script with windres instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// One CONTROL statement. Positions and sizes are in dialog units; the style
// already holds the WS_CHILD | WS_VISIBLE that every control starts from.
struct DialogControl {
    std::string text;
    int id;                 // as written, -1 for unaddressed controls; a compiled
                            // DIALOG keeps its low 16 bits
    std::string className;  // as written, e.g. "Button", "Static"
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;
};

struct DialogTemplate {
    std::string name;       // as written; looked up without regard to case
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;
    std::string caption;
    int pointSize;          // 0 without a FONT statement
    std::string faceName;
    std::vector<DialogControl> controls;
};

// An ICON statement: the resource name and the file it names.
struct IconEntry {
    std::string name;
    std::string fileName;
};

struct ResourceScript {
    std::vector<DialogTemplate> dialogs;
    std::vector<IconEntry> icons;
};

// Reads a resource script. Comments and preprocessor lines are skipped (the
// lines only: no condition is evaluated); the style names are those of the
// Win32 API with their documented values. On failure returns false, leaves
// `script` as it was, and `error` reads "line N: what was wrong".
bool parseResourceScript(std::string_view text, ResourceScript &script, std::string &error);

// Pixels as 0xAARRGGBB, rows top to bottom.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes the image of an .ico file that is closest to `size` square (the
// exact size if present, the most colours among equals). BMP images with 1, 4,
// 8, 24 or 32 bits per pixel; the AND mask becomes the alpha channel, except
// for 32-bit images that carry their own alpha.
bool decodeIcon(const unsigned char *data, std::size_t size, IconImage &image, std::string &error,
                int wantedSize = 32);

// The embedded script parsed and its icons decoded, once; nullptr (with the
// reason in `error`, if given) when that failed.
const ResourceScript *embeddedResources(std::string *error = nullptr);

// Lookups over the embedded resources, names compared without regard to case
// as the Win32 resource functions do. Integer resource names (pointer values
// below 0x10000) and unknown names give nullptr.
const DialogTemplate *findDialogTemplate(const char *name);
const IconImage *findIcon(const char *name);

// The same lookups over any parsed script.
const DialogTemplate *findDialogTemplate(const ResourceScript &script, const char *name);

} // namespace rc
