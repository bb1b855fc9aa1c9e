// Every fade path against the straightforward pass, over sizes around the
// 16-column chunks and the 15-row lane groups, every kind of fade amount, and
// pictures that force each way through: black chunks skipped, dense content,
// rows whose start is unknown (the serial path), images too narrow for lanes.
// The whole work block is compared, margins included. The blocks have no
// particles: the fade never touches them, and with odd pixel counts their
// array would not be 4-byte aligned.
#include <algorithm>
#include <random>

#include "cpu.h"
#include "fast_fixture.h"
#include "frame.h"
#include "frame_lit.h"
#include "frame_step.h"

namespace {

enum class Content {
    dense,     // every byte random
    dots,      // a few 255s on black, as fresh plots
    tails,     // dots smeared by a few fades: the picture the program shows
    nearCut,   // values around the fade amount, where the cut applies or not
    flat,      // one value everywhere, the byte before the image included
    stripes,   // bands of a flat value between bands of noise
};

const char *contentName(Content c) {
    switch (c) {
    case Content::dense: return "dense";
    case Content::dots: return "dots";
    case Content::tails: return "tails";
    case Content::nearCut: return "nearCut";
    case Content::flat: return "flat";
    case Content::stripes: return "stripes";
    }
    return "";
}

class FadeTest : public FastTest {
protected:
    void SetUp() override {
        FastTest::SetUp();
        recordLitChunksOnEveryFade(true);
    }
    void TearDown() override {
        recordLitChunksOnEveryFade(false);
        FastTest::TearDown();
    }

    // Where the record of lit chunks that the fade left differs from the
    // image's bytes, row by row over the pass; empty when it says exactly
    // which chunks hold a pixel other than 0.
    //
    // With the picture before the fade, `before`, also where a chunk changed
    // (or held a 255, as a plot's) and its changed bit is clear; and, with
    // `exactChanges`, where a bit is set for a chunk that did neither.
    static std::string litChunksDifference(const uint8_t *before = nullptr, bool exactChanges = false) {
        const Settings &s = appState.settings;
        const LitChunks *lit = litChunks();
        if (!lit) return "no record of lit chunks";
        const uint32_t w = s.imageWidth, chunks = (w + 15) / 16;
        if (lit->width != w || lit->rows != s.imageHeight + 3 || lit->wordsPerRow < (chunks + 63) / 64)
            return "a record of the wrong shape";
        for (uint32_t r = 0; r < lit->rows; ++r)
            for (uint32_t k = 0; k < chunks; ++k) {
                const uint8_t *chunk = appState.image + size_t{r} * w + 16 * k;
                const bool bright = std::any_of(chunk, chunk + std::min(16u, w - 16 * k), [](uint8_t b) { return b; });
                const bool said = lit->words()[size_t{r} * lit->wordsPerRow + k / 64] >> (k % 64) & 1;
                if (bright != said)
                    return "row " + std::to_string(r) + " chunk " + std::to_string(k) + (bright ? " is lit" : " is dark");
                if (!before) continue;
                const size_t at = size_t{r} * w + 16 * k, n = std::min(16u, w - 16 * k);
                bool changed = false;
                for (size_t i = at; i < at + n; ++i) changed |= before[i] != appState.image[i] || before[i] == 255;
                const bool saidChanged = lit->changed()[size_t{r} * lit->wordsPerRow + k / 64] >> (k % 64) & 1;
                if (changed && !saidChanged)
                    return "row " + std::to_string(r) + " chunk " + std::to_string(k) + " changed unsaid";
                if (exactChanges && !changed && saidChanged)
                    return "row " + std::to_string(r) + " chunk " + std::to_string(k) + " said changed, is not";
            }
        return "";
    }

