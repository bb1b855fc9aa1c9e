// The one program-wide record. Every part of the program reads and writes it
// directly; there is no other shared state. AppState{} is the start state.
#pragma once

#include <cstdint>

#include "layout.h"
#include "particles.h"
#include "settings.h"
#include "workblock.h"

// A handle the window side keeps in the record (the module, the main
// window). The core never looks at it and names no window type: the window
// side stores its handle and reads it back as the handle's own pointer type.
struct WindowSystemHandle {
    void *value = nullptr;

    WindowSystemHandle() = default;
    template <class T> WindowSystemHandle(T *handle) : value(handle) {}
    template <class T> operator T *() const { return static_cast<T *>(value); }
};

struct AppState {
    Settings settings = DEFAULT_SETTINGS;
    uint32_t randomState = RANDOM_INITIAL_STATE;

    // The current work block: its start (the header, also what is released),
    // the image and the particle array.
    DibHeader *header = nullptr;
    uint8_t *image = nullptr;
    Particle *particles = nullptr;

    // Scratch of the frame step, meaningful during one particle's update.
    uint32_t capturedRow = 0;
    uint32_t capturedCol = 0;
    uint32_t sumRow = 0;
    uint32_t sumCol = 0;
    uint32_t neighbourCount = 0;

    WindowSystemHandle moduleInstance;
    ScreenLayout layout = {};
    WindowSystemHandle mainWindow;
    uint32_t dialogOpen = 0;
};

extern AppState appState;

// Back to the start state, releasing the current block if there is one.
void resetAppState();

// The palette of the current block.
inline PaletteEntry *currentPalette() { return reinterpret_cast<WorkBlock *>(appState.header)->palette; }
