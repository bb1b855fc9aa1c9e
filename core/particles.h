// Particles, the random source and the start patterns.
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

inline constexpr uint32_t RANDOM_INITIAL_STATE = 0xF00DF00Du;

// Mixes the tick count into the random state, fastest-changing byte on top.
void seedRandom();

// Advances the random state and returns it modulo n (n > 0).
uint32_t randomBelow(uint32_t n);

// Rewrites every particle for startChoice; leaves the image alone.
void initParticles();
