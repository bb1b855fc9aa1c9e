#include <cmath>

#include "core_fixture.h"
#include "particles.h"

namespace {

using RandomTest = CoreTest;

TEST_F(RandomTest, FromStateZeroTheFirstDrawIs33) {
    appState.randomState = 0;
    EXPECT_EQ(randomBelow(100), 33u);
    EXPECT_EQ(appState.randomState, 0x2531011u);
}

// state = state * 0x214013 + 0x2531011 (mod 2^32), the draw is the new state
// modulo n; the expected states were worked out apart from the code.
TEST_F(RandomTest, EachDrawIsTheNextCongruentialStateModuloN) {
    struct Case {
        uint32_t state, n, draw, next;
    };
    const Case cases[] = {
        {0x02531011u, 1000, 380, 0x04B28154u},
        {0x04B28154u, 7, 6, 0xA7BBA94Du},
        {0xF00DF00Du, 600, 328, 0x410C2108u},
        {0x02531011u, 0xFFFFFFFFu, 0x04B28154u, 0x04B28154u},
    };
    for (const Case &c : cases) {
        appState.randomState = c.state;
        EXPECT_EQ(randomBelow(c.n), c.draw) << std::hex << c.state;
        EXPECT_EQ(appState.randomState, c.next) << std::hex << c.state;
    }
}

TEST_F(RandomTest, SeedPutsTheTicksLowByteOnTop) {
    fakesys::tickCount = 0x11223344u;
    appState.randomState = RANDOM_INITIAL_STATE;
    seedRandom();
    EXPECT_EQ(appState.randomState, 0xF00DF00Du ^ 0x44332211u);
}

// An independent copy of the generator, to follow the draws a pattern makes.
struct Draws {
    uint32_t state;
    uint32_t below(uint32_t n) {
        state = state * 0x214013u + 0x2531011u;
        return state % n;
    }
};

class StartPatternTest : public CoreTest {
protected:
    void start(int32_t choice, uint32_t count = 300, uint32_t w = 400, uint32_t h = 300) {
        settings().startChoice = choice;
        settings().particleCount = count;
        settings().imageWidth = w;
        settings().imageHeight = h;
        rebuild();
    }
};

TEST_F(StartPatternTest, ExplosionUsesAnglesFromCountDownToOne) {
    appState.randomState = 0x1234u;
    start(ID_START_EXPLOSION);
    Draws d{0x1234u};
    for (uint32_t k = 0; k < 300; ++k) {
        const double n = 300.0 - k;
        const double rRow = d.below(0x10000);
        const double rCol = d.below(0x10000);
        const Particle &p = appState.particles[k];
        ASSERT_EQ(p.vRow, static_cast<int32_t>(std::nearbyint(std::sin(n) * rRow))) << k;
        ASSERT_EQ(p.vCol, static_cast<int32_t>(std::nearbyint(std::cos(n) * rCol))) << k;
    }
    // The last particle's angle is 1 radian: both components positive.
    EXPECT_GT(appState.particles[299].vRow, 0);
    EXPECT_GT(appState.particles[299].vCol, 0);
}

TEST_F(StartPatternTest, CentrePatternsPlaceEveryParticleAtTheCentre) {
    struct Case {
        int32_t choice;
        int32_t rowMin, rowMax, colMin, colMax; // velocity ranges
    };
    const Case cases[] = {
        {ID_START_HORIZONTAL, -15, 16, -65535, 65536},
        {ID_START_VERTICAL, -65535, 65536, -15, 16},
        {ID_START_EXPLOSION, -65535, 65535, -65535, 65535},
    };
    for (const Case &c : cases) {
        start(c.choice, 600, 640, 480);
        for (uint32_t k = 0; k < 600; ++k) {
            const Particle &p = appState.particles[k];
            ASSERT_EQ(p.row, 240u * PX) << c.choice;
            ASSERT_EQ(p.col, 320u * PX) << c.choice;
            ASSERT_GE(p.vRow, c.rowMin) << c.choice;
            ASSERT_LE(p.vRow, c.rowMax) << c.choice;
            ASSERT_GE(p.vCol, c.colMin) << c.choice;
            ASSERT_LE(p.vCol, c.colMax) << c.choice;
        }
    }
}

TEST_F(StartPatternTest, RandomStaysBelowTheUpperBoundAndUnknownChoicesFallBackToIt) {
    Draws d{RANDOM_INITIAL_STATE};
    appState.randomState = RANDOM_INITIAL_STATE;
    start(ID_START_RANDOM, 600, 100, 75);
    for (uint32_t k = 0; k < 600; ++k) {
        const Particle &p = appState.particles[k];
        ASSERT_EQ(p.vRow, 0x10000 - static_cast<int32_t>(d.below(0x20000)));
        ASSERT_EQ(p.vCol, 0x10000 - static_cast<int32_t>(d.below(0x20000)));
        ASSERT_EQ(p.row, d.below(75u << 16));
        ASSERT_EQ(p.col, d.below(100u << 16));
        ASSERT_LT(p.row, 75u * PX);
        ASSERT_LT(p.col, 100u * PX);
    }
    const uint32_t afterRandom = appState.randomState;
    appState.randomState = RANDOM_INITIAL_STATE;
    start(99, 600, 100, 75);
    EXPECT_EQ(appState.randomState, afterRandom);
}

TEST_F(StartPatternTest, RestartingKeepsImageAndPalette) {
    start(ID_START_EXPLOSION);
    for (int f = 0; f < 5; ++f) appState.image[1000 + f] = static_cast<uint8_t>(f + 1);
    const PaletteEntry before = currentPalette()[200];
    settings().startChoice = ID_START_RANDOM;
    initParticles();
    for (int f = 0; f < 5; ++f) EXPECT_EQ(appState.image[1000 + f], f + 1);
    EXPECT_EQ(currentPalette()[200].red, before.red);
    EXPECT_NE(appState.particles[0].row, 150u * PX);
}

} // namespace
