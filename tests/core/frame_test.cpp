#include <algorithm>
#include <cstring>

#include "core_fixture.h"
#include "frame.h"

namespace {

// A small image with hand-placed particles; the random start is overwritten.
class FrameTest : public CoreTest {
protected:
    void setUpImage(uint32_t w, uint32_t h, uint32_t count) {
        settings().imageWidth = w;
        settings().imageHeight = h;
        settings().particleCount = count;
        rebuild();
        std::memset(appState.particles, 0, 16 * count);
    }
    Particle &particle(uint32_t k) { return appState.particles[k]; }
    uint32_t litPixels() const {
        return static_cast<uint32_t>(std::count(appState.image, appState.image + settings().pixelCount, 255));
    }
};

TEST_F(FrameTest, ASinglePixelFadesIntoItsKnownSmear) {
    setUpImage(20, 10, 1);
    const uint32_t r = 5, c = 8;
    pixel(r, c) = 255;
    settings().fadeAmount = 4;
    fadeImage();
    for (uint32_t row = 0; row < 10; ++row) {
        for (uint32_t col = 0; col < 20; ++col) {
            int want = 0;
            if (row == r && col == c - 1) want = 59;
            if (row == r && col == c) want = 10;
            if (row == r && col == c + 1) want = 2;
            if (row == r - 1 && col == c) want = 123;
            if (row == r - 1 && col == c + 1) want = 26;
            if (row == r - 1 && col == c + 2) want = 2;
            ASSERT_EQ(pixel(row, col), want) << row << "," << col;
        }
    }
}

TEST_F(FrameTest, FadeNeverLeaves255AndSparesValuesBelowTheAmount) {
    setUpImage(40, 30, 1);
    for (uint32_t fade : {1u, 4u, 8u}) {
        settings().fadeAmount = fade;
        std::fill(appState.image, appState.image + settings().pixelCount + 3 * 40, 255);
        fadeImage();
        EXPECT_LE(*std::max_element(appState.image, appState.image + 1200), 255 - fade) << fade;
    }
    // "short" tails: a flat area of 7 stays at 7 from frame to frame. The
    // chain along the rows must enter it with 7 as well, so the byte before
    // the image (always 0 in a real block) is set here.
    settings().fadeAmount = 8;
    std::fill(appState.image - 1, appState.image + settings().pixelCount + 4 * 40, 7);
    for (int f = 0; f < 3; ++f) fadeImage();
    EXPECT_TRUE(std::all_of(appState.image, appState.image + settings().pixelCount, [](uint8_t v) { return v == 7; }));
    appState.image[-1] = 0;
}

TEST_F(FrameTest, TheFadeCoversThreeRowsPastTheImageAndSinksOneRowPerFrame) {
    setUpImage(16, 8, 1);
    settings().fadeAmount = 1;
    uint8_t *margin = appState.image + settings().pixelCount;
    margin[3 * 16] = 200; // the fourth margin row is read, never written
    fadeImage();
    EXPECT_GT(margin[2 * 16], 0);       // row H + 2 took from the fourth row
    EXPECT_EQ(margin[3 * 16], 200);
    std::fill(appState.image, appState.image + settings().pixelCount + 4 * 16, 0);
    pixel(7, 4) = 255;
    // A row takes from the row above it only: the lowest lit row goes down
    // by exactly one row per frame.
    for (uint32_t f = 1; f <= 3; ++f) {
        fadeImage();
        uint32_t lowest = 8;
        for (uint32_t row = 8; row-- > 0;)
            for (uint32_t col = 0; col < 16; ++col)
                if (pixel(row, col)) lowest = row;
        EXPECT_EQ(lowest, 7 - f);
    }
}

TEST_F(FrameTest, TheSpeedLimitDropsAChangeThatLeavesTheRange) {
    // A lone particle's force is (position & 0xFF) >> forceShift; at "super
    // strong" a row fraction of 16 gives exactly 1, pulled (-) or pushed (+).
    struct Case {
        int32_t v;
        bool push;
        int32_t want;
    };
    const int32_t top = 8 * (1 << 14) - 1, bottom = -7 * (1 << 14);
    const Case cases[] = {
        {top, true, top},             // +1 would leave: kept
        {top - 1, true, top},         // +1 stays inside
        {bottom, false, bottom},      // -1 would leave: kept
        {bottom + 1, false, bottom},  // -1 stays inside
    };
    for (const Case &c : cases) {
        setUpImage(400, 300, 1);
        settings().forceShift = 4;
        settings().cycleCounter = c.push ? settings().repulsionPeriod : 0;
        particle(0) = {c.v, 0, 150 * PX + 16, 200 * PX};
        stepParticles();
        EXPECT_EQ(particle(0).vRow, c.want) << c.v << (c.push ? " push" : " pull");
        EXPECT_EQ(particle(0).row, 150 * PX + 16 + static_cast<uint32_t>(c.want));
    }
}

TEST_F(FrameTest, ALoneParticleFeelsOnlyItsLowPositionBits) {
    struct Case {
        uint32_t shift;
        int32_t want;
    };
    for (const Case &c : {Case{8, 0}, Case{6, -3}, Case{4, -15}}) {
        setUpImage(400, 300, 1);
        settings().forceShift = c.shift;
        particle(0) = {0, 0, 100 * PX + 0xFF, 100 * PX + 0xFF};
        stepParticles();
        EXPECT_EQ(particle(0).vRow, c.want) << c.shift;
        EXPECT_EQ(particle(0).vCol, c.want) << c.shift;
    }
}

TEST_F(FrameTest, ParticlesBounceOffTheEdgesAndTheBoundIsInside) {
    struct Case {
        uint32_t row;
        int32_t vRow;
        uint32_t wantRow;
        int32_t wantVRow;
    };
    const int32_t one = static_cast<int32_t>(PX);
    const Case cases[] = {
        {PX / 2, -one, PX / 2, one},             // through row 0: reflected
        {0, 0, 0, 0},                            // resting on row 0
        {299 * PX, one, 300 * PX, one},          // lands exactly on the bound
        {300 * PX, 1, 300 * PX, -1},             // one step past it
    };
    for (const Case &c : cases) {
        setUpImage(400, 300, 1);
        particle(0) = {c.vRow, 0, c.row, 200 * PX};
        stepParticles();
        EXPECT_EQ(particle(0).row, c.wantRow) << c.row;
        EXPECT_EQ(particle(0).vRow, c.wantVRow) << c.row;
    }
    // Columns bounce the same way, after rows.
    setUpImage(400, 300, 1);
    particle(0) = {0, 2 * PX - 1, 10 * PX, 399 * PX};
    stepParticles();
    EXPECT_EQ(particle(0).col, 399 * PX);
    EXPECT_EQ(particle(0).vCol, -(2 * static_cast<int32_t>(PX) - 1));
}

TEST_F(FrameTest, PlotShapes) {
    struct Case {
        int32_t size;
        std::vector<int> offsets; // from the anchor, in bytes, W = 20
    };
    const Case cases[] = {
        {ID_SIZE_SMALL, {0}},
        {ID_SIZE_MEDIUM, {0, 1, 20, 21}},
        {ID_SIZE_BIG, {0, 1, 19, 20, 21, 22, 39, 40, 41, 42, 60, 61}},
        {7, {0}}, // unknown sizes plot one pixel
    };
    for (const Case &c : cases) {
        setUpImage(20, 10, 1);
        settings().sizeChoice = c.size;
        particle(0) = {0, 0, 4 * PX, 5 * PX};
        stepParticles();
        const uint8_t *anchor = appState.image + 4 * 20 + 5;
        std::vector<int> lit;
        for (int k = -100; k < 100; ++k)
            if (anchor[k] == 255) lit.push_back(k);
        EXPECT_EQ(lit, c.offsets) << c.size;
    }
}

TEST_F(FrameTest, ThePlotAnchorMayReach100BytesPastTheImage) {
    // On the bound row the anchor is pixelCount + column: 100 is plotted, 101 not.
    for (uint32_t col : {100u, 101u}) {
        setUpImage(400, 300, 1);
        settings().sizeChoice = ID_SIZE_SMALL;
        particle(0) = {0, 0, 300 * PX, col * PX};
        stepParticles();
        const uint8_t *past = appState.image + settings().pixelCount;
        EXPECT_EQ(past[col] == 255, col == 100) << col;
        EXPECT_EQ(litPixels(), 0u);
    }
}

TEST_F(FrameTest, TwoParticlesPullTowardsTheirCommonCentre) {
    setUpImage(400, 300, 2);
    particle(0) = {0, 0, 100 * PX, 50 * PX};
    particle(1) = {0, 0, 110 * PX, 50 * PX};
    stepParticles();
    EXPECT_EQ(particle(0).vRow, (5 * 65536) >> 8);
    EXPECT_EQ(particle(0).vCol, 0);
    EXPECT_LT(particle(1).vRow, 0);
}

TEST_F(FrameTest, LaterParticlesSeeEarlierOnesAtTheirNewPositions) {
    setUpImage(400, 300, 2);
    settings().detectDistance = 16 * PX;
    // Particle 0 starts 16.5 pixels above particle 1 and moves one pixel
    // closer: its own scan finds itself alone, particle 1's scan finds both.
    particle(0) = {-static_cast<int32_t>(PX), 0, 66 * PX + PX / 2, 100 * PX};
    particle(1) = {0, 0, 50 * PX, 100 * PX};
    stepParticles();
    EXPECT_EQ(particle(0).vRow, -static_cast<int32_t>(PX)); // alone, and its low 8 bits are 0: no force
    // Centre of rows 50 and 65.5: 57.75 pixels.
    const uint32_t centre = (((50 * PX) >> 8) + ((65 * PX + PX / 2) >> 8)) / 2 << 8;
    EXPECT_EQ(particle(1).vRow, -(static_cast<int32_t>(50 * PX - centre) >> 8));
    EXPECT_GT(particle(1).vRow, 0);
}

TEST_F(FrameTest, TheWindowIsASquareWithInclusiveBounds) {
    struct Case {
        uint32_t dRow, dCol;
        bool neighbours;
    };
    const Case cases[] = {
        {16 * PX, 16 * PX, true}, {16 * PX + 1, 0, false}, {0, 16 * PX + 1, false}, {16 * PX, 0, true},
    };
    for (const Case &c : cases) {
        setUpImage(400, 300, 2);
        settings().detectDistance = 16 * PX;
        settings().forceShift = 8;
        particle(0) = {0, 0, 100 * PX, 100 * PX};
        particle(1) = {0, 0, 100 * PX + c.dRow, 100 * PX + c.dCol};
        stepParticles();
        // Pulled towards the other one only when it is a neighbour.
        EXPECT_EQ(particle(0).vRow > 0 || particle(0).vCol > 0, c.neighbours) << c.dRow << "," << c.dCol;
    }
}

TEST_F(FrameTest, CrowdedParticlesArePushedAway) {
    // 21 particles on a line 1 pixel apart: each sees all of them.
    struct Case {
        uint32_t limit;
        bool pushed;
    };
    for (const Case &c : {Case{20, true}, Case{50, false}, Case{0xFFFFFFFFu, false}}) {
        setUpImage(400, 300, 21);
        settings().crowdLimit = c.limit;
        for (uint32_t k = 0; k < 21; ++k) particle(k) = {0, 0, (100 + k) * PX, 100 * PX};
        const uint32_t rowBefore = particle(0).row;
        stepParticles();
        // The first one lies below the centre: a pull raises it, a push lowers it.
        EXPECT_EQ(particle(0).vRow < 0, c.pushed) << c.limit;
        EXPECT_NE(particle(0).row, rowBefore);
    }
}

TEST_F(FrameTest, TheRepulsionCycleRunsPeriodThen50Frames) {
    setUpImage(100, 75, 1);
    settings().repulsionPeriod = 10;
    uint32_t repulsionFrames = 0;
    std::vector<uint32_t> counters;
    for (int f = 0; f < 60; ++f) {
        computeFrame();
        counters.push_back(settings().cycleCounter);
        if (settings().cycleCounter >= settings().repulsionPeriod) ++repulsionFrames;
    }
    EXPECT_EQ(counters[0], 1u);
    EXPECT_EQ(counters[58], 59u);
    EXPECT_EQ(counters[59], 0u); // 60 = period + 50 wraps to 0
    EXPECT_EQ(repulsionFrames, 50u);
}

} // namespace
