// Particles and their start patterns.
#pragma once

#include <cstdint>

// Four Fixed16 fields, velocities first. Positions are never negative and are
// compared as unsigned; 0 <= row <= imageHeight << 16, 0 <= col <= imageWidth << 16.
struct Particle {
    int32_t vRow;   // along the rows axis, pixels per frame
    int32_t vCol;
    uint32_t row;   // row 0 is the bottom row on screen
    uint32_t col;
};
static_assert(sizeof(Particle) == 16);

// Rewrites every particle for startChoice; leaves the image alone.
void initParticles();
