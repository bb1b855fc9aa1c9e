// frame_bench: the frame step per scenario of tools/scenarios.h. For each
// scene, computeFrame(), the neighbour scan with its update (stepParticles)
// and fadeImage(), each as the program runs it ("fast"), as each separate
// path, as the straightforward reference and beside a memcpy of the same
// bytes, measured in one run. Every iteration starts from the same warmed-up
// state (restored untimed), so all variants see the same picture. Ends with
// a table of the ratios in Markdown.
//
//   frame_bench [--benchmark_repetitions=N] [other Google Benchmark flags]
//
// With repetitions the table takes the fastest repetition of each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "appstate.h"
#include "cpu.h"
#include "frame.h"
#include "frame_paths.h"
#include "reference_frame.h"
#include "scenarios.h"
#include "snapshot.h"
#include "workblock.h"

namespace {

// The state of a scene after its warm-up frames.
struct Snapshot {
    bool made = false;
    FrameState state;
    size_t imageAt = 0, particlesAt = 0; // offsets into the block
    std::vector<uint8_t> copyTarget;     // where the memcpy variants write
};

Snapshot snapshots[SCENARIO_COUNT];
int loadedScenario = -1;

// Makes scene `index` current, in its warmed-up state.
void loadScenario(int index) {
    Snapshot &snap = snapshots[index];
    if (loadedScenario != index) {
        loadedScenario = index;
        if (snap.made) {
            startScenario(SCENARIOS[index]);
        } else {
            playScenario(SCENARIOS[index]);
            const auto *start = reinterpret_cast<const uint8_t *>(appState.header);
            snap.state = captureState();
            snap.imageAt = static_cast<size_t>(appState.image - start);
            snap.particlesAt = static_cast<size_t>(reinterpret_cast<const uint8_t *>(appState.particles) - start);
            snap.copyTarget.assign(snap.state.block.size(), 0);
            snap.made = true;
        }
    }
    restoreState(snap.state);
}

enum class Stage { frame, scan, fade };
enum class Variant { fast, avx2, sse2, scalar, reference, memcpy };

const char *stageName(Stage stage) {
    switch (stage) {
    case Stage::frame: return "computeFrame";
    case Stage::scan: return "stepParticles";
    case Stage::fade: return "fadeImage";
    }
    return "";
}

const char *variantName(Variant variant) {
    switch (variant) {
    case Variant::fast: return "fast";
    case Variant::avx2: return "avx2";
    case Variant::sse2: return "sse2";
    case Variant::scalar: return "scalar";
    case Variant::reference: return "reference";
    case Variant::memcpy: return "memcpy";
    }
    return "";
}

// The bytes a memcpy variant copies: what the stage reads and writes.
size_t stageBytes(Stage stage) {
    const Settings &s = appState.settings;
    const size_t image = s.pixelCount, particles = 16 * size_t{s.particleCount};
    switch (stage) {
    case Stage::frame: return image + particles;
    case Stage::scan: return particles;
    case Stage::fade: return image;
    }
    return 0;
}

// Only what the stage changes is put back before each iteration.
void restoreForStage(int index, Stage stage) {
    const Snapshot &snap = snapshots[index];
    if (stage != Stage::scan) {
        // The image and its tail margin: the fade covers three rows past it.
        std::memcpy(appState.image, snap.state.block.data() + snap.imageAt, snap.particlesAt - snap.imageAt);
    }
    if (stage != Stage::fade) {
        std::memcpy(appState.particles, snap.state.block.data() + snap.particlesAt,
                    16 * size_t{snap.state.fields.settings.particleCount});
    }
    restoreFields(snap.state.fields);
}

void runVariant(Stage stage, Variant variant, Snapshot &snap) {
    switch (variant) {
    case Variant::fast:
        if (stage == Stage::frame) computeFrame();
        else if (stage == Stage::scan) stepParticles();
        else fadeImage();
        break;
    case Variant::avx2:
        if (stage == Stage::scan) stepParticlesAvx2();
        else fadeImageAvx2();
        break;
    case Variant::sse2:
        if (stage == Stage::scan) stepParticlesSse2();
        else fadeImageSse2();
        break;
    case Variant::scalar:
        if (stage == Stage::scan) stepParticlesScalar();
        else fadeImageScalar();
        break;
    case Variant::reference:
        if (stage == Stage::frame) referenceComputeFrame();
        else if (stage == Stage::scan) referenceStepParticles();
        else referenceFadeImage();
        break;
    case Variant::memcpy: {
        // The stage's bytes, from where they lie into a buffer of their own.
        const size_t bytes = stageBytes(stage);
        const uint8_t *from = stage == Stage::scan ? reinterpret_cast<const uint8_t *>(appState.particles) : appState.image;
        if (stage == Stage::frame) {
            const size_t image = appState.settings.pixelCount;
            std::memcpy(snap.copyTarget.data(), from, image);
            std::memcpy(snap.copyTarget.data() + image, appState.particles, bytes - image);
        } else {
            std::memcpy(snap.copyTarget.data(), from, bytes);
        }
        benchmark::DoNotOptimize(snap.copyTarget.data());
        break;
    }
    }
    benchmark::ClobberMemory();
}

void benchmarkStage(benchmark::State &state, int index, Stage stage, Variant variant) {
    using Clock = std::chrono::steady_clock;
    loadScenario(index);
    Snapshot &snap = snapshots[index];
    for (auto _ : state) {
        restoreForStage(index, stage);
        const auto start = Clock::now();
        runVariant(stage, variant, snap);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const Settings &s = appState.settings;
    state.counters["pixels"] = s.pixelCount;
    state.counters["particles"] = s.particleCount;
}

double fastest(const std::vector<double> &values) {
    double best = values[0];
    for (double v : values) best = v < best ? v : best;
    return best;
}

std::string benchmarkName(int index, Stage stage, Variant variant) {
    return std::string(stageName(stage)) + "/" + SCENARIOS[index].name + "/" + variantName(variant);
}

// Prints the usual console output, collects every time and ends with the
// table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const uint32_t (&particles)[SCENARIO_COUNT]) : particles_(particles) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "min") best_[name] = run.GetAdjustedRealTime();
            } else {
                times_[name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nfast = %s path; times in microseconds, fastest repetition\n\n",
                    cpuHasAvx2() ? "AVX2" : (cpuHasSse2() ? "SSE2" : "scalar"));
        for (Stage stage : {Stage::frame, Stage::scan, Stage::fade}) {
            const bool scan = stage == Stage::scan;
            std::printf("%s\n\n| scenario | fast | reference | memcpy | reference / fast | fast / memcpy |%s\n", stageName(stage),
                        scan ? " pair tests per ns |" : "");
            std::printf("|---|---|---|---|---|---|%s\n", scan ? "---|" : "");
            for (int i = 0; i < SCENARIO_COUNT; ++i) {
                const double fast = time(i, stage, Variant::fast), reference = time(i, stage, Variant::reference),
                             copy = time(i, stage, Variant::memcpy);
                if (fast <= 0 || reference <= 0 || copy <= 0) continue;
                std::printf("| %s | %.1f | %.1f | %.2f | %.1f | %.2f |", SCENARIOS[i].name, fast, reference, copy,
                            reference / fast, fast / copy);
                if (scan) std::printf(" %.2f |", static_cast<double>(particles_[i]) * particles_[i] / (fast * 1000.0));
                std::printf("\n");
            }
            std::printf("\n");
        }
    }

private:
    double time(int index, Stage stage, Variant variant) const {
        const std::string name = benchmarkName(index, stage, variant);
        const auto best = best_.find(name);
        if (best != best_.end()) return best->second;
        const auto runs = times_.find(name);
        return runs == times_.end() ? 0.0 : fastest(runs->second);
    }

