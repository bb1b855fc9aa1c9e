// Buttons and static text (controls.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <string>

#include "window.h"

namespace w32x {

// "Button" and "Static", once per process.
void registerControlClasses();
// The part of a control, in its own coordinates, its caption is drawn in
// and clipped to: beside a radio button's circle, inside a push button's
// edge, along a group box's top edge, the whole of a static.
RECT captionRoom(const WindowRecord *w);
// The caption as drawn: without the "&" marks where the control shows them
// as underlines.
std::string shownCaption(const WindowRecord *w);

} // namespace w32x
