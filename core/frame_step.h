// The part of a particle's update that follows its neighbour scan: centre,
// force, speed limit, move, bounce and plot. Shared by every path of
// stepParticles(), so they differ only in how they scan.
#pragma once

#include "appstate.h"
#include "frame_lit.h"

// The box test of the scan: |other - captured| <= distance on both axes, with
// the differences taken as signed 32-bit values and their magnitudes compared
// unsigned. For distance < 2^31 that is one unsigned compare per axis.
inline bool inDetectWindow(uint32_t row, uint32_t col, uint32_t capturedRow, uint32_t capturedCol, uint32_t distance) {
    if (distance >= 0x80000000u) return true;
    return row - capturedRow + distance <= 2 * distance && col - capturedCol + distance <= 2 * distance;
}

// A velocity component outside [-7 * 2^14, 8 * 2^14 - 1] after the force is
// dropped whole: (v >> 14)^2 >= 64.
inline int32_t limitSpeed(int32_t v, int32_t before) {
    const uint32_t t = static_cast<uint32_t>(v >> 14);
    return t * t >= 64 ? before : v;
}

// Moves one axis; a position past the bound (or below zero, which wraps
// above it) is put back and the velocity turned round.
inline void moveAxis(uint32_t &pos, int32_t &v, uint32_t bound) {
    pos += static_cast<uint32_t>(v);
    if (pos > bound) {
        v = -v;
        pos += static_cast<uint32_t>(v);
    }
}

// Plots at image row `row`, column `col` (the column may be the width: the
// next row's first byte), and marks the chunks written in the record.
inline void plotParticle(uint32_t row, uint32_t col) {
    const Settings &s = appState.settings;
    const uint32_t w = s.imageWidth;
    const uint32_t anchor = row * w + col;
    if (anchor > s.pixelCount + 100) return;
    uint8_t *p = appState.image + anchor;
    switch (s.sizeChoice) {
    case ID_SIZE_MEDIUM: // a 2x2 block growing right and up
        p[0] = p[1] = p[w] = p[w + 1] = 255;
        markPlot(row, col, 2, 0, 1);
        break;
    case ID_SIZE_BIG: // a disc four rows high with its corners left out
        p[0] = p[1] = 255;
        p[w - 1] = p[w] = p[w + 1] = p[w + 2] = 255;
        p[2 * w - 1] = p[2 * w] = p[2 * w + 1] = p[2 * w + 2] = 255;
        p[3 * w] = p[3 * w + 1] = 255;
        markPlot(row, col, 4, 1, 2);
        break;
    default: // small, and any unknown choice
        p[0] = 255;
        markPlot(row, col, 1, 0, 0);
        break;
    }
}

// The rest of one particle's update, from its centre to its plot, given its
// scan's sums (count >= 1, since the particle counts itself). `p` holds the position before this frame's move.
inline void finishParticle(Particle &p, uint32_t sumRow, uint32_t sumCol, uint32_t count, bool repulsion) {
    const Settings &s = appState.settings;
    const uint32_t cRow = (sumRow / count) << 8;
    const uint32_t cCol = (sumCol / count) << 8;
    const int32_t vRowBefore = p.vRow;
    const int32_t vColBefore = p.vCol;

    const int32_t forceRow = static_cast<int32_t>(p.row - cRow) >> s.forceShift;
    const int32_t forceCol = static_cast<int32_t>(p.col - cCol) >> s.forceShift;
    // Wrapping adds: the limit below drops any component that left range.
    if (!repulsion && count < s.crowdLimit) {
        p.vRow = static_cast<int32_t>(static_cast<uint32_t>(p.vRow) - static_cast<uint32_t>(forceRow));
        p.vCol = static_cast<int32_t>(static_cast<uint32_t>(p.vCol) - static_cast<uint32_t>(forceCol));
    } else {
        p.vRow = static_cast<int32_t>(static_cast<uint32_t>(p.vRow) + static_cast<uint32_t>(forceRow));
        p.vCol = static_cast<int32_t>(static_cast<uint32_t>(p.vCol) + static_cast<uint32_t>(forceCol));
    }
    p.vRow = limitSpeed(p.vRow, vRowBefore);
    p.vCol = limitSpeed(p.vCol, vColBefore);

    moveAxis(p.row, p.vRow, s.imageHeight << 16);
    moveAxis(p.col, p.vCol, s.imageWidth << 16);

    plotParticle(p.row >> 16, p.col >> 16);
}

// The scratch values the straightforward step leaves behind: those of the
// last particle.
inline void leaveScanScratch(const Particle &captured, uint32_t sumRow, uint32_t sumCol, uint32_t count) {
    appState.capturedRow = captured.row;
    appState.capturedCol = captured.col;
    appState.sumRow = sumRow;
    appState.sumCol = sumCol;
    appState.neighbourCount = count;
}

inline bool inRepulsionPhase() { return appState.settings.cycleCounter >= appState.settings.repulsionPeriod; }