    // Fills the image, the three pass rows after it and the fourth row read.
    static void fill(Content content, uint32_t seed, uint8_t flatValue = 7) {
        const Settings &s = appState.settings;
        const size_t w = s.imageWidth, bytes = size_t{s.pixelCount} + 4 * w;
        uint8_t *p = appState.image;
        std::mt19937 random(seed);
        forgetLitChunks(); // a write of the test's own
        switch (content) {
        case Content::dense:
            for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(random());
            break;
        case Content::dots:
        case Content::tails:
            for (size_t i = 0; i < bytes; ++i) p[i] = random() % 40 == 0 ? 255 : 0;
            if (content == Content::tails) {
                for (int f = 0; f < 6; ++f) referenceFadeImage();
                for (size_t i = 0; i < bytes; ++i)
                    if (random() % 300 == 0) p[i] = 255;
            }
            break;
        case Content::nearCut: {
            const uint32_t top = 2 * std::min<uint32_t>(s.fadeAmount, 127) + 3;
            for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(random() % top);
            break;
        }
        case Content::flat:
            std::fill(p - 1, p + bytes, flatValue);
            break;
        case Content::stripes:
            for (size_t i = 0; i < bytes; ++i) {
                const bool band = (i / w) % 20 < 10;
                p[i] = band ? flatValue : static_cast<uint8_t>(random());
            }
            p[-1] = flatValue;
            break;
        }
    }

