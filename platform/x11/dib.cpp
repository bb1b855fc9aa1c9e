// Device contexts and StretchDIBits: an 8-bit DIB is converted into the
// window's 32-bit back image, and ReleaseDC puts what was drawn to the
// server, through XShm when the server can attach our memory, else XPutImage.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "internal.h"

namespace w32x {
namespace {

BlitPath path = BlitPath::none;

// The shift that brings an 8-bit channel to the top of its mask.
int maskShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    int bits = 0;
    while (mask & 1) mask >>= 1, ++bits;
    return shift + bits - 8;
}

uint32_t channel(unsigned value, unsigned long mask) {
    const int shift = maskShift(mask);
    const unsigned long v = shift >= 0 ? static_cast<unsigned long>(value) << shift : value >> -shift;
    return static_cast<uint32_t>(v & mask);
}

bool attachShm(XImage *&image, XShmSegmentInfo &segment, int width, int height) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    segment.shmaddr = segment.shmid >= 0 ? static_cast<char *>(shmat(segment.shmid, nullptr, 0)) : nullptr;
    if (segment.shmaddr == reinterpret_cast<char *>(-1)) segment.shmaddr = nullptr;
    bool attached = false;
    if (segment.shmaddr) {
        image->data = segment.shmaddr;
        segment.readOnly = False;
        // A remote server, or one in another IPC namespace, refuses the attach.
        beginErrorTrap();
        const Status status = XShmAttach(display, &segment);
        attached = endErrorTrap() == 0 && status;
    }
    if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr); // goes when both sides detach
    if (!attached) {
        if (segment.shmaddr) shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = {};
    }
    return attached;
}

void detachShm(XImage *&image, XShmSegmentInfo &segment) {
    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    segment = {};
}

// Whether the server reads the memory we share. A remote server, or one in
// another IPC namespace, refuses the attach, or finds some other segment
// under our segment's id: a pixel put from our memory must come back.
bool serverSharesMemory() {
    XImage *image = nullptr;
    XShmSegmentInfo segment{};
    if (!attachShm(image, segment, 1, 1)) return false;
    const unsigned long masks = visual->red_mask | visual->green_mask | visual->blue_mask;
    const unsigned long probe = 0x5AC3A5ul & masks;
    XPutPixel(image, 0, 0, probe);
    const Pixmap pixmap = XCreatePixmap(display, root, 1, 1, static_cast<unsigned>(depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XShmPutImage(display, pixmap, gc, image, 0, 0, 0, 0, 1, 1, False);
    XImage *back = XGetImage(display, pixmap, 0, 0, 1, 1, AllPlanes, ZPixmap);
    const bool same = back && (XGetPixel(back, 0, 0) & masks) == probe;
    if (back) XDestroyImage(back);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    detachShm(image, segment);
    return same;
}

XImage *plainImage(int width, int height) {
    XImage *image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image) image->data = static_cast<char *>(std::calloc(static_cast<size_t>(image->bytes_per_line), height));
    return image;
}

Bool isCompletionOf(Display *, XEvent *event, XPointer segment) {
    return event->type == shmCompletionType &&
           reinterpret_cast<XShmCompletionEvent *>(event)->shmseg == reinterpret_cast<XShmSegmentInfo *>(segment)->shmseg;
}

void waitUntilFree(Surface &s, int i) {
    while (s.inFlight[i]) {
        XEvent event;
        XIfEvent(display, &event, isCompletionOf, reinterpret_cast<XPointer>(&s.segments[i]));
        s.inFlight[i] = false;
    }
}

// A back image of the X window's size; false when none can be had.
bool ensureSurface(WindowRecord *w) {
    Surface &s = w->surface;
    const int width = std::max<int>(1, w->xBounds.right - w->xBounds.left);
    const int height = std::max<int>(1, w->xBounds.bottom - w->xBounds.top);
    if (s.images[0] && s.width == width && s.height == height) return true;
    destroySurface(s);
    if (path == BlitPath::none)
        path = shmCompletionType >= 0 && serverSharesMemory() ? BlitPath::shm : BlitPath::putImage;
    if (path == BlitPath::shm) {
        s.shm = true;
        if (!attachShm(s.images[0], s.segments[0], width, height) ||
            !attachShm(s.images[1], s.segments[1], width, height)) {
            destroySurface(s); // detaches whichever image was attached
            path = BlitPath::putImage;
        }
    }
    if (!s.shm) {
        s.images[0] = plainImage(width, height);
        if (!s.images[0] || !s.images[0]->data) {
            destroySurface(s);
            return false;
        }
    }
    if (s.images[0]->bits_per_pixel != 32) { // only 24- and 32-bit visuals are drawn
        destroySurface(s);
        return false;
    }
    s.width = width;
    s.height = height;
    s.current = 0;
    return true;
}

} // namespace

