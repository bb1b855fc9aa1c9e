/*
 * Tells which vector instructions can be used: SSE2, NEON and wasm are settled when the build is
 * compiled, while AVX2 is asked of the processor at run time.
 */
#include "cpu.h"

bool cpuHasSse2() {
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

bool cpuHasAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    // Idempotent; needed when called before the constructors have run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool cpuHasNeon() {
#if defined(__ARM_NEON)
    return true;
#else
    return false;
#endif
}

bool cpuHasWasmSimd() {
#if defined(__wasm_simd128__)
    return true;
#else
    return false;
#endif
}
