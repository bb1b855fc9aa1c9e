// Dialogs from templates (dialog.cpp). Internals of the layer
// over X11; nothing here is API.
//
// Dialogs and controls (dialog.cpp, controls.cpp) build on the same records:
// CreateDialogParamA makes a top-level record whose proc is the layer's
// dialog procedure and whose dialogProc is the caller's, with an owner; each
// control is a CreateWindowExA child (WS_CHILD, control ID in hMenu) of a
// class the layer registers, "Button" and "Static", whose procedure draws it
// and turns clicks into WM_COMMAND to the parent. `extra` holds what those
// procedures need. Input reaches the record of the X window it happened in;
// the close box arrives as WM_SYSCOMMAND SC_CLOSE, which DefWindowProcA
// turns into WM_CLOSE. Text is drawn through Xft, or the core font "fixed"
// where fontconfig finds none (text.cpp, paint.cpp).
#pragma once

#include <vector>

#include "text.h"
#include "window.h"

namespace w32x {

// A dialog's client size and its controls' rectangles in pixels, from the
// template's dialog units: `controlUnits` holds x, y, x + cx, y + cy.
struct DialogPlacement {
    int clientWidth = 0, clientHeight = 0;
    std::vector<RECT> controls; // client coordinates, template order
};
DialogPlacement placeDialog(int cx, int cy, const std::vector<RECT> &controlUnits, BaseUnits base);
// The top-left corner that centres a width x height window on `area`
// (DS_CENTER); a window larger than the area starts at its top-left.
POINT centreIn(const RECT &area, int width, int height);
// The font of a dialog, or of the dialog a control belongs to; the 8-point
// font for other windows.
const DialogFont *fontOf(const WindowRecord *w);

} // namespace w32x
