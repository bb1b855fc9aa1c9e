// What the processor offers the frame step, asked at run time, so one build
// runs on any x86-64 (and, for Windows, any SSE2 i686) and still uses AVX2
// where it exists. On 64-bit ARM, NEON is part of every processor; in the
// web build, wasm's 128-bit vectors are its baseline.
#pragma once

// SSE2 is the baseline of every build that has it compiled in.
bool cpuHasSse2();

// AVX2 with the system saving the 256-bit registers.
bool cpuHasAvx2();

// NEON (Advanced SIMD), compiled in on 64-bit ARM.
bool cpuHasNeon();

// wasm's 128-bit vectors (simd128), compiled in with -msimd128.
bool cpuHasWasmSimd();
