// Screen metrics: the primary monitor as the Win32 screen, and what the
// layer does when RandR changes the screen under a running program.
#include <algorithm>
#include <vector>

#include "display.h"
#include "lent.h"
#include "metrics.h"
#include "ownframe.h"
#include "window.h"

namespace w32x {

POINT screenOrigin = {0, 0};

namespace {

int chosenMonitor = -1;  // useMonitor's, -1 for the primary one
int randrEventBase = -1; // -1 without RandR
bool haveMonitors = false; // RandR 1.5

// The screen as the layer last saw it: the root's size and the monitors.
struct ScreenState {
    int width = 0, height = 0;
    std::vector<RECT> monitors;
    RECT primary = {};

    bool operator==(const ScreenState &o) const {
        const auto same = [](const RECT &a, const RECT &b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        return width == o.width && height == o.height && same(primary, o.primary) &&
               std::equal(monitors.begin(), monitors.end(), o.monitors.begin(), o.monitors.end(), same);
    }
};
ScreenState known;

bool overlaps(const RECT &a, const RECT &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

long area(const XRRMonitorInfo &m) { return static_cast<long>(m.width) * m.height; }

ScreenState askServer() {
    ScreenState s;
    s.width = DisplayWidth(display, screen);
    s.height = DisplayHeight(display, screen);
    int count = 0;
    XRRMonitorInfo *monitors = haveMonitors ? XRRGetMonitors(display, root, True, &count) : nullptr;
    if (!monitors) count = 0;
    for (int i = 0; i < count; ++i)
        s.monitors.push_back({monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
                              monitors[i].y + monitors[i].height});
    s.primary = choosePrimaryMonitor(monitors, count, s.width, s.height);
    // The one asked for while it is there; the primary one when it is not.
    if (chosenMonitor >= 0 && chosenMonitor < count) s.primary = s.monitors[static_cast<size_t>(chosenMonitor)];
    if (monitors) XRRFreeMonitors(monitors);
    return s;
}

// The parts of the root that a monitor shows; the whole root without monitors.
std::vector<RECT> seenParts(const ScreenState &s) {
    const RECT whole = {0, 0, s.width, s.height};
    std::vector<RECT> parts;
    for (const RECT &m : s.monitors)
        if (overlaps(m, whole))
            parts.push_back({std::max<LONG>(m.left, 0), std::max<LONG>(m.top, 0), std::min(m.right, whole.right),
                             std::min(m.bottom, whole.bottom)});
    if (parts.empty()) parts.push_back(whole);
    return parts;
}

} // namespace

int bitsPerPixel() {
    int bits = depth, count = 0;
    if (XPixmapFormatValues *formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return bits;
}

namespace {

// A shown top-level that no monitor shows any of is moved onto the primary
// monitor, as near to where it was as fits: its visible part's corner kept
// inside the monitor, the top-left first where it is larger.
void bringBack(WindowRecord *w, const ScreenState &s) {
    if (w->borrowed) return;
    const RECT box = xBoxOf(w);
    for (const RECT &part : seenParts(s))
        if (overlaps(box, part)) return;
    const RECT &m = s.primary;
    const LONG width = box.right - box.left, height = box.bottom - box.top;
    const LONG left = std::max(m.left, std::min(box.left, m.right - width));
    const LONG top = std::max(m.top, std::min(box.top, m.bottom - height));
    moveWindowTo(w, static_cast<int>(w->rect.left + left - box.left), static_cast<int>(w->rect.top + top - box.top));
}

} // namespace

RECT choosePrimaryMonitor(const XRRMonitorInfo *monitors, int count, int screenWidth, int screenHeight) {
    const RECT whole = {0, 0, screenWidth, screenHeight};
    const XRRMonitorInfo *primary = nullptr, *corner = nullptr, *largest = nullptr;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo &m = monitors[i];
        // One that shows nothing of the screen is never chosen.
        if (m.width <= 0 || m.height <= 0 || !overlaps({m.x, m.y, m.x + m.width, m.y + m.height}, whole)) continue;
        if (m.primary && !primary) primary = &m;
        if (!corner && m.x <= 0 && m.y <= 0 && m.x + m.width > 0 && m.y + m.height > 0) corner = &m;
        if (!largest || area(m) > area(*largest)) largest = &m;
    }
    // Without a primary one: the one that holds the screen's corner, else
    // the largest.
    const XRRMonitorInfo *chosen = primary ? primary : corner ? corner : largest;
    if (!chosen) return whole;
    return {chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
}

RECT primaryMonitor() { return askServer().primary; }

uint32_t refreshRate(const XRRModeInfo &mode) {
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan) lines *= 2;
    if (mode.modeFlags & RR_Interlace) lines /= 2;
    if (mode.hTotal == 0 || lines <= 0) return 0;
    return static_cast<uint32_t>(static_cast<double>(mode.dotClock) / (mode.hTotal * lines) + 0.5);
}

uint32_t refreshRateAt(::Window window) {
    constexpr uint32_t UNKNOWN = 60;
    XWindowAttributes a{};
    int x = 0, y = 0, major = 0, minor = 0, eventBase = 0, errorBase = 0;
    ::Window child = 0;
    if (!XGetWindowAttributes(display, window, &a) ||
        !XTranslateCoordinates(display, window, root, a.width / 2, a.height / 2, &x, &y, &child))
        return UNKNOWN;
    // CRTCs and their modes need RandR 1.2.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 102)
        return UNKNOWN;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return UNKNOWN;
    uint32_t rate = 0;
    for (int c = 0; c < resources->ncrtc && !rate; ++c) {
        XRRCrtcInfo *crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
        if (!crtc) continue;
        if (crtc->mode != None && x >= crtc->x && x < crtc->x + static_cast<int>(crtc->width) && y >= crtc->y &&
            y < crtc->y + static_cast<int>(crtc->height))
            for (int m = 0; m < resources->nmode; ++m)
                if (resources->modes[m].id == crtc->mode) rate = refreshRate(resources->modes[m]);
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return rate ? rate : UNKNOWN;
}

int monitorCount() { return static_cast<int>(askServer().monitors.size()); }

void useMonitor(int index) {
    chosenMonitor = index;
    known = askServer();
    screenOrigin = {known.primary.left, known.primary.top};
}

void watchScreen() {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    randrEventBase = -1;
    haveMonitors = false;
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor)) {
        randrEventBase = eventBase;
        // Monitors need RandR 1.5, changes of outputs and CRTCs 1.2.
        haveMonitors = major * 100 + minor >= 105;
        XRRSelectInput(display, root,
                       RRScreenChangeNotifyMask |
                           (major * 100 + minor >= 102 ? RRCrtcChangeNotifyMask | RROutputChangeNotifyMask : 0));
    }
    known = askServer();
    screenOrigin = {known.primary.left, known.primary.top};
}

std::vector<HWND> tellDisplayChange(int width, int height) {
    // A procedure may make or destroy windows, so the list is taken first and
    // each looked up again.
    std::vector<HWND> topLevels;
    for (WindowRecord *w : allWindows())
        if (isTopLevel(w)) topLevels.push_back(w->handle());
    const WPARAM bits = static_cast<WPARAM>(bitsPerPixel());
    for (HWND h : topLevels)
        if (WindowRecord *w = findWindow(h)) sendMessage(w, WM_DISPLAYCHANGE, bits, MAKELPARAM(width, height));
    return topLevels;
}

bool followScreenChange(XEvent &event) {
    if (randrEventBase < 0 || (event.type != randrEventBase + RRScreenChangeNotify &&
                               event.type != randrEventBase + RRNotify))
        return false;
    // Xlib keeps the root's size from the connection's start until told.
    XRRUpdateConfiguration(&event);
    const ScreenState now = askServer();
    if (now == known) return true;
    known = now;
    const POINT origin = {now.primary.left, now.primary.top};
    const bool originMoved = origin.x != screenOrigin.x || origin.y != screenOrigin.y;
    screenOrigin = origin;
    const std::vector<HWND> topLevels =
        tellDisplayChange(now.primary.right - now.primary.left, now.primary.bottom - now.primary.top);
    for (HWND h : topLevels) {
        WindowRecord *w = findWindow(h);
        if (!w) continue;
        // Win32 positions count from the primary monitor's corner.
        if (originMoved) placeXWindow(w);
        if (w->visible) bringBack(w, now);
    }
    return true;
}

} // namespace w32x

using namespace w32x;

int WINAPI GetSystemMetrics(int nIndex) {
    if (!display) return 0;
    switch (nIndex) {
    case SM_CXSCREEN:
        return lentWindow ? lentWidth() : known.primary.right - known.primary.left;
    case SM_CYSCREEN:
        return lentWindow ? lentHeight() : known.primary.bottom - known.primary.top;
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
