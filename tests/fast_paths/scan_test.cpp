// Every neighbour-scan path against the straightforward step: particle
// counts around the vector widths and the stack copy's limit, every
// detection distance including the ones that take every particle, pull and
// push, crowding, every plot size, and swarms from one tight cluster to
// scattered over the picture, at its edges and its speed limits. Each case
// runs a few steps, so later steps start from what the earlier ones left.
#include <random>

#include "fast_fixture.h"

namespace {

constexpr uint32_t PX = 0x10000;

enum class Swarm {
    scattered, // anywhere in the picture
    cluster,   // within a few pixels of one point: everyone sees everyone
    stacked,   // all on the same spot
    line,      // one column, a pixel apart
    edges,     // on and around the bounds, moving outward
    fast,      // velocities at the speed limit
};

const char *swarmName(Swarm s) {
    switch (s) {
    case Swarm::scattered: return "scattered";
    case Swarm::cluster: return "cluster";
    case Swarm::stacked: return "stacked";
    case Swarm::line: return "line";
    case Swarm::edges: return "edges";
    case Swarm::fast: return "fast";
    }
    return "";
}

struct ScanCase {
    uint32_t count;
    Swarm swarm;
    uint32_t distance;
    int32_t sizeChoice;
    uint32_t crowdLimit;
    bool repulsion;
    uint32_t forceShift;
};

class ScanTest : public FastTest {
protected:
    static void placeSwarm(Swarm swarm, uint32_t seed) {
        const Settings &s = appState.settings;
        const uint32_t h = s.imageHeight << 16, w = s.imageWidth << 16;
        std::mt19937 random(seed);
        const auto velocity = [&](int32_t limit) {
            return static_cast<int32_t>(random() % (2 * static_cast<uint32_t>(limit) + 1)) - limit;
        };
        for (uint32_t k = 0; k < s.particleCount; ++k) {
            Particle &p = appState.particles[k];
            p.vRow = velocity(PX);
            p.vCol = velocity(PX);
            switch (swarm) {
            case Swarm::scattered:
                p.row = random() % (h + 1);
                p.col = random() % (w + 1);
                break;
            case Swarm::cluster:
                p.row = h / 2 + random() % (4 * PX);
                p.col = w / 2 + random() % (4 * PX);
                break;
            case Swarm::stacked:
                p.row = h / 3;
                p.col = w / 3;
                break;
            case Swarm::line:
                p.row = (k % (s.imageHeight + 1)) * PX;
                p.col = w / 2;
                break;
            case Swarm::edges: {
                // Rows and columns at 0, at the bound and just inside them.
                const uint32_t spots[] = {0, 1, PX / 2, h - 1, h, h - PX};
                p.row = spots[random() % 6] % (h + 1);
                p.col = (k % 2 ? w - random() % (2 * PX) : random() % (2 * PX)) % (w + 1);
                const int32_t outRow = static_cast<int32_t>(random() % PX) + 1;
                const int32_t outCol = static_cast<int32_t>(random() % PX) + 1;
                p.vRow = p.row < h / 2 ? -outRow : outRow;
                p.vCol = p.col < w / 2 ? -outCol : outCol;
                break;
            }
            case Swarm::fast:
                p.row = random() % (h + 1);
                p.col = random() % (w + 1);
                p.vRow = (k % 2 ? 8 * (1 << 14) - 1 : -7 * (1 << 14)) - static_cast<int32_t>(random() % 3);
                p.vCol = (k % 3 ? -7 * (1 << 14) : 8 * (1 << 14) - 1) + static_cast<int32_t>(random() % 3);
                break;
            }
        }
    }

    static void expectEveryPathMatches(const std::string &what, bool wantLanes) {
        const FrameState start = captureState();
        referenceStepParticles();
        const FrameState want = captureState();
        for (Path path : availablePaths()) {
            restoreState(start);
            const bool lanes = runScan(path);
            EXPECT_EQ(stateDifference(want, captureState()), "") << what << " " << pathName(path);
            if (path != Path::scalar) {
                EXPECT_EQ(lanes, wantLanes) << what << " " << pathName(path);
            }
        }
        restoreState(want);
    }

