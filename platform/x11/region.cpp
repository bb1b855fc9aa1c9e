// Window regions: CreateRectRgn, SetWindowRgn, and the plan that turns a
// region into the X window's box and its XShape rectangles.
#include <algorithm>

#include "region.h"
#include "registry.h"
#include "surface.h"
#include "window.h"

namespace w32x {
RegionRecord *findRegion(HRGN region) { return findRecord<RegionRecord>(region); }

ShapePlan planShape(const RegionRecord *region, int width, int height) {
    if (!region) return {{0, 0, width, height}, {}, false};
    std::vector<RECT> visible;
    RECT box = {0, 0, 0, 0};
    for (const RECT &r : region->rects) {
        const RECT c = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, width),
                        std::min<LONG>(r.bottom, height)};
        // Skipped before the union below, so a rectangle wholly outside the window cannot stretch
        // the box.
        if (c.left >= c.right || c.top >= c.bottom) continue;
        if (visible.empty()) {
            // The first visible rectangle seeds the box; a union with the initial zeros would pin
            // its corner to 0,0.
            box = c;
        } else {
            box = {std::min(box.left, c.left), std::min(box.top, c.top), std::max(box.right, c.right),
                   std::max(box.bottom, c.bottom)};
        }
        visible.push_back(c);
    }
    // X refuses windows of zero width or height, hence one pixel with an empty shape.
    if (visible.empty()) return {{0, 0, 1, 1}, {}, true};
    // Rectangles {10,5,30,20} and {30,10,50,40} give the box {10,5,50,40} and become {0,0,20,15}
    // and {20,5,40,35}.
    for (RECT &r : visible) r = {r.left - box.left, r.top - box.top, r.right - box.left, r.bottom - box.top};
    return {box, visible, true};
}

} // namespace w32x

using namespace w32x;

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    auto *region = new RegionRecord;
    // Corners may come in either order; an empty rectangle is an empty region.
    const RECT r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (r.left < r.right && r.top < r.bottom) region->rects.push_back(r);
    // Listing the record is what makes its address a handle that findRegion accepts.
    listOf<RegionRecord *>().push_back(region);
    return reinterpret_cast<HRGN>(region);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    RegionRecord *region = findRegion(static_cast<HRGN>(ho));
    if (!region) return FALSE;
    for (WindowRecord *w : allWindows())
        if (w->region == region) return FALSE; // the system's now
    // Unlisted before it is freed, so that a later lookup of this handle finds nothing.
    std::erase(listOf<RegionRecord *>(), region);
    delete region;
    return TRUE;
}

int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return 0;
    RegionRecord *region = hRgn ? findRegion(hRgn) : nullptr;
    // An unknown handle leaves the window as it was; a null one goes on and removes its region.
    if (hRgn && !region) return 0;
    // The window owns its region, so a replaced one is freed here; setting the same one again must
    // not free it.
    if (w->region && w->region != region) {
        std::erase(listOf<RegionRecord *>(), w->region);
        delete w->region;
    }
    w->region = region;
    placeXWindow(w);
    return 1;
}
