// A 64-bit FNV-1a digest, for comparing runs in tests and in the runner's
// summary line.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t DIGEST_START = 0xcbf29ce484222325ull;

inline uint64_t digestBytes(const void *data, size_t size, uint64_t digest = DIGEST_START) {
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) {
        digest ^= p[i];
        digest *= 0x100000001b3ull;
    }
    return digest;
}
