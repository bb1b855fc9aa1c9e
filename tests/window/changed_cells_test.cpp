// The presentation's bookkeeping of what changed, without a server: model
// windows receive the rectangles put from one or two buffers used in turn,
// as the X11 layer puts them, and after every frame must show exactly what a
// full conversion of that frame shows, over long seeded runs at every zoom,
// with whole-picture and row-by-row draws, sparse and dense pictures, moves of the picture, palette
// changes, exposures that wipe the window, frames that come back to an older
// picture, and stretches that are no integer zoom in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/x11/stretch.h"

namespace {

constexpr uint32_t WIPED = 0xDEADBEEF;

// An 8-bit bottom-up DIB of tails on a dark background, evolving as the
// frames do: particles stamped and moved, everything else sinking to 0.
struct Picture {
    int width, height, stride;
    std::vector<uint8_t> bits;
    std::vector<std::pair<int, int>> particles;
    std::mt19937 random;

    Picture(int w, int h, uint32_t seed)
        : width(w), height(h), stride(w32x::dibStride(w, 8)), bits(static_cast<size_t>(stride) * h), random(seed) {
        for (int i = 0; i < 40; ++i) particles.emplace_back(int(random() % w), int(random() % h));
    }
    // `sparks` more pixels lit anywhere: many make a picture where most
    // chunks change every frame.
    void step(int sparks) {
        for (uint8_t &b : bits) b = b > 24 ? static_cast<uint8_t>(b - 24) : 0;
        for (int i = 0; i < sparks; ++i)
            bits[static_cast<size_t>(random() % static_cast<uint32_t>(height)) * stride +
                 random() % static_cast<uint32_t>(width)] = static_cast<uint8_t>(1 + random() % 255);
        for (auto &[x, y] : particles) {
            x = std::clamp(x + int(random() % 7) - 3, 0, width - 1);
            y = std::clamp(y + int(random() % 7) - 3, 0, height - 1);
            bits[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(200 + random() % 56);
        }
    }
    const uint8_t *row(int r) const { return bits.data() + static_cast<size_t>(r) * stride; }
};

struct Image {
    int width, height;
    std::vector<uint32_t> pixels;
    Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    w32x::Pixels32 view() { return {pixels.data(), width, height, width}; }
    uint32_t &at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// One StretchDIBits call as the layer draws it.
struct Call {
    const uint8_t *bits;
    int dibWidth, dibHeight, xSrc, ySrc, srcWidth, srcHeight, xDest, yDest, destWidth, destHeight;
};

// The window, its buffers and the bookkeeping between them.
struct Presentation {
    w32x::ShownCells shown;
    std::vector<Image> buffers;
    Image window;
    int current = 0;
    std::vector<RECT> rects;

    Presentation(int width, int height, int count) : window(width, height, WIPED) {
        for (int i = 0; i < count; ++i) buffers.emplace_back(width, height, 0);
    }
    void draw(const Call &c, const uint32_t colours[256], bool stream, const w32x::LitHint *hint = nullptr) {
        const w32x::Pixels32 target = buffers[static_cast<size_t>(current)].view();
        if (w32x::drawChangedCells(shown, current, static_cast<int>(buffers.size()), c.bits, c.dibWidth, c.dibHeight,
                                   colours, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight, c.xDest, c.yDest, c.destWidth,
                                   c.destHeight, target, stream, hint))
            return;
        w32x::forgetShown(shown);
        w32x::stretchDib8(c.bits, c.dibWidth, c.dibHeight, colours, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight, c.xDest,
                          c.yDest, c.destWidth, c.destHeight, target, &shown.pending, stream);
    }
    void put() {
        w32x::takeChangedRects(shown, current, rects);
        if (rects.empty()) return;
        Image &from = buffers[static_cast<size_t>(current)];
        for (const RECT &r : rects) {
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= window.width && r.bottom <= window.height &&
                        r.left < r.right && r.top < r.bottom);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) window.at(x, y) = from.at(x, y);
        }
        if (buffers.size() == 2) current ^= 1;
    }
    void expose() {
        std::fill(window.pixels.begin(), window.pixels.end(), WIPED);
        w32x::markAllChanged(shown);
    }
};

// What a call shows at target pixel (x, y), pixel by pixel; false outside it.
bool referencePixel(const Call &c, const uint32_t colours[256], int x, int y, uint32_t &pixel) {
    if (x < c.xDest || y < c.yDest || x >= c.xDest + c.destWidth || y >= c.yDest + c.destHeight) return false;
    const int sx = c.xSrc + static_cast<int>(int64_t{x - c.xDest} * c.srcWidth / c.destWidth);
    const int fromTop = static_cast<int>(int64_t{y - c.yDest} * c.srcHeight / c.destHeight);
    const int row = c.dibHeight > 0 ? c.ySrc + c.srcHeight - 1 - fromTop : c.ySrc + fromTop;
    if (sx < 0 || sx >= c.dibWidth || row < 0 || row >= std::abs(c.dibHeight)) return false;
    pixel = colours[c.bits[static_cast<size_t>(row) * w32x::dibStride(c.dibWidth, 8) + sx]];
    return true;
}

struct RunCase {
    const char *name;
    int imageWidth, imageHeight, shift;
    int windowWidth, windowHeight;
    int buffers;
    bool rowByRow; // one call per image row, as the shell draws widths that are no DIB widths
};
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

// What a caller tells of the picture's dark chunks and of its changes since
// the frame before (LitHint): nothing, the exact bits, or bits that also say
// "lit" of many dark chunks and "changed" of many unchanged ones and cover
// only the first two thirds of the rows (a promise that is true but loose).
enum class Hint { none, exact, loose };

struct LitBits {
    std::vector<uint64_t> words, changed;
    uint32_t wordsPerRow = 0;
    w32x::LitHint hint;

