// The web page's side in wasm: its parameters, the run, the frames, the
// Options' commands and the picture as the canvas shows it. page.js calls
// these; everything the animation does is the core's, as in the program.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "appstate.h"
#include "frame.h"
#include "options.h"
#include "page_parameters.h"
#include "page_picture.h"
#include "run.h"
#include "settings.h"

namespace {

PageParameters parameters;
ShownPicture picture;
std::string text; // what the last call that returns text returned

std::string quoted(const char *s) {
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\') out += '\\';
        out += *s;
    }
    return out + '"';
}

std::string buttonJson(const OptionButton &b) {
    return "{\"id\":" + std::to_string(b.id) + ",\"caption\":" + quoted(b.caption) + "}";
}

} // namespace

extern "C" {

// One parameter of the page's address; returns the refusals so far.
EMSCRIPTEN_KEEPALIVE int page_parameter(const char *name, const char *value) {
    readPageParameter(parameters, name, value);
    return static_cast<int>(parameters.refusals.size());
}

// The refusals, one a line.
EMSCRIPTEN_KEEPALIVE const char *page_refusals() {
    text.clear();
    for (const std::string &r : parameters.refusals) text += r + "\n";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int page_fps() { return static_cast<int>(parameters.fps); }
// -1: no end.
EMSCRIPTEN_KEEPALIVE double page_frames() { return parameters.frames ? *parameters.frames : -1.0; }
EMSCRIPTEN_KEEPALIVE int page_panel() { return parameters.panel ? 1 : 0; }

// Starts the run on a page of this size, as the program starts it on its
// screen: the seed, then the chosen buttons clicked in the table's order.
EMSCRIPTEN_KEEPALIVE void page_start(int width, int height) {
    startRun(parameters.start.seed, width, height);
    applyStartChoices(parameters.start);
    picture.valid = false;
}

EMSCRIPTEN_KEEPALIVE void page_step() { computeFrame(); }

// Brings the canvas's pixels up to the image; returns how many rectangles
// changed (page_rects).
EMSCRIPTEN_KEEPALIVE int page_present() {
    const Settings &s = appState.settings;
    presentPicture(picture, appState.image, s.imageWidth, s.imageHeight, currentPalette(), litChunks());
    return static_cast<int>(picture.rects.size());
}

// The last present's rectangles: x, y, width, height each.
EMSCRIPTEN_KEEPALIVE const int32_t *page_rects() { return reinterpret_cast<const int32_t *>(picture.rects.data()); }
EMSCRIPTEN_KEEPALIVE const uint32_t *page_pixels() { return picture.rgba.data(); }
// The next present converts the whole picture.
EMSCRIPTEN_KEEPALIVE void page_forget() { picture.valid = false; }

EMSCRIPTEN_KEEPALIVE int page_image_width() { return static_cast<int>(appState.settings.imageWidth); }
EMSCRIPTEN_KEEPALIVE int page_image_height() { return static_cast<int>(appState.settings.imageHeight); }
EMSCRIPTEN_KEEPALIVE int page_zoom_shift() { return static_cast<int>(appState.settings.zoomShift); }
// Where the picture sits on the page, before any drag.
EMSCRIPTEN_KEEPALIVE int page_left() { return appState.layout.imageLeft; }
EMSCRIPTEN_KEEPALIVE int page_top() { return appState.layout.imageTop; }

// A button of the Options, as the dialog clicks it.
EMSCRIPTEN_KEEPALIVE void page_click(int id) { clickOption(id); }

// The selected button of group `group`, in the table's order.
EMSCRIPTEN_KEEPALIVE int page_choice(int group) {
    return group >= 0 && group < OPTION_GROUP_COUNT ? appState.settings.*OPTION_GROUPS[group].choice : 0;
}

// The page changed size: returns 1 when the picture was placed anew.
EMSCRIPTEN_KEEPALIVE int page_follow(int width, int height) { return followScreenSize(width, height) ? 1 : 0; }

// The option table for the form: the groups in order, each with its
// caption and radio buttons, "now!" with its group, and the reset button.
EMSCRIPTEN_KEEPALIVE const char *page_options() {
    text = "{\"groups\":[";
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g) {
        const OptionGroup &group = OPTION_GROUPS[g];
        if (g) text += ',';
        text += "{\"caption\":" + quoted(group.caption) + ",\"buttons\":[";
        for (int b = 0; b < group.buttonCount; ++b) text += (b ? "," : "") + buttonJson(group.buttons[b]);
        text += "]";
        if (group.choice == &Settings::repulsionChoice) text += ",\"push\":" + buttonJson(NOW_BUTTON);
        text += "}";
    }
    text += "],\"reset\":" + buttonJson(RESET_BUTTON) + "}";
    return text.c_str();
}

} // extern "C"