    // Runs every path from the current state and compares it with the
    // reference. Returns the most serial rows any lane path reported.
    static uint32_t expectEveryPathMatches(const std::string &what) {
        const FrameState start = captureState();
        referenceFadeImage();
        const FrameState want = captureState();
        uint32_t serial = 0;
        const Settings &s = appState.settings;
        restoreState(start);
        const std::vector<uint8_t> before(appState.image, appState.image + size_t{s.imageWidth} * (s.imageHeight + 3));
        for (Path path : availablePaths()) {
            restoreState(start);
            const uint32_t rows = runFade(path);
            serial = std::max(serial, rows);
            EXPECT_EQ(stateDifference(want, captureState()), "") << what << " " << pathName(path);
            // The lanes tell changes chunk by chunk; serial rows and the
            // scalar pass say all changed.
            const bool lanes = path != Path::scalar && rows == 0 && s.imageWidth >= 32;
            EXPECT_EQ(litChunksDifference(before.data(), lanes), "") << what << " " << pathName(path);
        }
        restoreState(start);
        return serial;
    }
};

std::string describe(uint32_t w, uint32_t h, uint32_t fade, Content c) {
    return std::to_string(w) + "x" + std::to_string(h) + " fade " + std::to_string(fade) + " " + contentName(c);
}

// Widths on both sides of 16-column chunks (32 is the narrowest the lanes
// take) and heights on both sides of the 15- and 30-row groups; the pass
// covers H + 3 rows, so 12 and 27 fill groups exactly.
TEST_F(FadeTest, EverySizeAroundChunksAndGroups) {
    const uint32_t widths[] = {1, 2, 15, 16, 31, 32, 33, 47, 48, 63, 100, 129, 341, 401};
    const uint32_t heights[] = {1, 2, 11, 12, 13, 26, 27, 28, 29, 30, 31, 44, 75};
    uint32_t seed = 1;
    for (uint32_t w : widths) {
        for (uint32_t h : heights) {
            newBlock(w, h, 0);
            for (Content c : {Content::dense, Content::tails}) {
                fill(c, seed++);
                expectEveryPathMatches(describe(w, h, appState.settings.fadeAmount, c));
            }
        }
    }
}

// The cut at every kind of amount: none (0), the three the buttons give, one
// that turns most pixels to 0 (255) and one above any byte (256), on the
// smallest image the program makes (100x75) and on an odd one.
TEST_F(FadeTest, EveryFadeAmountOnEveryContent) {
    const uint32_t fades[] = {0, 1, 4, 8, 255, 256};
    const Content contents[] = {Content::dense, Content::dots, Content::tails, Content::nearCut};
    const uint32_t sizes[][2] = {{100, 75}, {401, 47}};
    uint32_t seed = 100;
    for (const auto &size : sizes) {
        newBlock(size[0], size[1], 0);
        for (uint32_t fade : fades) {
            appState.settings.fadeAmount = fade;
            for (Content c : contents) {
                fill(c, seed++);
                expectEveryPathMatches(describe(size[0], size[1], fade, c));
            }
        }
    }
}

TEST_F(FadeTest, BlackPicturesStayBlackAndABrightByteAnywhereIsSeen) {
    // A black picture, margins included, comes out of every path with every
    // byte of the block as it was.
    newBlock(400, 300, 0);
    for (Path path : availablePaths()) {
        fill(Content::flat, 0, 0);
        const FrameState black = captureState();
        runFade(path);
        EXPECT_EQ(stateDifference(black, captureState()), "") << "black picture " << pathName(path);
    }
    // All-black chunks are skipped; a single bright byte anywhere, margins
    // included, must still be seen by them.
    const size_t w = 400, p = 120000;
    const size_t spots[] = {0, 1, 15, 16, 17, w - 1, w, 31 * w + 200, p - 1, p, p + 3 * w - 1, p + 3 * w, p + 4 * w - 1};
    for (size_t spot : spots) {
        fill(Content::flat, 0, 0);
        appState.image[spot] = 200;
        expectEveryPathMatches("one bright byte at " + std::to_string(spot));
    }
    fill(Content::flat, 0, 0);
    appState.image[-1] = 90; // the lead margin's last byte starts the chain
    expectEveryPathMatches("bright byte before the image");
}

// A flat run of 7 under "short" tails has two fixed points (6 and 7): no
// warm-up can tell where a chain that runs through it started, so those rows
// must go through the serial path, and only those.
TEST_F(FadeTest, ChainsThatNeverMergeTakeTheSerialPath) {
    struct Case {
        uint32_t fade;
        uint8_t value;
        Content content;
        bool serial;
    };
    const Case cases[] = {
        {8, 7, Content::flat, true},    // 6 and 7 both stay
        {8, 7, Content::stripes, true}, // only the flat bands
        {4, 3, Content::flat, true},    // 2 and 3 both stay
        {8, 0, Content::flat, false},   // black merges at once
        {1, 7, Content::flat, false},   // one fixed point only
        {8, 200, Content::flat, false}, // above the amount the cut pulls together
    };
    for (const Case &c : cases) {
        newBlock(400, 300, 0);
        appState.settings.fadeAmount = c.fade;
        fill(c.content, 5, c.value);
        const std::string what = "fade " + std::to_string(c.fade) + " " + contentName(c.content) + " of " +
                                 std::to_string(c.value);
        const uint32_t serial = expectEveryPathMatches(what);
        if (!haveLanePaths()) continue;
        if (c.serial) {
            EXPECT_GT(serial, 0u) << what;
            // Stripes: the noisy bands run in lanes.
            if (c.content == Content::stripes) {
                EXPECT_LT(serial, 303u * 2 / 3) << what;
            }
        } else {
            EXPECT_EQ(serial, 0u) << what;
        }
    }
}

// Row ends are where the warm-up decides a row's start. Flat ends with values
// around the fade amount put the interval on both sides of the cut, where
// "minus fadeAmount" is not monotonic: every pair of values, alternating
// row by row, and the same with a few bits flipped.
TEST_F(FadeTest, RowEndsAroundTheCutKeepTheirStarts) {
    newBlock(48, 30, 0);
    const size_t w = 48, bytes = 48 * 30 + 4 * w;
    for (uint32_t fade : {1u, 2u, 3u, 4u, 8u}) {
        appState.settings.fadeAmount = fade;
        for (uint32_t x = 0; x <= 2 * fade + 3; ++x) {
            for (uint32_t y = 0; y <= 2 * fade + 3; ++y) {
                std::mt19937 random(x * 64 + y);
                for (size_t i = 0; i < bytes; ++i) {
                    const size_t column = i % w, row = i / w;
                    uint8_t v = column < 24 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(row % 2 ? x : y);
                    if (column >= 24 && (x + y) % 2 && random() % 7 == 0) v ^= 1;
                    appState.image[i] = v;
                }
                expectEveryPathMatches("fade " + std::to_string(fade) + " row ends " + std::to_string(x) + "/" +
                                       std::to_string(y));
            }
        }
    }
}

TEST_F(FadeTest, PicturesThatMergeNeverNeedTheSerialPath) {
    if (!haveLanePaths()) GTEST_SKIP() << "no lane paths on this processor";
    newBlock(800, 600, 0);
    for (uint32_t fade : {1u, 4u, 8u}) {
        appState.settings.fadeAmount = fade;
        for (Content c : {Content::dense, Content::dots, Content::tails}) {
            fill(c, fade);
            EXPECT_EQ(expectEveryPathMatches(describe(800, 600, fade, c)), 0u) << describe(800, 600, fade, c);
        }
    }
}

// Widths too wide for the 5000-byte margin (the margin grows with them).
TEST_F(FadeTest, WideDesktopImages) {
    const uint32_t sizes[][2] = {{1366, 20}, {1920, 17}, {3840, 13}};
    for (const auto &size : sizes) {
        newBlock(size[0], size[1], 0);
        fill(Content::dense, size[0]);
        expectEveryPathMatches(describe(size[0], size[1], 4, Content::dense));
        fill(Content::tails, size[0] + 1);
        expectEveryPathMatches(describe(size[0], size[1], 4, Content::tails));
    }
}

} // namespace

