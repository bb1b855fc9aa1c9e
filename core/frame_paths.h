// The paths behind stepParticles() and fadeImage(), each giving exactly the
// same bytes. The public procedures pick the fastest the processor has; tests
// and benchmarks call each path by name. The SSE2, AVX2, NEON and wasm paths
// must only be called when cpuHasSse2(), cpuHasAvx2(), cpuHasNeon() and
// cpuHasWasmSimd() say so.
#pragma once

#include <cstdint>

// The most particles the SIMD scans keep in their stack copy of the
// positions; larger swarms go through the scalar scan.
inline constexpr uint32_t SCAN_SCRATCH_PARTICLES = 1024;

// Plain C++ for any processor.
void stepParticlesScalar();
void fadeImageScalar();

// Return false when they handed the whole step to the scalar path.
bool stepParticlesSse2();
bool stepParticlesAvx2();
bool stepParticlesNeon();
bool stepParticlesWasm();

// Return how many rows of the pass ran one after another through the exact
// serial path because their start could not be known ahead (0 on realistic
// pictures). Images narrower than 32 pixels go through the scalar pass.
uint32_t fadeImageSse2();
uint32_t fadeImageAvx2();
uint32_t fadeImageNeon();
uint32_t fadeImageWasm();
