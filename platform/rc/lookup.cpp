// Lookups by resource name over the script the build embedded. The script is
// parsed and its icons decoded on first use; a failure is kept and reported
// by every later call the same way.
#include "embedded_files.h"
#include "win32rc.h"

#include <cctype>
#include <cstring>

namespace rc {
namespace {

struct Loaded {
    bool ok = false;
    std::string error;
    ResourceScript script;
    std::vector<IconImage> icons;  // parallel to script.icons
};

const EmbeddedFile *findFile(const std::string &name) {
    for (int i = 0; i < EMBEDDED_FILE_COUNT; ++i) {
        if (name == EMBEDDED_FILES[i].name) return &EMBEDDED_FILES[i];
    }
    return nullptr;
}

Loaded load() {
    Loaded loaded;
    const EmbeddedFile *scriptFile = findFile(EMBEDDED_SCRIPT_NAME);
    if (!scriptFile) {
        loaded.error = std::string(EMBEDDED_SCRIPT_NAME) + " is not embedded";
        return loaded;
    }
    std::string_view text(reinterpret_cast<const char *>(scriptFile->data), scriptFile->size);
    std::string error;
    if (!parseResourceScript(text, loaded.script, error)) {
        loaded.error = std::string(EMBEDDED_SCRIPT_NAME) + ", " + error;
        return loaded;
    }
    for (const IconEntry &entry : loaded.script.icons) {
        const EmbeddedFile *file = findFile(entry.fileName);
        if (!file) {
            loaded.error = "icon " + entry.name + ": " + entry.fileName + " is not embedded";
            return loaded;
        }
        IconImage image;
        if (!decodeIcon(file->data, file->size, image, error)) {
            loaded.error = entry.fileName + ": " + error;
            return loaded;
        }
        loaded.icons.push_back(std::move(image));
    }
    loaded.ok = true;
    return loaded;
}

const Loaded &loaded() {
    static const Loaded resources = load();
    return resources;
}

// Resource names compare as the Win32 resource functions compare them:
// without regard to case.
bool sameName(const std::string &a, const char *b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Values below 0x10000 are integer resource IDs, not pointers.
bool isStringName(const char *name) { return reinterpret_cast<uintptr_t>(name) >= 0x10000; }

} // namespace

const ResourceScript *embeddedResources(std::string *error) {
    const Loaded &resources = loaded();
    if (error) *error = resources.error;
    return resources.ok ? &resources.script : nullptr;
}

const DialogTemplate *findDialogTemplate(const ResourceScript &script, const char *name) {
    if (!isStringName(name)) return nullptr;
    for (const DialogTemplate &dialog : script.dialogs) {
        if (sameName(dialog.name, name)) return &dialog;
    }
    return nullptr;
}

const DialogTemplate *findDialogTemplate(const char *name) {
    const ResourceScript *script = embeddedResources();
    return script ? findDialogTemplate(*script, name) : nullptr;
}

const IconImage *findIcon(const char *name) {
    const Loaded &resources = loaded();
    if (!resources.ok || !isStringName(name)) return nullptr;
    for (std::size_t i = 0; i < resources.script.icons.size(); ++i) {
        if (sameName(resources.script.icons[i].name, name)) return &resources.icons[i];
    }
    return nullptr;
}

} // namespace rc
