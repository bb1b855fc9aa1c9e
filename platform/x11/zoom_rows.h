// 8-bit rows to 32-bit pixels at a zoom of 1, 2 or 4 (zoom_rows.cpp): the
// conversion that the full stretch and the draws of changed cells share.
// Internals of the stretch; stretch.h is its interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stretch.h"

namespace w32x {

// The zoom 1 << shift (0, 1 or 2) of a source rectangle inside the DIB; -1
// for any other stretch.
int integerZoom(int dibWidth, int dibHeight, int xSrc, int ySrc, int srcWidth, int srcHeight, int destWidth,
                int destHeight);

// The DIB row that destination row `y` shows, at zoom 1 << shift, of bits
// whose rows are `pitch` bytes apart.
inline const uint8_t *sourceRow(const uint8_t *bits, int pitch, int dibHeight, int xSrc, int ySrc, int srcHeight,
                                int yDest, int shift, int y) {
    const int fromTop = (y - yDest) >> shift;
    const int row = dibHeight > 0 ? ySrc + srcHeight - 1 - fromTop : ySrc + fromTop;
    return bits + static_cast<size_t>(row) * pitch + xSrc;
}

// Destination rows at zoom 1 << shift: `out` and the `rows` - 1 rows below
// it, `stride` pixels apart, receive the columns [skip, skip + count) of the
// zoomed row whose source starts at `source`. `stream`: the target is read
// next by another process (the X server), not by us: where the instruction
// set has them, stores that go around the cache spare it the round trips of
// lines that the server's reading left in its cache. Streamed stores want
// finishStreaming() (stretch_lanes.h) before the target is handed over.
void zoomRowAt(int shift, const uint8_t *source, const uint32_t colours[256], int skip, int count, uint32_t *out,
               int rows, size_t stride, bool stream);

} // namespace w32x
