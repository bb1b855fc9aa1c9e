// A 64-bit FNV-1a digest, for comparing runs in tests and in the runner's
// summary line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appstate.h"

inline constexpr uint64_t DIGEST_START = 0xcbf29ce484222325ull;

inline uint64_t digestBytes(const void *data, size_t size, uint64_t digest = DIGEST_START) {
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) {
        digest ^= p[i];
        digest *= 0x100000001b3ull;
    }
    return digest;
}

// The parts of the current state that a frame or a command changes, each
// digested on its own or all three in this order, one after the other.
inline uint64_t digestImage(uint64_t digest = DIGEST_START) {
    return digestBytes(appState.image, appState.settings.pixelCount, digest);
}
inline uint64_t digestParticles(uint64_t digest = DIGEST_START) {
    return digestBytes(appState.particles, 16 * size_t{appState.settings.particleCount}, digest);
}
inline uint64_t digestPalette(uint64_t digest = DIGEST_START) { return digestBytes(currentPalette(), 1024, digest); }
inline uint64_t digestState() { return digestPalette(digestParticles(digestImage())); }
