// The 8-to-32-bit stretch of any source and destination rectangle, and the
// placing of colour channels under a visual's masks; no window system here,
// so that the benchmark and the tests run without a server. Integer zooms
// go through the row conversion (zoom_rows.cpp).
#include "stretch.h"

#include <algorithm>

#include "stretch_lanes.h"
#include "zoom_rows.h"

namespace w32x {

unsigned long placeChannel(unsigned value, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask >> shift & 1)) ++shift;
    int bits = 0;
    while (mask >> (shift + bits) & 1) ++bits;
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return (v << shift) & mask;
}

void addTouched(RECT *touched, const RECT &drawn) {
    if (!touched || drawn.left >= drawn.right || drawn.top >= drawn.bottom) return;
    if (touched->left >= touched->right || touched->top >= touched->bottom) {
        *touched = drawn;
    } else {
        *touched = {std::min(touched->left, drawn.left), std::min(touched->top, drawn.top),
                    std::max(touched->right, drawn.right), std::max(touched->bottom, drawn.bottom)};
    }
}

namespace {

// Each source row is converted once, into all the rows that repeat it.
void stretchZoomed(const uint8_t *bits, int pitch, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                   int srcHeight, int xDest, int yDest, int shift, int left, int top, int right, int bottom,
                   const Pixels32 &target, bool stream) {
    const int count = right - left;
    for (int y = top; y < bottom;) {
        const int fromTop = (y - yDest) >> shift;
        const int end = std::min(bottom, yDest + ((fromTop + 1) << shift));
        zoomRowAt(shift, sourceRow(bits, pitch, dibHeight, xSrc, ySrc, srcHeight, yDest, shift, y), colours,
                  left - xDest, count, target.pixels + static_cast<size_t>(y) * target.stride + left, end - y,
                  static_cast<size_t>(target.stride), stream);
        y = end;
    }
    if (stream) lanes::finishStreaming();
}

} // namespace

int stretchDib8(const uint8_t *bits, int dibWidth, int dibHeight, const uint32_t colours[256], int xSrc, int ySrc,
                int srcWidth, int srcHeight, int xDest, int yDest, int destWidth, int destHeight, const Pixels32 &target,
                RECT *touched, bool stream, int pitch) {
    if (!bits || dibWidth <= 0 || dibHeight == 0 || srcWidth <= 0 || srcHeight <= 0 || destWidth <= 0 ||
        destHeight <= 0)
        return 0;
    const int rows = dibHeight > 0 ? dibHeight : -dibHeight;
    const int stride = rowPitch(dibWidth, pitch);
    const int left = std::max(xDest, 0), right = std::min(xDest + destWidth, target.width);
    const int top = std::max(yDest, 0), bottom = std::min(yDest + destHeight, target.height);
    if (left >= right || top >= bottom) return srcHeight;
    const int shift = integerZoom(dibWidth, dibHeight, xSrc, ySrc, srcWidth, srcHeight, destWidth, destHeight);
    if (shift >= 0) {
        stretchZoomed(bits, stride, dibHeight, colours, xSrc, ySrc, srcHeight, xDest, yDest, shift, left, top, right,
                      bottom, target, stream);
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
