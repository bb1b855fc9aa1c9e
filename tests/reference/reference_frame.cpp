// The straightforward frame step, kept unchanged as the measure of the fast
// paths in core/: every fast path must leave the image, the particles and the
// scratch values byte for byte as these do.
#include "reference_frame.h"

#include "appstate.h"
#include "frame.h"

namespace {

// A velocity component outside [-7 * 2^14, 8 * 2^14 - 1] after the force is
// dropped whole: (v >> 14)^2 >= 64.
int32_t limitSpeed(int32_t v, int32_t before) {
    const uint32_t t = static_cast<uint32_t>(v >> 14);
    return t * t >= 64 ? before : v;
}

// Moves one axis; a position past the bound (or below zero, which wraps
// above it) is put back and the velocity turned round.
void moveAxis(uint32_t &pos, int32_t &v, uint32_t bound) {
    pos += static_cast<uint32_t>(v);
    if (pos > bound) {
        v = -v;
        pos += static_cast<uint32_t>(v);
    }
}

void plot(uint32_t anchor) {
    const Settings &s = appState.settings;
    if (anchor > s.pixelCount + 100) return;
    uint8_t *p = appState.image + anchor;
    const uint32_t w = s.imageWidth;
    switch (s.sizeChoice) {
    case 22: // medium: a 2x2 block growing right and up
        p[0] = p[1] = p[w] = p[w + 1] = 255;
        break;
    case 23: // big: a disc four rows high with its corners left out
        p[0] = p[1] = 255;
        p[w - 1] = p[w] = p[w + 1] = p[w + 2] = 255;
        p[2 * w - 1] = p[2 * w] = p[2 * w + 1] = p[2 * w + 2] = 255;
        p[3 * w] = p[3 * w + 1] = 255;
        break;
    default: // small, and any unknown choice
        p[0] = 255;
        break;
    }
}

bool inRepulsionPhase() { return appState.settings.cycleCounter >= appState.settings.repulsionPeriod; }

} // namespace

void referenceComputeFrame() {
    Settings &s = appState.settings;
    s.cycleCounter += 1;
    if (s.cycleCounter == s.repulsionPeriod + 50) s.cycleCounter = 0;
    referenceStepParticles();
    referenceFadeImage();
}

void referenceStepParticles() {
    // The frame step's record of lit chunks does not see these plots.
    forgetLitChunks();
    const Settings &s = appState.settings;
    Particle *particles = appState.particles;
    const bool repulsion = inRepulsionPhase();
    for (uint32_t i = 0; i < s.particleCount; ++i) {
        Particle &p = particles[i];
        appState.neighbourCount = 0;
        appState.sumRow = 0;
        appState.sumCol = 0;
        appState.capturedRow = p.row;
        appState.capturedCol = p.col;

        // The square window includes the particle itself and sees earlier
        // particles at their new positions.
        for (uint32_t j = 0; j < s.particleCount; ++j) {
            const Particle &o = particles[j];
            int32_t dRow = static_cast<int32_t>(o.row - appState.capturedRow);
            int32_t dCol = static_cast<int32_t>(o.col - appState.capturedCol);
            if (dRow < 0) dRow = -dRow;
            if (dCol < 0) dCol = -dCol;
            if (static_cast<uint32_t>(dRow) <= s.detectDistance && static_cast<uint32_t>(dCol) <= s.detectDistance) {
                appState.sumRow += o.row >> 8;
                appState.sumCol += o.col >> 8;
                appState.neighbourCount += 1;
            }
        }

        const uint32_t cRow = (appState.sumRow / appState.neighbourCount) << 8;
        const uint32_t cCol = (appState.sumCol / appState.neighbourCount) << 8;
        const int32_t vRowBefore = p.vRow;
        const int32_t vColBefore = p.vCol;

        const int32_t forceRow = static_cast<int32_t>(p.row - cRow) >> s.forceShift;
        const int32_t forceCol = static_cast<int32_t>(p.col - cCol) >> s.forceShift;
        // Wrapping adds: the limit below drops any component that left range.
        if (!repulsion && appState.neighbourCount < s.crowdLimit) {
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

        plot((p.row >> 16) * s.imageWidth + (p.col >> 16));
    }
}

void referenceFadeImage() {
    forgetLitChunks(); // nor this fade
    const Settings &s = appState.settings;
    uint8_t *image = appState.image;
    const uint32_t w = s.imageWidth;
    const uint32_t fade = s.fadeAmount;
    const uint32_t end = s.pixelCount + 3 * w;
    for (uint32_t k = 0; k < end; ++k) {
        uint8_t *p = image + k;
        // p[-1] is this pass's own result (the lead margin's 0 for k = 0).
        uint32_t v = (p[-1] + p[1] + 2u * p[w]) >> 2;
        if (v >= fade) v -= fade;
        *p = static_cast<uint8_t>(v);
    }
}
