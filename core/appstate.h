// The one program-wide record. Every part of the program reads and writes it
// directly; there is no other shared state.
#pragma once

#include <cstdint>

#include "layout.h"
#include "particles.h"
#include "settings.h"
#include "workblock.h"

// Window-system handles, declared by their tags so that the core needs no
// window header; <windows.h> and our own layer both name them this way.
struct HWND__;
struct HINSTANCE__;

struct AppState {
    Settings settings;
    uint32_t randomState;

    // The current work block: its start (the header, also what is released),
    // the image and the particle array.
    DibHeader *header;
    uint8_t *image;
    Particle *particles;

    // Scratch of the frame step, meaningful during one particle's update.
    uint32_t capturedRow;
    uint32_t capturedCol;
    uint32_t sumRow;
    uint32_t sumCol;
    uint32_t neighbourCount;

    HINSTANCE__ *moduleInstance;
    ScreenLayout layout;
    HWND__ *mainWindow;
    uint32_t dialogOpen;
};

extern AppState appState;

// The palette of the current block.
inline PaletteEntry *currentPalette() { return reinterpret_cast<WorkBlock *>(appState.header)->palette; }
