// What each button of the Options dialog does to the settings, and the
// rebuild the change then needs. The dialog and the headless runner both call
// these, so a click and a scripted command behave the same; every run starts
// with startRun.
#pragma once

#include <cstdint>
#include <optional>

#include "settings.h"

struct OptionEffect {
    Rebuild rebuild;
    int32_t markFirst;  // CheckRadioButton range for the clicked ID; 0 when
    int32_t markLast;   // nothing is marked
    bool markAll;       // "Reset to default": mark every group anew
};

// Applies the command of the button with this control ID. A guard (a click on
// the selected button) or an unknown ID changes nothing and asks for nothing.
OptionEffect applyOptionCommand(int32_t id);

// A click as the dialog makes it, the window aside: the command, then its
// rebuild on the screen of the last layout.
OptionEffect clickOption(int32_t id);

// Every setting back to its default, the repulsion cycle from 0.
void resetSettings();

// The screen changed size under a running picture: a "desktop" picture takes
// the new screen's size (built anew, as a click on "desktop" builds it, when
// its image size changes), any other picture is centred on the new screen.
// False, and nothing changed, when the layout already has this size.
bool followScreenSize(int32_t screenWidth, int32_t screenHeight);

// Runs the rebuild a command asked for. A full rebuild releases the block,
// centres the picture on a screen of this size and builds the new block;
// the other rebuilds leave the layout alone.
void runRebuild(Rebuild rebuild, int32_t screenWidth, int32_t screenHeight);
