#include "workblock.h"

#include "appstate.h"
#include "frame.h"
#include "palette.h"
#include "sys.h"

uint32_t tailMarginBytes(uint32_t imageWidth, uint32_t imageHeight) {
    const uint64_t fadeReach = 4ull * imageWidth;      // bytes [0, 4W - 1] past the image
    const uint64_t plotReach = 3ull * imageWidth + 102; // bytes [0, 3W + 101]
    const uint64_t need = fadeReach > plotReach ? fadeReach : plotReach;
    // Up to a width of 1250 the fixed margin is enough; at 1366 the fade's 4 * 1366 = 5464 bytes
    // decide.
    uint32_t margin = need <= MARGIN_BYTES ? MARGIN_BYTES : static_cast<uint32_t>(need);
    // The particle records stay 4-byte aligned (the image starts at a multiple
    // of 16): an image whose size is not a multiple of 4 gets up to 3 more.
    margin += (4 - (imageWidth * imageHeight + margin) % 4) % 4;
    return margin;
}

size_t workBlockBytes(uint32_t imageWidth, uint32_t imageHeight, uint32_t particleCount) {
    // The default 400 x 300 image with 300 particles takes 6064 + 120000 + 5000 + 4800 + 5000 =
    // 140864 bytes.
    return IMAGE_OFFSET + size_t{imageWidth} * imageHeight + tailMarginBytes(imageWidth, imageHeight) +
           16 * size_t{particleCount} + MARGIN_BYTES;
}

void rebuildWorkBlock() {
    forgetLitChunks(); // a new image, all black
    Settings &s = appState.settings;
    s.pixelCount = s.imageWidth * s.imageHeight;
    void *block = sysAllocZeroed(workBlockBytes(s.imageWidth, s.imageHeight, s.particleCount));
    if (!block) exitWithError(0xFFFFFFFFu, "out of memory for the work block");

    // These pointers must be set before initParticles, which writes through appState.particles.
    auto *bytes = static_cast<uint8_t *>(block);
    appState.header = static_cast<DibHeader *>(block);
    appState.image = bytes + IMAGE_OFFSET;
    appState.particles = reinterpret_cast<Particle *>(appState.image + s.pixelCount + tailMarginBytes(s.imageWidth, s.imageHeight));
    initParticles();

    // Fields not written here keep the block's zeros, which in a bitmap header mean no compression
    // and a full 256-entry palette.
    DibHeader &h = *appState.header;
    h.biSize = 40;
    h.biWidth = static_cast<int32_t>(s.imageWidth);
    h.biHeight = static_cast<int32_t>(s.imageHeight);
    h.biPlanes = 1;
    h.biBitCount = 8;
    buildPalette();
}

// Only the header pointer is freed, because the image and the particles lie inside the same
// allocation.
void releaseWorkBlock() {
    forgetLitChunks();
    sysFree(appState.header);
    appState.header = nullptr;
    appState.image = nullptr;
    appState.particles = nullptr;
}

void resetAppState() {
    // Clearing the record first would lose the block's address.
    if (appState.header) releaseWorkBlock();
    appState = AppState{};
}
