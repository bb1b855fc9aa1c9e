// What each button of the Options dialog does to the settings, and which
// rebuild the change then needs. The dialog and the headless runner both call
// this, so a click and a scripted command behave the same.
#pragma once

#include <cstdint>

enum class Rebuild : uint8_t {
    none,
    restartParticles, // initParticles() over the existing picture
    rebuildPalette,   // buildPalette()
    blockRebuild,     // release, rebuildWorkBlock()
    fullRebuild,      // release, computeLayout(), rebuildWorkBlock(), applyWindowRegion()
};

struct OptionEffect {
    Rebuild rebuild;
    int32_t markFirst;  // CheckRadioButton range for the clicked ID; 0 when
    int32_t markLast;   // nothing is marked
    bool markAll;       // "Reset to default": mark every group anew
    bool result;        // what the dialog procedure returns (TRUE for reset only)
};

// Applies the command for a WM_COMMAND wParam. The whole value is compared with
// the IDs, so only BN_CLICKED (high word 0) matches; a guard or an unknown ID
// changes nothing and asks for nothing.
OptionEffect applyOptionCommand(uint32_t wParam);

// Every setting back to its default, the repulsion cycle from 0.
void resetSettings();

// Runs the rebuilds that need no window: everything but fullRebuild.
void runCoreRebuild(Rebuild rebuild);
