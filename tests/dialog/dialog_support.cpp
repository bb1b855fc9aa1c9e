/*
 * Matches the "Options" template's controls to the dialog's X child windows, then reads radio
 * button state from screen pixels. The pairing is by position, confirmed by count and by window
 * name, so a changed stacking order is reported as an error. The resulting list feeds the ID
 * lookup and the pass that grabs the screen and classifies each radio button. Failures return an
 * empty list with the reason in `error`, which is not cleared on success.
 */
#include "dialog_support.h"

#include "win32rc.h"

namespace dialogtest {

std::vector<ScreenControl> screenControls(Display *display, ::Window dialog, std::string &error) {
    const rc::DialogTemplate *t = rc::findDialogTemplate("Options");
    if (!t) {
        error = "no Options template";
        return {};
    }
    const std::vector<::Window> children = xtest::childrenOf(display, dialog);
    // Equal counts keep the index into the template's controls in range in the loop below.
    if (children.size() != t->controls.size()) {
        error = "the dialog has " + std::to_string(children.size()) + " child windows, the template " +
                std::to_string(t->controls.size()) + " controls";
        return {};
    }
    std::vector<ScreenControl> controls;
    for (size_t i = 0; i < children.size(); ++i) {
        const rc::DialogControl &c = t->controls[i];
        char *text = nullptr;
        std::string shown;
        if (XFetchName(display, children[i], &text) && text) {
            shown = text;
            XFree(text);
        }
        // A window without a name compares as empty text, so it matches only a control whose text
        // is empty.
        if (shown != c.text) {
            error = "child " + std::to_string(i) + " is named \"" + shown + "\", the template's control \"" + c.text + "\"";
            return {};
        }
        // The low four bits hold the button type: 0x50000004 gives 4, while an auto radio button
        // (9) is not counted.
        const bool radio = (c.style & 0xF) == 4; // BS_RADIOBUTTON
        controls.push_back({c.id, c.text, c.className == "Button" && radio, children[i]});
    }
    return controls;
}

// The pointer refers into the caller's vector and lasts only as long as its elements stay put. For
// a shared ID such as -1, the first match wins.
const ScreenControl *controlWithId(const std::vector<ScreenControl> &controls, int id) {
    for (const ScreenControl &c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

Mark radioMark(const xtest::Shot &shot, const xtest::Box &control) {
    if (control.left < shot.left || control.top < shot.top || control.right > shot.left + shot.width ||
        control.bottom > shot.top + shot.height || control.width() <= 0)
        return Mark::unreadable;
    const int side = control.height();
    // Starts inside out, so the first white pixel sets all four edges; with no white pixel it
    // stays that way and fails the size test.
    xtest::Box well = {control.right, control.bottom, control.left, control.top};
    for (int y = control.top; y < control.bottom; ++y)
        for (int x = control.left; x < control.left + side && x < control.right; ++x)
            if (shot.at(x, y) == 0xFFFFFF)
                well = {std::min(well.left, x), std::min(well.top, y), std::max(well.right, x + 1),
                        std::max(well.bottom, y + 1)};
    // A well is a few pixels across at least.
    if (well.width() < 5 || well.height() < 5) return Mark::unreadable;
    // The right and bottom edges are exclusive, hence the -1: a well from 10 to 17 has its middle
    // at 13.
    const uint32_t middle = shot.at((well.left + well.right - 1) / 2, (well.top + well.bottom - 1) / 2);
    const uint32_t brightness = (middle >> 16) + (middle >> 8 & 0xFF) + (middle & 0xFF);
    if (middle == 0xFFFFFF) return Mark::cleared;
    // The threshold is an average of 128 per channel: 0x404040 sums to 192 and is checked,
    // 0xC0C0C0 sums to 576 and is unreadable.
    return brightness < 3 * 128 ? Mark::checked : Mark::unreadable;
}

const char *name(Mark mark) {
    switch (mark) {
    case Mark::checked: return "checked";
    case Mark::cleared: return "cleared";
    default: return "unreadable";
    }
}

std::vector<int> checkedIds(Display *display, const std::vector<ScreenControl> &controls, std::string &error) {
    // One grab serves every button, so all marks come from the same screen image.
    const xtest::Shot shot = xtest::grab(display);
    std::vector<int> ids;
    for (const ScreenControl &c : controls) {
        if (!c.radio) continue;
        const xtest::Box box = xtest::rootBox(display, c.window);
        const Mark mark = radioMark(shot, box);
        if (mark == Mark::unreadable) {
            error = "the mark of \"" + c.text + "\" cannot be read at " + xtest::describe(box);
            return {};
        }
        if (mark == Mark::checked) ids.push_back(c.id);
    }
    return ids;
}

} // namespace dialogtest