namespace {

// The record says what the last fade left; whatever else writes the image
// takes it away, so that nothing trusts it for an image it does not describe.
TEST_F(FadeTest, TheRecordOfLitChunksGoesWithAnyOtherWriteOfTheImage) {
    const std::pair<const char *, void (*)()> writers[] = {
        {"the plots", [] { stepParticles(); }},
        {"the scalar plots", [] { stepParticlesScalar(); }},
        {"a new work block", [] { newBlock(400, 300, 300); }},
        {"the block released", [] { releaseWorkBlock(); }},
        {"a write of its own", [] { forgetLitChunks(); }},
    };
    for (const auto &[what, write] : writers) {
        newBlock(400, 300, 300);
        fill(Content::tails, 3);
        fadeImage();
        ASSERT_NE(litChunks(), nullptr) << what;
        write();
        EXPECT_EQ(litChunks(), nullptr) << what;
    }
    // A frame ends with its fade: the record is there, and exact.
    newBlock(400, 300, 300);
    for (int frame = 0; frame < 30; ++frame) computeFrame();
    EXPECT_EQ(litChunksDifference(), "");
}

} // namespace

namespace {

// Dense pictures are recorded one fade in 16, to tell when they thin out;
// sparse ones every fade. Whichever it is, a record is exact. The lane
// fades keep this policy; the scalar fade, the one of processors without
// lanes, records every fade from the bytes.
TEST_F(FadeTest, DensePicturesAreRecordedNowAndThen) {
    if (!haveLanePaths()) GTEST_SKIP() << "no lane fade on this processor";
    recordLitChunksOnEveryFade(false);
    newBlock(400, 300, 0);
    // Dense: every byte random; sparse: 50 bright bytes on black.
    const auto recordsOf = [](int fades, bool dense) {
        int records = 0;
        for (int f = 0; f < fades; ++f) {
            if (dense) {
                fill(Content::dense, static_cast<uint32_t>(f));
            } else {
                fill(Content::flat, 0, 0);
                std::mt19937 random(static_cast<uint32_t>(f));
                for (int i = 0; i < 50; ++i) appState.image[random() % 120000] = 255;
            }
            fadeImage();
            if (!litChunks()) continue;
            ++records;
            EXPECT_EQ(litChunksDifference(), "") << (dense ? "dense" : "sparse") << " fade " << f;
        }
        return records;
    };
    const int dense = recordsOf(64, true);
    EXPECT_GE(dense, 4);
    EXPECT_LE(dense, 6);
    recordsOf(16, false); // the recheck finds it sparse
    EXPECT_EQ(recordsOf(20, false), 20);
}

// Whether a picture is dense is the shared table's (denseAt): on both sides
// of its limit at every zoom, the fade after a record of it records or not.
// A flat band of n full rows lights n + 1 rows of the
// pass (the row above takes from the band's first row), of 96 rows.
TEST_F(FadeTest, TheFadeRecordsAsTheDensityTableSaysAtEveryZoom) {
    if (!haveLanePaths()) GTEST_SKIP() << "the scalar pass records every fade";
    recordLitChunksOnEveryFade(false);
    const uint32_t width = 400, height = 93, passRows = height + 3;
    newBlock(width, height, 0);
    for (uint32_t shift = 0; shift <= 2; ++shift) {
        const auto limit = static_cast<uint32_t>(passRows / DENSE_SHARE[shift]); // lit rows that are not yet dense
        for (const uint32_t litRows : {limit, limit + 1}) {
            const std::string what = "zoom " + std::to_string(1 << shift) + ", " + std::to_string(litRows) + " rows lit";
            appState.settings.zoomShift = shift;
            recordLitChunksOnEveryFade(false); // no picture before
            const auto band = [&] {
                fill(Content::flat, 0, 0);
                std::fill_n(appState.image + size_t{20} * width, size_t{litRows - 1} * width, uint8_t{200});
                // Dark at its very end, the band's last row hands the row below no chain.
                std::fill_n(appState.image + size_t{19 + litRows} * width - 8, 8, uint8_t{0});
            };
            band();
            fadeImage();
            ASSERT_NE(litChunks(), nullptr) << what;
            EXPECT_EQ(litChunksDifference(), "") << what;
            size_t lit = 0;
            for (size_t i = 0; i < size_t{litChunks()->wordsPerRow} * passRows; ++i)
                lit += static_cast<size_t>(__builtin_popcountll(litChunks()->words()[i]));
            ASSERT_EQ(lit, size_t{litRows} * 25) << what;
            band();
            fadeImage();
            EXPECT_EQ(litChunks() != nullptr, !denseAt(shift, lit, size_t{passRows} * 25)) << what;
            EXPECT_EQ(litChunks() != nullptr, litRows == limit) << what;
        }
    }
}

// The record is part of the state: saved with it and put back whole, into
// another block of the same sizes too, it says what the image holds, and
// the next frame from there makes the state and the record the frame after
// the save made.
TEST_F(FadeTest, TheRecordIsSavedAndPutBackWithTheState) {
    newBlock(400, 300, 300);
    for (int frame = 0; frame < 20; ++frame) computeFrame();
    ASSERT_NE(litChunks(), nullptr);
    const FrameState saved = captureState();
    computeFrame();
    const FrameState after = captureState();
    ASSERT_NE(litChunks(), nullptr);
    const LitChunks recordAfter = *litChunks();

    newBlock(400, 300, 300);
    EXPECT_EQ(litChunks(), nullptr);
    restoreState(saved);
    ASSERT_NE(litChunks(), nullptr);
    EXPECT_EQ(litChunks()->image, appState.image);
    EXPECT_EQ(litChunks()->frame, saved.fields.lit.frame);
    EXPECT_EQ(litChunksDifference(), "");
    computeFrame();
    EXPECT_EQ(stateDifference(after, captureState()), "");
    ASSERT_NE(litChunks(), nullptr);
    EXPECT_EQ(litChunks()->frame, recordAfter.frame);
    EXPECT_EQ(litChunks()->last, recordAfter.last);
}

} // namespace