    // The bits of `picture`, whose rows are `stride` bytes apart, and of its
    // changes from `before`, the picture of frame `frame` - 1.
    void take(const Picture &picture, const std::vector<uint8_t> &before, uint64_t frame, Hint how,
              std::mt19937 &random) {
        if (how == Hint::none) return;
        const uint32_t pitch = static_cast<uint32_t>(picture.stride);
        wordsPerRow = (pitch + 1023) / 1024;
        const uint32_t rows = how == Hint::loose ? static_cast<uint32_t>(picture.height) * 2 / 3 : picture.height;
        words.assign(static_cast<size_t>(wordsPerRow) * rows, 0);
        changed = words;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t k = 0; 16 * k < pitch; ++k) {
                const size_t at = size_t{r} * pitch + 16 * k, n = std::min(16u, pitch - 16 * k);
                const uint8_t *chunk = picture.bits.data() + at;
                const bool lit = std::any_of(chunk, chunk + n, [](uint8_t b) { return b; }) ||
                                 (how == Hint::loose && random() % 3 == 0);
                const bool differs = before.size() != picture.bits.size() ||
                                     !std::equal(chunk, chunk + n, before.data() + at) ||
                                     (how == Hint::loose && random() % 3 == 0);
                const uint64_t bit = uint64_t{1} << (k % 64);
                if (lit) words[size_t{r} * wordsPerRow + k / 64] |= bit;
                if (differs) changed[size_t{r} * wordsPerRow + k / 64] |= bit;
            }
        hint = {picture.bits.data(), pitch, rows, words.data(), changed.data(), wordsPerRow, frame};
    }
    const w32x::LitHint *get() const { return hint.words ? &hint : nullptr; }
};

class ChangedCellsTest : public ::testing::TestWithParam<RunCase> {
protected:
    static void runFrames(Hint hinted);
};

TEST_P(ChangedCellsTest, TheWindowShowsAFullConversionOfEveryFrame) { runFrames(Hint::none); }

// With the dark chunks told rather than found, the same frames show the
// same: the rows the hint covers are not read for dark chunks, and rows dark
// in both buffers are passed over.
TEST_P(ChangedCellsTest, WithTheDarkChunksToldTheWindowShowsTheSame) {
    runFrames(Hint::exact);
    if (::testing::Test::HasFailure()) return;
    runFrames(Hint::loose);
}

