// The vector instructions the frame step and the presentation's stretch are
// written in. SSE2, NEON and wasm's 128-bit vectors (simd128) are the
// baseline of the builds that have them;
// AVX2 is compiled only between PARTICLES_AVX2_BEGIN and PARTICLES_AVX2_END,
// for functions that are called where cpuHasAvx2() (cpu.h) says so. GCC
// takes the region as its target pragma, clang as a target attribute on
// every function in it: the same code, and no pragma either does not know.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__)
#include <immintrin.h>
#define PARTICLES_HAVE_AVX2 1
#endif
#endif
#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#if defined(PARTICLES_HAVE_AVX2) && defined(__clang__)
#define PARTICLES_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define PARTICLES_AVX2_END _Pragma("clang attribute pop")
#elif defined(PARTICLES_HAVE_AVX2)
#define PARTICLES_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define PARTICLES_AVX2_END _Pragma("GCC pop_options")
#endif
