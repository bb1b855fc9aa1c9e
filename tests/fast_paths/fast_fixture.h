// Shared by the differential tests of the frame step: the paths this
// processor can run, a fresh global record around each test, and where two
// snapshots of the whole state (snapshot.h) first differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "appstate.h"
#include "options.h"
#include "cpu.h"
#include "frame_paths.h"
#include "random.h"
#include "reference_frame.h"
#include "run.h"
#include "snapshot.h"
#include "workblock.h"

enum class Path { scalar, sse2, avx2, neon, wasm };

inline const char *pathName(Path path) {
    switch (path) {
    case Path::scalar: return "scalar";
    case Path::sse2: return "sse2";
    case Path::avx2: return "avx2";
    case Path::neon: return "neon";
    case Path::wasm: return "wasm";
    }
    return "";
}

// Every path this processor can run; on an x86 processor with AVX2 that is
// the scalar one and both x86 ones, on 64-bit ARM the scalar one and NEON,
// in the web build the scalar one and wasm's.
inline std::vector<Path> availablePaths() {
    std::vector<Path> paths = {Path::scalar};
    if (cpuHasSse2()) paths.push_back(Path::sse2);
    if (cpuHasAvx2()) paths.push_back(Path::avx2);
    if (cpuHasNeon()) paths.push_back(Path::neon);
    if (cpuHasWasmSimd()) paths.push_back(Path::wasm);
    return paths;
}

// Whether this processor has a path that runs rows in lanes.
inline bool haveLanePaths() { return cpuHasSse2() || cpuHasNeon() || cpuHasWasmSimd(); }

// Returns false when the path handed the step to the scalar scan.
inline bool runScan(Path path) {
    switch (path) {
    case Path::scalar: stepParticlesScalar(); return true;
    case Path::sse2: return stepParticlesSse2();
    case Path::avx2: return stepParticlesAvx2();
    case Path::neon: return stepParticlesNeon();
    case Path::wasm: return stepParticlesWasm();
    }
    return false;
}

// Returns the rows that went through the serial fade.
inline uint32_t runFade(Path path) {
    switch (path) {
    case Path::scalar: fadeImageScalar(); return 0;
    case Path::sse2: return fadeImageSse2();
    case Path::avx2: return fadeImageAvx2();
    case Path::neon: return fadeImageNeon();
    case Path::wasm: return fadeImageWasm();
    }
    return 0;
}

// Where two states of the same block first differ, in the block's terms;
// empty when they are the same.
inline std::string stateDifference(const FrameState &want, const FrameState &got) {
    std::ostringstream out;
    const Settings &s = want.fields.settings;
    if (std::memcmp(&want.fields.settings, &got.fields.settings, sizeof(Settings)) != 0) out << "settings differ; ";
    const auto scratch = [](const AppState &a) {
        return std::vector<uint32_t>{a.capturedRow, a.capturedCol, a.sumRow, a.sumCol, a.neighbourCount, a.randomState};
    };
    if (scratch(want.fields) != scratch(got.fields)) out << "scan scratch or random state differ; ";
    if (want.block.size() != got.block.size()) return out.str() + "block sizes differ";
    const size_t imageAt = IMAGE_OFFSET;
    const size_t particlesAt = imageAt + s.pixelCount + tailMarginBytes(s.imageWidth, s.imageHeight);
    for (size_t i = 0; i < want.block.size(); ++i) {
        if (want.block[i] == got.block[i]) continue;
        out << "byte " << i << " ";
        if (i < imageAt) {
            out << "(before the image)";
        } else if (i < imageAt + s.pixelCount) {
            out << "(image row " << (i - imageAt) / s.imageWidth << " column " << (i - imageAt) % s.imageWidth << ")";
        } else if (i < particlesAt) {
            out << "(tail margin +" << i - imageAt - s.pixelCount << ")";
        } else if (i < particlesAt + 16 * size_t{s.particleCount}) {
            out << "(particle " << (i - particlesAt) / 16 << " field " << (i - particlesAt) % 16 / 4 << ")";
        } else {
            out << "(last margin)";
        }
        out << ": reference " << int{want.block[i]} << ", fast " << int{got.block[i]};
        break;
    }
    return out.str();
}

class FastTest : public ::testing::Test {
protected:
    void SetUp() override { freshState(); }
    void TearDown() override {
        if (appState.header) releaseWorkBlock();
    }

    static void freshState() { startRun(RANDOM_INITIAL_STATE, 1024, 768); }

    // A new block of these sizes with the other settings as they are.
    static void newBlock(uint32_t width, uint32_t height, uint32_t particleCount) {
        if (appState.header) releaseWorkBlock();
        appState.settings.imageWidth = width;
        appState.settings.imageHeight = height;
        appState.settings.particleCount = particleCount;
        rebuildWorkBlock();
    }
};

// The sanitizer build runs the same tests on fewer frames.
#if defined(PARTICLES_SANITIZED)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
