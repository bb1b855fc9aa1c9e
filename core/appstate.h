// The core's part of the program's one record: the settings, the random
// state, the current work block, the frame step's scratch values and its
// record of lit chunks, and the layout. Every part of the program reads and
// writes it directly; the window side keeps its handles and the dialog's
// state in its own part (ShellState, shell/picture.h). AppState{} is the start
// state.
#pragma once

#include <cstdint>

#include "layout.h"
#include "lit_chunks.h"
#include "particles.h"
#include "random.h"
#include "settings.h"
#include "workblock.h"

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

    // Which chunks of the image the last fade left lit and changed.
    LitChunks lit = {};

    ScreenLayout layout = {};
};

extern AppState appState;

// The palette of the current block.
inline PaletteEntry *currentPalette() { return reinterpret_cast<WorkBlock *>(appState.header)->palette; }
