#include "core_fixture.h"
#include "particles.h"
#include "random.h"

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

// Particles whose values were worked out once from the start patterns'
// formulas (a draw of the generator per value, in the patterns' order).
struct Expected {
    uint32_t k;
    int32_t vRow, vCol;
    uint32_t row, col;
};

template <size_t N> void expectParticles(const Expected (&expected)[N]) {
    for (const Expected &e : expected) {
        const Particle &p = appState.particles[e.k];
        EXPECT_EQ(p.vRow, e.vRow) << e.k;
        EXPECT_EQ(p.vCol, e.vCol) << e.k;
        EXPECT_EQ(p.row, e.row) << e.k;
        EXPECT_EQ(p.col, e.col) << e.k;
    }
}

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

// Particle k's velocity is the sine and cosine of the angle 300 - k (in
// radians) times a draw each, rounded to nearest.
TEST_F(StartPatternTest, ExplosionUsesAnglesFromCountDownToOne) {
    appState.randomState = 0x1234u;
    start(ID_START_EXPLOSION);
    const Expected expected[] = {
        {0, -27110, -253, 150 * PX, 200 * PX},   {1, -12890, -26698, 150 * PX, 200 * PX},
        {150, -45561, 36204, 150 * PX, 200 * PX}, {298, 8705, -2404, 150 * PX, 200 * PX},
        {299, 40661, 11396, 150 * PX, 200 * PX},
    };
    expectParticles(expected);
    EXPECT_EQ(appState.randomState, 0x40945264u) << "two draws a particle";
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

// Random: a velocity of [-65535, 65536] each way, then a row and a column
// anywhere in the picture, four draws a particle.
TEST_F(StartPatternTest, RandomStaysBelowTheUpperBoundAndUnknownChoicesFallBackToIt) {
    appState.randomState = RANDOM_INITIAL_STATE;
    start(ID_START_RANDOM, 600, 100, 75);
    const Expected expected[] = {
        {0, 57080, -33705, 0xF159Cu, 0x42AAA5u},   {1, -64080, 23551, 0x247C24u, 0x1B46BDu},
        {150, -35000, 51783, 0x184CCCu, 0x19C335u}, {598, 59720, 16455, 0xF8ACCu, 0x205D35u},
        {599, 50432, -28945, 0x11B454u, 0x50724Du},
    };
    expectParticles(expected);
    for (uint32_t k = 0; k < 600; ++k) {
        const Particle &p = appState.particles[k];
        ASSERT_LT(p.row, 75u * PX) << k;
        ASSERT_LT(p.col, 100u * PX) << k;
        ASSERT_GE(p.vRow, -65535) << k;
        ASSERT_LE(p.vRow, 65536) << k;
        ASSERT_GE(p.vCol, -65535) << k;
        ASSERT_LE(p.vCol, 65536) << k;
    }
    const uint32_t afterRandom = appState.randomState;
    EXPECT_EQ(afterRandom, 0xB018724Du);
    appState.randomState = RANDOM_INITIAL_STATE;
    start(99, 600, 100, 75);
    EXPECT_EQ(appState.randomState, afterRandom);
    EXPECT_EQ(appState.particles[150].col, 0x19C335u);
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
