// The GDI entry points of drawing: the window's one device context, and
// StretchDIBits, which converts an 8-bit DIB into the window's back image
// (surface.cpp) and leaves the changes for ReleaseDC to put; and the layer's
// one extension, HintLitChunks, which tells StretchDIBits the dark chunks of
// a picture so that it need not read them.
#include <cstring>
#include <new>

#include "../win32_extensions.h"
#include "core/lit_chunks.h"
#include "readout.h"
#include "stretch.h"
#include "surface.h"
#include "window.h"

namespace w32x {
namespace {

// The 32-bit pixels of the DIB's palette, converted again only when the
// palette or the image's masks change.
const uint32_t *coloursOf(PaletteCache &cache, const BITMAPINFO *info, const XImage *image) {
    const BITMAPINFOHEADER &h = info->bmiHeader;
    const DWORD used = (h.biClrUsed == 0 || h.biClrUsed > 256) ? 256 : h.biClrUsed;
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    if (cache.valid && cache.used == used && std::memcmp(cache.masks, masks, sizeof masks) == 0 &&
        std::memcmp(cache.entries, info->bmiColors, used * sizeof(RGBQUAD)) == 0)
        return cache.colours;
    cache.valid = true;
    cache.used = used;
    std::memcpy(cache.masks, masks, sizeof masks);
    std::memcpy(cache.entries, info->bmiColors, used * sizeof(RGBQUAD));
    for (DWORD i = 0; i < 256; ++i) {
        const RGBQUAD &q = info->bmiColors[i];
        cache.colours[i] = i < used ? static_cast<uint32_t>(pixelOfRgb(q.rgbRed, q.rgbGreen, q.rgbBlue, masks[0],
                                                                       masks[1], masks[2]))
                                    : 0;
    }
    return cache.colours;
}

// StretchDIBits of an 8-bit DIB the layer draws, into the back image.
int stretchInto(WindowRecord *w, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                int SrcHeight, const VOID *lpBits, const BITMAPINFO *lpbmi) {
    const BITMAPINFOHEADER &h = lpbmi->bmiHeader;
    if (!ensureSurface(w)) return 0;

    Surface &s = w->surface;
    XImage *image = s.images[s.current];
    if (s.shm) waitUntilFree(s, s.current);
    const uint32_t *colours = coloursOf(s.palette, lpbmi, image);
    const auto *bits = static_cast<const uint8_t *>(lpBits);
    // Window coordinates to the X window's, which starts at xBounds' corner.
    const int x = xDest - w->xBounds.left, y = yDest - w->xBounds.top;
    const Pixels32 target = s.wide[s.current].empty()
                                ? Pixels32{reinterpret_cast<uint32_t *>(image->data), s.width, s.height,
                                           image->bytes_per_line / 4}
                                : Pixels32{s.wide[s.current].data(), s.width, s.height, s.width};
    if (drawChangedCells(s.shown, s.current, s.shm ? 2 : 1, bits, h.biWidth, h.biHeight, colours, xSrc, ySrc, SrcWidth,
                         SrcHeight, x, y, DestWidth, DestHeight, target, s.shm, &w->dc.hint, w->dc.pitch))
        return SrcHeight;
    // Other stretches are drawn whole, and put whole.
    forgetShown(s.shown);
    return stretchDib8(bits, h.biWidth, h.biHeight, colours, xSrc, ySrc, SrcWidth, SrcHeight, x, y, DestWidth,
                       DestHeight, target, &s.shown.pending, s.shm, w->dc.pitch);
}

} // namespace
} // namespace w32x

using namespace w32x;

HDC WINAPI GetDC(HWND hWnd) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return nullptr;
    w->dc.window = w;
    w->dc.hint = {};
    w->dc.pitch = 0;
    return reinterpret_cast<HDC>(&w->dc);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    WindowRecord *w = findWindow(hWnd);
    if (!w || reinterpret_cast<DeviceContext *>(hDC) != &w->dc) return 0;
    try {
        putChanges(w);
    } catch (const std::bad_alloc &) {
        outOfMemoryFor(w->xBounds.right - w->xBounds.left, w->xBounds.bottom - w->xBounds.top);
    }
    countFrame(w);
    w->dc.hint = {};
    w->dc.pitch = 0;
    return 1;
}

void WINAPI HintLitChunks(HDC hdc, const LitChunks *record) {
    auto *dc = reinterpret_cast<DeviceContext *>(hdc);
    WindowRecord *w = dc ? findWindow(dc->window ? dc->window->handle() : nullptr) : nullptr;
    if (!w) return;
    // No record, or one whose rows have more chunks than bits, says nothing.
    if (!record || !record->image || !record->words() || record->width == 0 ||
        uint64_t{record->wordsPerRow} * 64 * 16 < record->width) {
        w->dc.hint = {};
        return;
    }
    w->dc.hint = {record->image,       record->width,       record->rows, record->words(),
                  record->changed(),   record->wordsPerRow, record->frame};
}

BOOL WINAPI HintRowPitch(HDC hdc, int pitch) {
    auto *dc = reinterpret_cast<DeviceContext *>(hdc);
    WindowRecord *w = dc ? findWindow(dc->window ? dc->window->handle() : nullptr) : nullptr;
    if (!w || pitch < 0) return FALSE;
    w->dc.pitch = pitch;
    return TRUE;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const VOID *lpBits, const BITMAPINFO *lpbmi, UINT iUsage,
                         DWORD rop) {
    auto *dc = reinterpret_cast<DeviceContext *>(hdc);
    WindowRecord *w = dc ? findWindow(dc->window ? dc->window->handle() : nullptr) : nullptr;
    if (!w || !lpbmi || !lpBits) return 0;
    const BITMAPINFOHEADER &h = lpbmi->bmiHeader;
    if (h.biBitCount != 8 || h.biCompression != BI_RGB || iUsage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    // The record of what the window shows grows with the picture.
    try {
        return stretchInto(w, xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight, lpBits, lpbmi);
    } catch (const std::bad_alloc &) {
        outOfMemoryFor(w->xBounds.right - w->xBounds.left, w->xBounds.bottom - w->xBounds.top);
    }
}