BlitPath blitPath() { return path; }

void destroySurface(Surface &s) {
    for (int i = 0; i < 2; ++i) {
        if (!s.images[i]) continue;
        if (s.shm) {
            waitUntilFree(s, i);
            detachShm(s.images[i], s.segments[i]);
        } else {
            XDestroyImage(s.images[i]); // with its pixels
        }
    }
    s = Surface{};
}

void onShmCompletion(const XEvent &event) {
    const auto &done = reinterpret_cast<const XShmCompletionEvent &>(event);
    for (WindowRecord *w : allWindows())
        for (int i = 0; i < 2; ++i)
            if (w->surface.shm && w->surface.images[i] && w->surface.segments[i].shmseg == done.shmseg)
                w->surface.inFlight[i] = false;
}

namespace {

// One destination row at zoom 1 << SHIFT: `out` receives the columns
// [skip, skip + count) of the zoomed row whose source starts at `source`.
template <int SHIFT>
void zoomRow(const uint8_t *source, const uint32_t colours[256], int skip, int count, uint32_t *out) {
    constexpr int ZOOM = 1 << SHIFT;
    source += skip >> SHIFT;
    // A partly cut first source pixel.
    int lead = (ZOOM - (skip & (ZOOM - 1))) & (ZOOM - 1);
    if (lead > count) lead = count;
    if (lead) {
        const uint32_t c = colours[*source++];
        for (int i = 0; i < lead; ++i) *out++ = c;
        count -= lead;
    }
    int whole = count >> SHIFT;
#ifdef __SSE2__
    // Sixteen output bytes a store: stores, not palette loads, are what
    // limits this loop.
    auto *v = reinterpret_cast<__m128i *>(out);
    if constexpr (SHIFT == 0) {
        for (; whole >= 4; whole -= 4, source += 4)
            _mm_storeu_si128(v++, _mm_setr_epi32(static_cast<int>(colours[source[0]]), static_cast<int>(colours[source[1]]),
                                                 static_cast<int>(colours[source[2]]), static_cast<int>(colours[source[3]])));
    } else if constexpr (SHIFT == 1) {
        for (; whole >= 2; whole -= 2, source += 2) {
            const int c0 = static_cast<int>(colours[source[0]]), c1 = static_cast<int>(colours[source[1]]);
            _mm_storeu_si128(v++, _mm_setr_epi32(c0, c0, c1, c1));
        }
    } else {
        for (; whole >= 1; --whole, ++source) _mm_storeu_si128(v++, _mm_set1_epi32(static_cast<int>(colours[*source])));
    }
    out = reinterpret_cast<uint32_t *>(v);
#endif
    for (; whole > 0; --whole, out += ZOOM) {
        const uint32_t c = colours[*source++];
        for (int i = 0; i < ZOOM; ++i) out[i] = c;
    }
    const int tail = count & (ZOOM - 1);
    if (tail) {
        const uint32_t c = colours[*source];
        for (int i = 0; i < tail; ++i) out[i] = c;
    }
}

// The zoom 1, 2 or 4 that the presentation asks for, with the source inside
// the DIB: each source row is converted once and its repeats are copies.
bool stretchZoomed(const uint8_t *bits, int dibWidth, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                   int srcWidth, int srcHeight, int xDest, int yDest, int destWidth, int destHeight, int left,
                   int top, int right, int bottom, const Pixels32 &target) {
    int shift = 0;
    while (shift < 3 && destWidth != srcWidth << shift) ++shift;
    if (shift == 3 || destHeight != srcHeight << shift) return false;
    const int rows = dibHeight > 0 ? dibHeight : -dibHeight;
    if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > dibWidth || ySrc + srcHeight > rows) return false;

