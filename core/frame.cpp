#include "frame.h"

#include "appstate.h"
#include "cpu.h"
#include "frame_paths.h"

// The paths are in frame_scan.cpp and frame_fade.cpp; each gives the same
// bytes, so the choice is only one of speed.

void computeFrame() {
    Settings &s = appState.settings;
    s.cycleCounter += 1;
    if (s.cycleCounter == s.repulsionPeriod + 50) s.cycleCounter = 0;
    stepParticles();
    fadeImage();
}

void stepParticles() {
    if (cpuHasAvx2()) stepParticlesAvx2();
    else if (cpuHasSse2()) stepParticlesSse2();
    else if (cpuHasNeon()) stepParticlesNeon();
    else if (cpuHasWasmSimd()) stepParticlesWasm();
    else stepParticlesScalar();
}

void fadeImage() {
    if (cpuHasAvx2()) fadeImageAvx2();
    else if (cpuHasSse2()) fadeImageSse2();
    else if (cpuHasNeon()) fadeImageNeon();
    else if (cpuHasWasmSimd()) fadeImageWasm();
    else fadeImageScalar();
}
