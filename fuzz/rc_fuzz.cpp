// libFuzzer harness over the resource-script reader and the .ico decoder.
// The first byte chooses: even, the rest is a resource script; odd, the
// second byte is the wanted icon size (1 to 256) and the rest an .ico file.
// Beyond what the sanitizers catch: a refused input says why (a script with
// its line), and a refused script leaves the result untouched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32rc.h"

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    std::string error;
    if ((data[0] & 1) == 0) {
        const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
        rc::ResourceScript script;
        if (!rc::parseResourceScript(text, script, error)) {
            if (error.rfind("line ", 0) != 0) broken("a refused script without its line number");
            if (!script.dialogs.empty() || !script.icons.empty()) broken("a refused script changed the result");
            return 0;
        }
        // Accepted twice alike: the reader keeps no state between scripts.
        rc::ResourceScript again;
        if (!rc::parseResourceScript(text, again, error) || again.dialogs.size() != script.dialogs.size() ||
            again.icons.size() != script.icons.size())
            broken("the same script read twice gave two results");
        return 0;
    }
    if (size < 2) return 0;
    const int wanted = 1 + data[1];
    rc::IconImage image;
    if (!rc::decodeIcon(data + 2, size - 2, image, error, wanted)) {
        if (error.empty()) broken("a refused icon without a reason");
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > 256 || image.height > 256 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
        broken("a decoded icon with the wrong number of pixels");
    return 0;
}
