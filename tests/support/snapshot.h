// A copy of the whole state, every byte of the work block and the values of
// appState, so that several paths of the frame step run from the same start.
// Shared by the differential tests and the benchmarks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "appstate.h"
#include "frame.h"
#include "workblock.h"

struct FrameState {
    std::vector<uint8_t> block;
    AppState fields; // the pointers in it are those of the block it came from
};

// Bytes of the current block.
inline size_t currentBlockBytes() {
    const Settings &s = appState.settings;
    return workBlockBytes(s.imageWidth, s.imageHeight, s.particleCount);
}

inline FrameState captureState() {
    const auto *start = reinterpret_cast<const uint8_t *>(appState.header);
    return {std::vector<uint8_t>(start, start + currentBlockBytes()), appState};
}

// The values of a captured appState, the record of lit chunks with them,
// the pointers into the current block kept.
inline void restoreFields(const AppState &from) {
    DibHeader *header = appState.header;
    uint8_t *image = appState.image;
    Particle *particles = appState.particles;
    appState = from;
    appState.header = header;
    appState.image = image;
    appState.particles = particles;
    if (appState.lit.image) appState.lit.image = image;
}

// Puts a captured state back into the current block (of the same sizes).
inline void restoreState(const FrameState &state) {
    std::memcpy(appState.header, state.block.data(), state.block.size());
    restoreFields(state.fields);
}