void ChangedCellsTest::runFrames(Hint hinted) {
    SCOPED_TRACE(hinted == Hint::none ? "no hint" : hinted == Hint::exact ? "exact hint" : "loose hint");
    const RunCase &c = GetParam();
    Presentation p(c.windowWidth, c.windowHeight, c.buffers);
    Picture picture(c.imageWidth, c.imageHeight, 0x5EED0000u + static_cast<uint32_t>(c.shift));
    std::vector<std::vector<uint8_t>> history;
    uint32_t colours[256];
    auto setPalette = [&](uint32_t tint) {
        for (uint32_t i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | (i << 16) | ((((i + 1) * tint) & 0xFF) << 8) | (i / 2);
    };
    setPalette(3);
    const int zoom = 1 << c.shift;
    int xDest = 0, yDest = 0;
    std::mt19937 random(0xC0FFEEu);
    Image expected(c.windowWidth, c.windowHeight, WIPED);

    uint64_t hintFrame = 0;
    for (int frame = 0; frame < 400; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The picture: a step, or back to the one of two frames ago.
        history.push_back(picture.bits);
        // Frames numbered in a row, with a gap now and then: a hint whose
        // frame is not the next says nothing of changes, and here its
        // changes are from the picture before the last.
        const bool gap = frame % 19 == 7 && history.size() >= 2;
        hintFrame += gap ? 2 : 1;
        // With a hint, every other move is up and down only, and shows the
        // same picture: the rows still start where the hint's rows do, each
        // showing another, whose lit chunks are all unchanged.
        const bool verticalMove = hinted != Hint::none && frame % 100 == 75;
        if (frame % 13 == 6 && history.size() >= 3)
            picture.bits = history[history.size() - 3];
        else if (frame % 17 != 9 && !verticalMove) // some frames show the same picture again
            picture.step((frame / 60) % 2 ? c.imageWidth * c.imageHeight / 20 : 0); // sparse and dense spells
        if (frame % 37 == 20) setPalette(static_cast<uint32_t>(frame));
        if (frame % 50 == 25) { // the picture moves, partly off the window
            xDest = -static_cast<int>(random() % static_cast<uint32_t>(c.imageWidth * zoom / 3 + 1));
            yDest = -static_cast<int>(random() % static_cast<uint32_t>(c.imageHeight * zoom / 3 + 1));
            if (verticalMove) xDest = 0;
        }
        if (frame % 23 == 11) {
            // A put with no draw before it, as an EndPaint after nothing
            // drawn: it may bring back only what the buffer holds of the
            // last frame.
            p.expose();
            p.put();
            if (::testing::Test::HasFatalFailure()) return;
            for (int y = 0; y < c.windowHeight; ++y)
                for (int x = 0; x < c.windowWidth; ++x)
                    if (p.window.at(x, y) != WIPED && p.window.at(x, y) != expected.at(x, y)) {
                        ADD_FAILURE() << "after an exposure (" << x << ", " << y << ") shows " << std::hex
                                      << p.window.at(x, y) << ", not the last frame's " << expected.at(x, y);
                        return;
                    }
        }

        std::vector<Call> calls;
        if (frame % 41 == 30) { // a stretch of no integer zoom, over the whole window
            calls.push_back({picture.bits.data(), c.imageWidth, c.imageHeight, 0, 0, c.imageWidth, c.imageHeight, 0, 0,
                             c.windowWidth, c.windowHeight});
        } else if (frame % 41 == 35) { // the zoom, then a stretch over part of it
            calls.push_back({picture.bits.data(), c.imageWidth, c.imageHeight, 0, 0, c.imageWidth, c.imageHeight, xDest,
                             yDest, c.imageWidth * zoom, c.imageHeight * zoom});
            calls.push_back({picture.bits.data(), c.imageWidth, c.imageHeight, 1, 1, c.imageWidth / 2,
                             c.imageHeight / 2, 3, 5, c.windowWidth / 3, c.windowHeight / 3});
        } else if (c.rowByRow) {
            for (int r = 0; r < c.imageHeight; ++r)
                calls.push_back({picture.row(r), c.imageWidth, 1, 0, 0, c.imageWidth, 1, xDest,
                                 yDest + (c.imageHeight - 1 - r) * zoom, c.imageWidth * zoom, zoom});
        } else {
            calls.push_back({picture.bits.data(), c.imageWidth, c.imageHeight, 0, 0, c.imageWidth, c.imageHeight, xDest,
                             yDest, c.imageWidth * zoom, c.imageHeight * zoom});
        }
        const int drawn = p.current;
        LitBits lit;
        lit.take(picture, gap ? history[history.size() - 2] : history.back(), hintFrame,
                 frame % 29 == 14 ? Hint::none : hinted, random);
        // Stores through the cache and around it, in turn: the same bytes.
        for (const Call &call : calls) p.draw(call, colours, frame % 3 == 1, lit.get());
        p.put();
        if (::testing::Test::HasFatalFailure()) return;

        // The expected window, and the buffer drawn, inside what the calls cover.
        std::vector<uint8_t> covered(expected.pixels.size(), 0);
        for (const Call &call : calls)
            for (int y = std::max(0, call.yDest); y < std::min(c.windowHeight, call.yDest + call.destHeight); ++y)
                for (int x = std::max(0, call.xDest); x < std::min(c.windowWidth, call.xDest + call.destWidth); ++x)
                    if (referencePixel(call, colours, x, y, expected.at(x, y)))
                        covered[static_cast<size_t>(y) * c.windowWidth + x] = 1;
        Image &buffer = p.buffers[static_cast<size_t>(drawn)];
        int wrong = 0;
        for (int y = 0; y < c.windowHeight && wrong < 3; ++y)
            for (int x = 0; x < c.windowWidth && wrong < 3; ++x) {
                if (!covered[static_cast<size_t>(y) * c.windowWidth + x]) continue;
                if (p.window.at(x, y) != expected.at(x, y))
                    ADD_FAILURE() << "window (" << x << ", " << y << ") shows " << std::hex << p.window.at(x, y)
                                  << ", a full conversion " << expected.at(x, y), ++wrong;
                if (buffer.at(x, y) != expected.at(x, y))
                    ADD_FAILURE() << "buffer (" << x << ", " << y << ") holds " << std::hex << buffer.at(x, y)
                                  << ", a full conversion " << expected.at(x, y), ++wrong;
            }
        if (wrong) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ChangedCellsTest,
    ::testing::Values(RunCase{"defaults1x", 400, 300, 0, 400, 300, 2, false},
                      RunCase{"odd1xCut", 203, 157, 0, 190, 150, 2, false},
                      RunCase{"zoom2x", 200, 150, 1, 400, 300, 2, false},
                      RunCase{"zoom4xCut", 160, 120, 2, 600, 470, 2, false},
                      RunCase{"rows2x", 683 / 4, 96, 1, 342, 192, 2, true},
                      RunCase{"rows4x", 85, 48, 2, 340, 192, 2, true},
                      RunCase{"rows1x", 173, 77, 0, 173, 77, 2, true},
                      RunCase{"oneBuffer1x", 400, 300, 0, 400, 300, 1, false},
                      RunCase{"oneBuffer4xRows", 85, 48, 2, 340, 192, 1, true},
                      RunCase{"oneBuffer2xCut", 131, 97, 1, 250, 180, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The full stretch's runs of the dark index stored without lookups: runs of
// every length and phase against single bright pixels, at every zoom.
TEST(StretchDarkRuns, SameAsPixelByPixel) {
    std::mt19937 random(7);
    for (int shift = 0; shift <= 2; ++shift) {
        const int width = 301, height = 9, zoom = 1 << shift, stride = w32x::dibStride(width, 8);
        std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0);
        for (int i = 0; i < 60; ++i) bits[random() % bits.size()] = static_cast<uint8_t>(1 + random() % 255);
        uint32_t colours[256];
        for (uint32_t i = 0; i < 256; ++i) colours[i] = 0x10203u * i + 0x55;
        for (int xDest : {0, -1, -3, -4, -37}) {
            const bool stream = xDest != -3;
            Image out(width * zoom - 5, height * zoom, WIPED);
            const Call call{bits.data(), width, height, 0, 0, width, height, xDest, 0, width * zoom, height * zoom};
            w32x::stretchDib8(bits.data(), width, height, colours, 0, 0, width, height, xDest, 0, width * zoom,
                              height * zoom, out.view(), nullptr, stream);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    uint32_t pixel = WIPED;
                    referencePixel(call, colours, x, y, pixel);
                    ASSERT_EQ(out.at(x, y), pixel) << "zoom " << zoom << ", xDest " << xDest << " at " << x << "," << y;
                }
        }
    }
}

} // namespace

namespace {

// A hint that says nothing (the device context's, before HintLitChunks)
// leaves the draws as they are without one: a dense picture is drawn in
// whole rows, keeping no copy of most of them.
TEST(ChangedCellsHint, AnEmptyHintIsNoHint) {
    std::vector<uint8_t> known[2];
    for (const bool empty : {false, true}) {
        Presentation p(200, 150, 2);
        Picture picture(200, 150, 11);
        uint32_t colours[256];
        for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i;
        const w32x::LitHint nothing;
        for (int frame = 0; frame < 8; ++frame) {
            picture.step(200 * 150 / 4);
            p.draw({picture.bits.data(), 200, 150, 0, 0, 200, 150, 0, 0, 200, 150}, colours, true,
                   empty ? &nothing : nullptr);
            p.put();
        }
        known[empty] = p.shown.known;
    }
    EXPECT_EQ(known[0], known[1]);
    EXPECT_GT(std::count(known[0].begin(), known[0].end(), 2), 100); // drawn whole, no copy kept
}

} // namespace