    const int stride = dibStride(dibWidth, 8);
    const int skip = left - xDest, count = right - left;
    const uint32_t *previous = nullptr;
    int previousFromTop = -1;
    for (int y = top; y < bottom; ++y) {
        uint32_t *out = target.pixels + static_cast<size_t>(y) * target.stride + left;
        const int fromTop = (y - yDest) >> shift;
        if (fromTop == previousFromTop) {
            std::memcpy(out, previous, static_cast<size_t>(count) * sizeof(uint32_t));
            continue;
        }
        const int row = dibHeight > 0 ? ySrc + srcHeight - 1 - fromTop : ySrc + fromTop;
        const uint8_t *source = bits + static_cast<size_t>(row) * stride + xSrc;
        switch (shift) {
        case 0: zoomRow<0>(source, colours, skip, count, out); break;
        case 1: zoomRow<1>(source, colours, skip, count, out); break;
        default: zoomRow<2>(source, colours, skip, count, out); break;
        }
        previous = out;
        previousFromTop = fromTop;
    }
    return true;
}

// Grows `touched` by `drawn`.
void addTouched(RECT *touched, const RECT &drawn) {
    if (!touched || drawn.left >= drawn.right || drawn.top >= drawn.bottom) return;
    if (touched->left >= touched->right || touched->top >= touched->bottom) {
        *touched = drawn;
    } else {
        *touched = {std::min(touched->left, drawn.left), std::min(touched->top, drawn.top),
                    std::max(touched->right, drawn.right), std::max(touched->bottom, drawn.bottom)};
    }
}

} // namespace

int stretchDib8(const uint8_t *bits, int dibWidth, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                int srcWidth, int srcHeight, int xDest, int yDest, int destWidth, int destHeight, const Pixels32 &target,
                RECT *touched) {
    if (!bits || dibWidth <= 0 || dibHeight == 0 || srcWidth <= 0 || srcHeight <= 0 || destWidth <= 0 ||
        destHeight <= 0)
        return 0;
    const int rows = dibHeight > 0 ? dibHeight : -dibHeight;
    const int stride = dibStride(dibWidth, 8);
    const int left = std::max(xDest, 0), right = std::min(xDest + destWidth, target.width);
    const int top = std::max(yDest, 0), bottom = std::min(yDest + destHeight, target.height);
    if (left >= right || top >= bottom) return srcHeight;
    if (stretchZoomed(bits, dibWidth, dibHeight, colours, xSrc, ySrc, srcWidth, srcHeight, xDest, yDest, destWidth,
                      destHeight, left, top, right, bottom, target)) {
        addTouched(touched, {left, top, right, bottom});
        return srcHeight;
    }

    // Source column of each destination column; -1 where it falls off the DIB.
    std::vector<int> columns(static_cast<size_t>(right - left));
    for (int x = left; x < right; ++x) {
        const int sx = xSrc + static_cast<int>(int64_t{x - xDest} * srcWidth / destWidth);
        columns[static_cast<size_t>(x - left)] = (sx >= 0 && sx < dibWidth) ? sx : -1;
    }
    RECT drawn = {right, bottom, left, top};
    for (int y = top; y < bottom; ++y) {
        const int fromTop = static_cast<int>(int64_t{y - yDest} * srcHeight / destHeight);
        // Bottom-up: the source rectangle starts at row ySrc from the bottom.
        const int row = dibHeight > 0 ? ySrc + srcHeight - 1 - fromTop : ySrc + fromTop;
        if (row < 0 || row >= rows) continue;
        const uint8_t *source = bits + static_cast<size_t>(row) * stride;
        uint32_t *out = target.pixels + static_cast<size_t>(y) * target.stride;
        for (int x = left; x < right; ++x) {
            const int sx = columns[static_cast<size_t>(x - left)];
            if (sx >= 0) out[x] = colours[source[sx]];
        }
        drawn = {left, std::min<LONG>(drawn.top, y), right, std::max<LONG>(drawn.bottom, y + 1)};
    }
    addTouched(touched, drawn);
    return srcHeight;
}

} // namespace w32x

