// Window regions and the shapes they give (region.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <vector>

#include "../win32_subset.h"

namespace w32x {

struct RegionRecord {
    std::vector<RECT> rects; // in window coordinates, not overlapping
};
RegionRecord *findRegion(HRGN region);

// Where a top-level's X window goes and what shape it gets: the bounding box
// of the visible part (region within the window's width x height), and the
// visible rectangles relative to that box. Without a region the whole window
// shows and `shaped` is false. An empty visible part gives a 1x1 box with no
// rectangles.
struct ShapePlan {
    RECT bounds;
    std::vector<RECT> rects;
    bool shaped;
};
ShapePlan planShape(const RegionRecord *region, int width, int height);

} // namespace w32x
