// The module and its icons (module.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <vector>

#include "../win32_subset.h"

namespace w32x {

struct IconRecord {
    int width = 0, height = 0;
    std::vector<unsigned long> netWmIcon; // width, height, then 0xAARRGGBB per pixel
};
IconRecord *findIcon(HICON icon);

} // namespace w32x
