// The module and its icons. Icons come from the resources embedded in the
// program (win32rc) when the build has them.
#include <algorithm>

#include "module.h"
#include "registry.h"

#ifdef W32X_HAVE_RESOURCES
#include "win32rc.h"
#endif

namespace w32x {
namespace {

char moduleToken;           // the one module: its address is the HMODULE
IconRecord stockIcon;        // stands for icons the layer has no pixels for

} // namespace

IconRecord *findIcon(HICON icon) {
    if (reinterpret_cast<IconRecord *>(icon) == &stockIcon) return &stockIcon;
    return findRecord<IconRecord>(icon);
}

} // namespace w32x

using namespace w32x;

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (lpModuleName && *lpModuleName) return nullptr; // no other modules are loaded
    return reinterpret_cast<HMODULE>(&moduleToken);
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!hInstance || IS_INTRESOURCE(lpIconName)) return reinterpret_cast<HICON>(&stockIcon);
#ifdef W32X_HAVE_RESOURCES
    const rc::IconImage *image = rc::findIcon(lpIconName);
    if (!image) return nullptr;
    // One record per resource, as the same icon handle comes back each time.
    for (IconRecord *i : listOf<IconRecord *>())
        if (i->width == image->width && i->height == image->height &&
            std::equal(image->pixels.begin(), image->pixels.end(), i->netWmIcon.begin() + 2))
            return reinterpret_cast<HICON>(i);
    auto *icon = new IconRecord;
    icon->width = image->width;
    icon->height = image->height;
    icon->netWmIcon.reserve(2 + image->pixels.size());
    icon->netWmIcon.push_back(static_cast<unsigned long>(image->width));
    icon->netWmIcon.push_back(static_cast<unsigned long>(image->height));
    for (uint32_t p : image->pixels) icon->netWmIcon.push_back(p);
    listOf<IconRecord *>().push_back(icon);
    return reinterpret_cast<HICON>(icon);
#else
    return reinterpret_cast<HICON>(&stockIcon);
#endif
}
