// What the processor offers the frame step, asked at run time, so one build
// runs on any x86-64 (and, for Windows, any SSE2 i686) and still uses AVX2
// where it exists.
#pragma once

// SSE2 is the baseline of every build that has it compiled in.
bool cpuHasSse2();

// AVX2 with the system saving the 256-bit registers.
bool cpuHasAvx2();