    const uint32_t (&particles_)[SCENARIO_COUNT];
    std::map<std::string, double> best_;
    std::map<std::string, std::vector<double>> times_;
};

// The 8-bit to 32-bit stretch of the presentation (1x, 2x, 4x, beside a plain
// store pass over the output) is measured here once the platform layer
// provides it: register it per scenario like the stages above.
void registerStretchBenchmarks() {}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Each scene is built and warmed up once here; the particle counts are
    // for the pairs per nanosecond.
    uint32_t particles[SCENARIO_COUNT];
    for (int i = 0; i < SCENARIO_COUNT; ++i) {
        loadScenario(i);
        particles[i] = appState.settings.particleCount;
    }
    for (int i = 0; i < SCENARIO_COUNT; ++i) {
        for (Stage stage : {Stage::frame, Stage::scan, Stage::fade}) {
            for (Variant variant : {Variant::fast, Variant::avx2, Variant::sse2, Variant::scalar, Variant::reference,
                                    Variant::memcpy}) {
                const bool onePath = variant == Variant::avx2 || variant == Variant::sse2 || variant == Variant::scalar;
                if (stage == Stage::frame && onePath) continue; // the paths are the stages'
                if (variant == Variant::avx2 && !cpuHasAvx2()) continue;
                if (variant == Variant::sse2 && !cpuHasSse2()) continue;
                benchmark::RegisterBenchmark(benchmarkName(i, stage, variant).c_str(),
                                             [=](benchmark::State &state) { benchmarkStage(state, i, stage, variant); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond)
                    ->ComputeStatistics("min", [](const std::vector<double> &v) { return fastest(v); });
            }
        }
    }
    registerStretchBenchmarks();
    RatioReporter reporter(particles);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (appState.header) releaseWorkBlock();
    return 0;
}
