// stretch_bench: the presentation's 8-bit to 32-bit conversion at 1x, 2x and
// 4x for the window size of each shared scenario, on the scenario's own
// frames after its warm-up (at 2x and 4x with the zoom clicked too), beside
// a pixel-by-pixel reference and a plain store pass over the same output.
// "fast" converts a whole frame with the stores the presentation makes into
// the X server's shared images (around the cache), "cached" the same through
// the cache, both into two buffers in turn; "changes" is what the presentation does per
// frame: a run of consecutive frames drawn into two buffers in turn, each
// converting only what it lacks, and the rectangles to put taken; each frame
// is copied into one image first, untimed, as the frame step writes it.
// "hinted" is the same with the frame step's record of lit chunks handed
// over as the shell hands it (HintLitChunks).
//
//   stretch_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame.h"
#include "platform/x11/stretch.h"
#include "scenarios.h"

namespace {

constexpr int RECORDED_FRAMES = 16;

struct Frames {
    int width = 0, height = 0, zoom = 1, stride = 0; // of the source
    std::vector<std::vector<uint8_t>> dibs;          // consecutive frames, bottom-up DIB rows
    std::vector<std::vector<uint64_t>> lit, changed; // the records of lit and changed chunks of each
    uint32_t litWordsPerRow = 0, litRows = 0;
    uint32_t colours[256] = {};
    std::vector<uint32_t> out[2];

    int outWidth() const { return width * zoom; }
    int outHeight() const { return height * zoom; }
    w32x::Pixels32 target(int i) { return {out[i].data(), outWidth(), outHeight(), outWidth()}; }
};

// The scenario's frames at this zoom, made once per scenario and zoom.
Frames &framesOf(const Scenario &scenario, int shift) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<Frames>> made;
    auto &slot = made[{scenario.name, shift}];
    if (slot) return *slot;
    slot = std::make_unique<Frames>();
    Frames &f = *slot;
    startScenario(scenario);
    if (shift) clickOption(shift == 1 ? ID_ZOOM_2X : ID_ZOOM_4X);
    for (uint32_t i = 0; i < scenario.warmUpFrames; ++i) computeFrame();
    const Settings &s = appState.settings;
    f.width = static_cast<int>(s.imageWidth);
    f.height = static_cast<int>(s.imageHeight);
    f.zoom = 1 << s.zoomShift;
    f.stride = w32x::dibStride(f.width, 8);
    for (int n = 0; n < RECORDED_FRAMES; ++n) {
        computeFrame();
        std::vector<uint8_t> dib(static_cast<size_t>(f.stride) * f.height);
        for (int r = 0; r < f.height; ++r)
            std::memcpy(dib.data() + static_cast<size_t>(r) * f.stride, appState.image + static_cast<size_t>(r) * f.width,
                        static_cast<size_t>(f.width));
        f.dibs.push_back(std::move(dib));
        const LitChunks *lit = litChunks();
        f.litWordsPerRow = lit ? lit->wordsPerRow : 0;
        f.litRows = lit ? std::min<uint32_t>(lit->rows, s.imageHeight) : 0;
        f.lit.emplace_back(lit ? lit->words() : nullptr,
                           lit ? lit->words() + size_t{lit->wordsPerRow} * f.litRows : nullptr);
        f.changed.emplace_back(lit ? lit->changed() : nullptr,
                               lit ? lit->changed() + size_t{lit->wordsPerRow} * f.litRows : nullptr);
    }
    const PaletteEntry *palette = currentPalette();
    for (int i = 0; i < 256; ++i)
        f.colours[i] = static_cast<uint32_t>(
            w32x::pixelOfRgb(palette[i].red, palette[i].green, palette[i].blue, 0xFF0000, 0xFF00, 0xFF));
    for (auto &o : f.out) o.assign(static_cast<size_t>(f.outWidth()) * f.outHeight(), 0);
    releaseWorkBlock();
    return f;
}

// Every output pixel looks its source pixel up on its own.
void referenceStretch(Frames &f) {
    const int w = f.outWidth(), h = f.outHeight();
    const uint8_t *bits = f.dibs[0].data();
    for (int y = 0; y < h; ++y) {
        const int row = f.height - 1 - y * f.height / h; // bottom-up
        for (int x = 0; x < w; ++x)
            f.out[0][size_t(y) * w + x] = f.colours[bits[size_t(row) * f.stride + x * f.width / w]];
    }
}

