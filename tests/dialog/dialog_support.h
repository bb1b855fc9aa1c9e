// What the dialog tests share: the Options template's controls matched to
// the X windows on the screen, and a radio button's mark read from pixels.
#pragma once

#include <string>
#include <vector>

#include "xtest_support.h"

namespace dialogtest {

struct ScreenControl {
    int id;            // -1 for group boxes and static text
    std::string text;
    bool radio;        // a radio button, whose mark can be read
    ::Window window;
};

// The controls of the Options template, in its order, paired with the
// children of the dialog's X window (bottom of the stack first, which is the
// order they were made in). Empty, with the reason in `error`, when the
// children are not the template's controls.
std::vector<ScreenControl> screenControls(Display *display, ::Window dialog, std::string &error);
const ScreenControl *controlWithId(const std::vector<ScreenControl> &controls, int id);

enum class Mark { checked, cleared, unreadable };
// A radio button's mark as the screen shows it: the white well of its circle
// lies in the square at the control's left end; its middle is dark when the
// button is checked.
Mark radioMark(const xtest::Shot &shot, const xtest::Box &control);
const char *name(Mark mark);

// The IDs whose buttons show as checked, over every radio button.
std::vector<int> checkedIds(Display *display, const std::vector<ScreenControl> &controls, std::string &error);

} // namespace dialogtest