using namespace w32x;

HDC WINAPI GetDC(HWND hWnd) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return nullptr;
    w->dc.window = w;
    return reinterpret_cast<HDC>(&w->dc);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    WindowRecord *w = findWindow(hWnd);
    if (!w || reinterpret_cast<DeviceContext *>(hDC) != &w->dc) return 0;
    Surface &s = w->surface;
    if (!s.dirty) return 1;
    const RECT &r = s.dirtyRect;
    const auto width = static_cast<unsigned>(r.right - r.left), height = static_cast<unsigned>(r.bottom - r.top);
    GC gc = DefaultGC(display, screen);
    if (s.shm) {
        XShmPutImage(display, w->xWindow, gc, s.images[s.current], r.left, r.top, r.left, r.top, width, height, True);
        s.inFlight[s.current] = true;
        s.current ^= 1;
    } else {
        XPutImage(display, w->xWindow, gc, s.images[0], r.left, r.top, r.left, r.top, width, height);
    }
    s.dirty = false;
    s.dirtyRect = {};
    XFlush(display); // no round trip: completions come back as events
    return 1;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    WindowRecord *w = findWindow(hWnd);
    if (!w || !lpPaint) return nullptr;
    w->paintPending = false;
    *lpPaint = {};
    lpPaint->hdc = GetDC(hWnd);
    GetClientRect(hWnd, &lpPaint->rcPaint);
    return lpPaint->hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
    return lpPaint && ReleaseDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const VOID *lpBits, const BITMAPINFO *lpbmi, UINT iUsage,
                         DWORD rop) {
    auto *dc = reinterpret_cast<DeviceContext *>(hdc);
    WindowRecord *w = dc ? findWindow(dc->window ? dc->window->handle() : nullptr) : nullptr;
    if (!w || !lpbmi || !lpBits) return 0;
    const BITMAPINFOHEADER &h = lpbmi->bmiHeader;
    if (h.biBitCount != 8 || h.biCompression != BI_RGB || iUsage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    if (!ensureSurface(w)) return 0;

    Surface &s = w->surface;
    XImage *image = s.images[s.current];
    if (s.shm) waitUntilFree(s, s.current);

    uint32_t colours[256] = {};
    const DWORD used = (h.biClrUsed == 0 || h.biClrUsed > 256) ? 256 : h.biClrUsed;
    for (DWORD i = 0; i < used; ++i) {
        const RGBQUAD &q = lpbmi->bmiColors[i];
        colours[i] = channel(q.rgbRed, image->red_mask) | channel(q.rgbGreen, image->green_mask) |
                     channel(q.rgbBlue, image->blue_mask);
    }
    // Window coordinates to the X window's, which starts at xBounds' corner.
    const Pixels32 target = {reinterpret_cast<uint32_t *>(image->data), s.width, s.height, image->bytes_per_line / 4};
    RECT touched = s.dirty ? s.dirtyRect : RECT{};
    const int result = stretchDib8(static_cast<const uint8_t *>(lpBits), h.biWidth, h.biHeight, colours, xSrc, ySrc,
                                   SrcWidth, SrcHeight, xDest - w->xBounds.left, yDest - w->xBounds.top, DestWidth,
                                   DestHeight, target, &touched);
    if (touched.left < touched.right && touched.top < touched.bottom) {
        s.dirty = true;
        s.dirtyRect = touched;
    }
    return result;
}