void perPixel(benchmark::State &state, const Frames &f) {
    state.counters["ns/px"] = benchmark::Counter(double(f.out[0].size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Into the two buffers in turn, as the presentation draws; streamed, as into
// the X server's shared images, or through the cache.
void runFast(benchmark::State &state, const Scenario *scenario, int shift, bool stream) {
    Frames &f = framesOf(*scenario, shift);
    int buffer = 0;
    for (auto _ : state) {
        w32x::stretchDib8(f.dibs[0].data(), f.width, f.height, f.colours, 0, 0, f.width, f.height, 0, 0, f.outWidth(),
                          f.outHeight(), f.target(buffer), nullptr, stream);
        buffer ^= 1;
        benchmark::DoNotOptimize(f.out[0].data());
        benchmark::ClobberMemory();
    }
    perPixel(state, f);
}

void runChanges(benchmark::State &state, const Scenario *scenario, int shift, bool hinted) {
    Frames &f = framesOf(*scenario, shift);
    w32x::ShownCells shown;
    std::vector<RECT> rects;
    int buffer = 0, frame = 0;
    uint64_t hintFrame = 1;
    size_t rectCount = 0, denseCount = 0, pixelsPut = 0;
    // The frame step leaves the image it wrote in the cache: so does the copy.
    std::vector<uint8_t> live(f.dibs[0].size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(live.data(), f.dibs[static_cast<size_t>(frame)].data(), live.size());
        state.ResumeTiming();
        // The record is of image rows, W bytes apart: DIB rows where W is a
        // multiple of 4, as in every scenario.
        // Frame 0 again after the last is no next frame: a gap in the count.
        hintFrame += frame == 0 ? 2 : 1;
        const w32x::LitHint hint = {live.data(),
                                    static_cast<uint32_t>(f.stride),
                                    f.litRows,
                                    f.lit[static_cast<size_t>(frame)].data(),
                                    f.changed[static_cast<size_t>(frame)].data(),
                                    f.litWordsPerRow,
                                    hintFrame};
        w32x::drawChangedCells(shown, buffer, 2, live.data(), f.width, f.height, f.colours, 0, 0, f.width, f.height, 0,
                               0, f.outWidth(), f.outHeight(), f.target(buffer), true,
                               hinted && f.stride == f.width && f.litRows ? &hint : nullptr);
        w32x::takeChangedRects(shown, buffer, rects);
        rectCount += rects.size();
        for (const RECT &r : rects) pixelsPut += size_t(r.right - r.left) * size_t(r.bottom - r.top);
        denseCount += shown.dense;
        buffer ^= 1;
        frame = (frame + 1) % RECORDED_FRAMES;
        benchmark::ClobberMemory();
    }
    perPixel(state, f);
    state.counters["rects"] = double(rectCount) / double(state.iterations());
    state.counters["put_kB"] = 4.0 * double(pixelsPut) / double(state.iterations()) / 1000; // 4 bytes a pixel
    state.counters["dense"] = double(denseCount) / double(state.iterations()); // share of frames drawn whole
}

void runReference(benchmark::State &state, const Scenario *scenario, int shift) {
    Frames &f = framesOf(*scenario, shift);
    for (auto _ : state) {
        referenceStretch(f);
        benchmark::DoNotOptimize(f.out[0].data());
        benchmark::ClobberMemory();
    }
    perPixel(state, f);
}

void runStores(benchmark::State &state, const Scenario *scenario, int shift) {
    Frames &f = framesOf(*scenario, shift);
    int value = 0;
    for (auto _ : state) {
        std::vector<uint32_t> &out = f.out[value & 1]; // the two buffers in turn, as "fast"
        std::memset(out.data(), ++value & 0xFF, out.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perPixel(state, f);
}

const int REGISTERED = [] {
    for (const Scenario &scenario : SCENARIOS) {
        for (int shift = 0; shift <= 2; ++shift) {
            const std::string name = std::string(scenario.name) + "/" + std::to_string(1 << shift) + "x/";
            benchmark::RegisterBenchmark((name + "fast").c_str(), runFast, &scenario, shift, true)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "cached").c_str(), runFast, &scenario, shift, false)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "changes").c_str(), runChanges, &scenario, shift, false)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "hinted").c_str(), runChanges, &scenario, shift, true)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "reference").c_str(), runReference, &scenario, shift)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "stores").c_str(), runStores, &scenario, shift)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
