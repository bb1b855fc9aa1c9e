#include "particles.h"

#include <cmath>

#include "appstate.h"
#include "random.h"

namespace {

// Up to one pixel per frame either way: [-65535, 65536].
int32_t randomVelocity() { return 0x10000 - static_cast<int32_t>(randomBelow(0x20000)); }

// At most 16/65536 of a pixel per frame: [-15, 16].
int32_t randomDrift() { return 16 - static_cast<int32_t>(randomBelow(32)); }

// A random magnitude in [0, 65535] along the angle's sine or cosine, rounded
// to nearest with ties to even (the default rounding mode).
int32_t scaled(double factor) {
    double magnitude = randomBelow(0x10000);
    return static_cast<int32_t>(std::nearbyint(factor * magnitude));
}

} // namespace

void initParticles() {
    const Settings &s = appState.settings;
    const uint32_t centreRow = s.imageHeight << 15;
    const uint32_t centreCol = s.imageWidth << 15;
    for (uint32_t k = 0; k < s.particleCount; ++k) {
        Particle &p = appState.particles[k];
        const uint32_t n = s.particleCount - k;
        switch (s.startChoice) {
        case ID_START_HORIZONTAL:
            p.vRow = randomDrift();
            p.vCol = randomVelocity();
            p.row = centreRow;
            p.col = centreCol;
            break;
        case ID_START_VERTICAL:
            p.vRow = randomVelocity();
            p.vCol = randomDrift();
            p.row = centreRow;
            p.col = centreCol;
            break;
        case ID_START_EXPLOSION: { // the angle is n radians
            const double angle = static_cast<double>(n);
            p.vRow = scaled(std::sin(angle));
            p.vCol = scaled(std::cos(angle));
            p.row = centreRow;
            p.col = centreCol;
            break;
        }
        default: // random, and any unknown choice
            p.vRow = randomVelocity();
            p.vCol = randomVelocity();
            p.row = randomBelow(s.imageHeight << 16);
            p.col = randomBelow(s.imageWidth << 16);
            break;
        }
    }
}
