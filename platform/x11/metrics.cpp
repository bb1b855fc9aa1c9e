// Screen metrics: the primary monitor as the Win32 screen.
#include "display.h"
#include "metrics.h"
#include "ownframe.h"

namespace w32x {

POINT screenOrigin = {0, 0};

RECT choosePrimaryMonitor(const XRRMonitorInfo *monitors, int count, int screenWidth, int screenHeight) {
    const XRRMonitorInfo *chosen = nullptr;
    for (int i = 0; i < count && !chosen; ++i)
        if (monitors[i].primary) chosen = &monitors[i];
    if (!chosen && count > 0) chosen = &monitors[0];
    if (!chosen) return {0, 0, screenWidth, screenHeight};
    return {chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
}

RECT primaryMonitor() {
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Monitors need RandR 1.5.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105)
        return {0, 0, width, height};
    int count = 0;
    XRRMonitorInfo *monitors = XRRGetMonitors(display, root, True, &count);
    const RECT r = choosePrimaryMonitor(monitors, monitors ? count : 0, width, height);
    if (monitors) XRRFreeMonitors(monitors);
    return r;
}

} // namespace w32x

using namespace w32x;

int WINAPI GetSystemMetrics(int nIndex) {
    if (!display) return 0;
    switch (nIndex) {
    case SM_CXSCREEN: {
        const RECT r = primaryMonitor();
        return r.right - r.left;
    }
    case SM_CYSCREEN: {
        const RECT r = primaryMonitor();
        return r.bottom - r.top;
    }
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYCAPTION:
        return captionHeight();
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return FRAME_BORDER;
    default:
        return 0;
    }
}
