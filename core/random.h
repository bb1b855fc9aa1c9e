// The random source: one 32-bit state in the program's record
// (appState.randomState), stepped as a linear congruential generator.
#pragma once

#include <cstdint>

inline constexpr uint32_t RANDOM_INITIAL_STATE = 0xF00DF00Du;

// Mixes the tick count into the random state, fastest-changing byte on top.
void seedRandom();

// Advances the random state and returns it modulo n (n > 0).
uint32_t randomBelow(uint32_t n);
