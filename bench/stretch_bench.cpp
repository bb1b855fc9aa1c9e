// stretch_bench: the presentation's 8-bit to 32-bit stretch at 1x, 2x and 4x
// for the window size of each shared scenario, beside its straightforward
// reference and a plain store pass over the same output. The output is what
// the screen shows (the window size); the source is that size over the zoom.
//
//   stretch_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/internal.h"
#include "scenarios.h"

namespace {

struct Frame {
    int width, height; // of the source
    int zoom;
    std::vector<uint8_t> bits;
    uint32_t colours[256];
    std::vector<uint32_t> out;

    Frame(int outWidth, int outHeight, int shift)
        : width(outWidth >> shift), height(outHeight >> shift), zoom(1 << shift),
          bits(static_cast<size_t>(w32x::dibStride(width, 8)) * height),
          out(static_cast<size_t>(outWidth) * outHeight) {
        // Tails-like content: mostly dark with bright streaks.
        uint32_t r = 12345;
        for (uint8_t &b : bits) {
            r = r * 1103515245u + 12345u;
            b = (r >> 24) < 200 ? 0 : static_cast<uint8_t>(r >> 16);
        }
        for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | (uint32_t(i) << 16) | (uint32_t(i / 2) << 8);
    }
    int outWidth() const { return width * zoom; }
    int outHeight() const { return height * zoom; }
    w32x::Pixels32 target() { return {out.data(), outWidth(), outHeight(), outWidth()}; }
};

// Every output pixel looks its source pixel up on its own.
void referenceStretch(Frame &f) {
    const int stride = w32x::dibStride(f.width, 8);
    const int w = f.outWidth(), h = f.outHeight();
    for (int y = 0; y < h; ++y) {
        const int row = f.height - 1 - y * f.height / h; // bottom-up
        for (int x = 0; x < w; ++x) f.out[size_t(y) * w + x] = f.colours[f.bits[size_t(row) * stride + x * f.width / w]];
    }
}

struct Size {
    std::string name;
    int width, height;
};

void runFast(benchmark::State &state, Size size, int shift) {
    Frame f(size.width, size.height, shift);
    const w32x::Pixels32 t = f.target();
    for (auto _ : state) {
        w32x::stretchDib8(f.bits.data(), f.width, f.height, f.colours, 0, 0, f.width, f.height, 0, 0, f.outWidth(),
                          f.outHeight(), t, nullptr);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/px"] = benchmark::Counter(double(f.out.size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runReference(benchmark::State &state, Size size, int shift) {
    Frame f(size.width, size.height, shift);
    for (auto _ : state) {
        referenceStretch(f);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/px"] = benchmark::Counter(double(f.out.size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runStores(benchmark::State &state, Size size, int shift) {
    Frame f(size.width, size.height, shift);
    int value = 0;
    for (auto _ : state) {
        std::memset(f.out.data(), ++value & 0xFF, f.out.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/px"] = benchmark::Counter(double(f.out.size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const int REGISTERED = [] {
    for (const Scenario &scenario : SCENARIOS) {
        // The window size each scene shows, at every zoom.
        startScenario(scenario);
        const Settings &s = appState.settings;
        const Size size{scenario.name, int(s.imageWidth << s.zoomShift), int(s.imageHeight << s.zoomShift)};
        releaseWorkBlock();
        for (int shift = 0; shift <= 2; ++shift) {
            const std::string name = size.name + "/" + std::to_string(1 << shift) + "x/";
            benchmark::RegisterBenchmark((name + "fast").c_str(), runFast, size, shift)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "reference").c_str(), runReference, size, shift)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "stores").c_str(), runStores, size, shift)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
