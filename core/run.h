// The start of a run.
#pragma once

#include <cstdint>
#include <optional>

// Starts a run, in the order of the program's start-up: the start state
// (any current block released), the random source seeded (with `seed`, or
// from the clock by seedRandom() without one), the work block for the
// default settings (the particles placed, the palette filled), then the
// picture placed on a screen of this size. The program, the runner, the fuzz
// harness and the tests all start here.
void startRun(std::optional<uint32_t> seed, int32_t screenWidth, int32_t screenHeight);