    static void runCase(const ScanCase &c, uint32_t width, uint32_t height, uint32_t seed) {
        newBlock(width, height, c.count);
        Settings &s = appState.settings;
        s.detectDistance = c.distance;
        s.sizeChoice = c.sizeChoice;
        s.crowdLimit = c.crowdLimit;
        s.forceShift = c.forceShift;
        s.cycleCounter = c.repulsion ? s.repulsionPeriod : 0;
        placeSwarm(c.swarm, seed);
        const std::string what = std::to_string(c.count) + " " + swarmName(c.swarm) + " distance " +
                                 std::to_string(c.distance) + " size " + std::to_string(c.sizeChoice) + " limit " +
                                 std::to_string(c.crowdLimit) + (c.repulsion ? " push" : " pull") + " on " +
                                 std::to_string(width) + "x" + std::to_string(height);
        for (int step = 0; step < 3; ++step)
            expectEveryPathMatches(what + " step " + std::to_string(step), c.count <= SCAN_SCRATCH_PARTICLES);
    }
};

// Counts on both sides of the four and eight lanes, of the pairs the scans
// take particles in, and of the stack copy (above it the scalar scan runs).
TEST_F(ScanTest, EveryCountAroundTheLanesAndTheCopy) {
    const uint32_t counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100, 300, 600,
                               SCAN_SCRATCH_PARTICLES - 1, SCAN_SCRATCH_PARTICLES, SCAN_SCRATCH_PARTICLES + 1};
    uint32_t seed = 1;
    for (uint32_t count : counts) {
        for (Swarm swarm : {Swarm::scattered, Swarm::cluster}) {
            runCase({count, swarm, 32 * PX, 22, 50, false, 8}, 400, 300, seed++);
        }
    }
}

// The window's bounds are inclusive and the differences wrap: distances of
// 0, of a few units, of the buttons, and from 2^31 up, where every particle
// counts.
TEST_F(ScanTest, EveryDetectionDistance) {
    const uint32_t distances[] = {0, 1, 0xFF, 16 * PX, 32 * PX, 64 * PX, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    uint32_t seed = 50;
    for (uint32_t distance : distances) {
        for (Swarm swarm : {Swarm::scattered, Swarm::line, Swarm::stacked}) {
            runCase({97, swarm, distance, 21, 0xFFFFFFFFu, false, 8}, 200, 150, seed++);
        }
    }
}

TEST_F(ScanTest, EveryPlotSizeForceAndCrowding) {
    struct Behaviour {
        int32_t size;
        uint32_t limit;
        bool repulsion;
        uint32_t shift;
    };
    const Behaviour behaviours[] = {
        {21, 20, false, 8}, {22, 50, false, 6}, {23, 100, false, 4}, {23, 0xFFFFFFFFu, false, 4},
        {22, 0xFFFFFFFFu, true, 8}, {21, 20, true, 6}, {7, 1, false, 8}, // an unknown size plots one pixel
    };
    uint32_t seed = 80;
    for (const Behaviour &b : behaviours) {
        for (Swarm swarm : {Swarm::cluster, Swarm::scattered, Swarm::edges, Swarm::fast}) {
            runCase({301, swarm, 16 * PX, b.size, b.limit, b.repulsion, b.shift}, 400, 300, seed++);
        }
    }
}

// The smallest picture (4x zoom of 400x300), where many anchors land in the
// margin, and pictures wider than the margin's 5000 bytes (low ones: the
// scan does not care about the height, the comparisons of whole blocks do).
TEST_F(ScanTest, SmallAndWidePictures) {
    const uint32_t sizes[][2] = {{100, 75}, {1920, 60}, {3840, 32}};
    uint32_t seed = 120;
    for (const auto &size : sizes) {
        for (Swarm swarm : {Swarm::edges, Swarm::scattered, Swarm::cluster}) {
            runCase({600, swarm, 64 * PX, 23, 0xFFFFFFFFu, false, 8}, size[0], size[1], seed++);
        }
    }
}

} // namespace