namespace {

// The plots mark their chunks in the record, and the next fade passes over
// the chunks it still says are black: a plot of every size anywhere, at the
// row ends above all, where its bytes run into the row before or after, is
// seen by every path.
TEST_F(FadeTest, APlotAnywhereIsSeenByTheFadeAfterIt) {
    const int32_t sizes[] = {ID_SIZE_SMALL, ID_SIZE_MEDIUM, ID_SIZE_BIG};
    // 400: whole chunks; 401 and 47: a short last chunk.
    for (uint32_t w : {400u, 401u, 47u}) {
        const uint32_t h = 75;
        newBlock(w, h, 0);
        const uint32_t spots[][2] = {{0, 0},      {0, 1},      {0, w - 1},  {0, w},      {40, 0},     {40, 14},
                                     {40, 15},    {40, 16},    {40, w - 2}, {40, w - 1}, {40, w},     {h - 1, 0},
                                     {h - 1, w},  {h, 0},      {h, 30},     {h + 1, 5},  {h + 2, w - 1}};
        for (int32_t size : sizes) {
            appState.settings.sizeChoice = size;
            for (const auto &spot : spots) {
                fill(Content::flat, 0, 0);
                fadeImage(); // a record of the black picture
                ASSERT_NE(litChunks(), nullptr);
                litChunksBeforePlots();
                plotParticle(spot[0], spot[1]);
                expectEveryPathMatches("width " + std::to_string(w) + " size " + std::to_string(size) + " plot at row " +
                                       std::to_string(spot[0]) + " column " + std::to_string(spot[1]));
            }
        }
    }
}

} // namespace
