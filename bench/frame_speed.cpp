// frame_speed: computeFrame()'s time per frame over the steady part of a
// seeded run, as the program runs it (the fastest path the build has). The
// same source is built natively (bench/) and as wasm (bench/wasm/), so that
// bench/wasm_speed.sh can run both alternately and set them side by side;
// no Google Benchmark, which the web build does not have.
//
//   frame_speed [--scene defaults|desktop] [--from F] [--to T] [--parts [--sse2]]
//
// Runs frames 0..T-1 once untimed, so that the code is warm (V8 compiles a
// hot function's optimised code in the background, after a while), then
// again from the start: frames 0..F-1 untimed (the tails form) and frames
// F..T-1 timed one by one. Prints a line per scene:
//
//   scene NAME size WxH particles N frames F..T frame_us MEDIAN best BEST
//   [scan_us S fade_us D] digest HEX
//
// frame_us is the median frame, best the fastest. With --parts the same
// frames run again from the start, stepParticles() and fadeImage() timed
// apart (with --sse2 the SSE2 paths, of the wasm paths' width, instead of
// the fastest); the digest of the state after frame T is of both runs,
// which must agree (and agree between builds: the frames are exact).
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appstate.h"
#include "cpu.h"
#include "digest.h"
#include "frame.h"
#include "frame_paths.h"
#include "options.h"
#include "run.h"
#include "scenarios.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program's defaults (a 400x300 picture on a 1024x768 screen, 300
// particles) and the desktop window of a 1920x1080 screen, with a fixed seed.
constexpr Scenario SCENES[] = {
    {"defaults", 1024, 768, 0xF00DF00Du, 0, 0, {}},
    {"desktop", 1920, 1080, 0xF00DF00Du, 0, 1, {ID_WINDOW_DESKTOP}},
};

double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// computeFrame() in its two stages, each timed: the cycle count as
// computeFrame() keeps it, then the scan and the fade.
void partedFrame(bool sse2, double &scan, double &fade) {
    Settings &s = appState.settings;
    s.cycleCounter += 1;
    if (s.cycleCounter == s.repulsionPeriod + 50) s.cycleCounter = 0;
    Clock::time_point start = Clock::now();
    if (sse2) stepParticlesSse2();
    else stepParticles();
    scan = microsSince(start);
    start = Clock::now();
    if (sse2) fadeImageSse2();
    else fadeImage();
    fade = microsSince(start);
}

int measure(const Scenario &scene, uint32_t from, uint32_t to, bool parts, bool sse2) {
    startScenario(scene);
    for (uint32_t f = 0; f < to; ++f) computeFrame();
    startScenario(scene);
    for (uint32_t f = 0; f < from; ++f) computeFrame();
    std::vector<double> frames;
    frames.reserve(to - from);
    for (uint32_t f = from; f < to; ++f) {
        const Clock::time_point start = Clock::now();
        computeFrame();
        frames.push_back(microsSince(start));
    }
    const uint64_t digest = digestState();
    const Settings &s = appState.settings;
    const double best = *std::min_element(frames.begin(), frames.end());
    std::printf("scene %s size %ux%u particles %u frames %u..%u frame_us %.2f best %.2f", scene.name, s.imageWidth,
                s.imageHeight, s.particleCount, from, to, median(frames), best);
    if (parts) {
        startScenario(scene);
        for (uint32_t f = 0; f < from; ++f) computeFrame();
        std::vector<double> scans, fades;
        for (uint32_t f = from; f < to; ++f) {
            double scan = 0, fade = 0;
            partedFrame(sse2, scan, fade);
            scans.push_back(scan);
            fades.push_back(fade);
        }
        std::printf(" %sscan_us %.2f fade_us %.2f", sse2 ? "sse2 " : "", median(scans), median(fades));
        if (digestState() != digest) {
            std::printf("\n");
            std::fprintf(stderr, "frame_speed: the parted frames left another state than computeFrame's\n");
            return 1;
        }
    }
    std::printf(" digest %016" PRIx64 "\n", digest);
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: frame_speed [--scene defaults|desktop] [--from F] [--to T] [--parts [--sse2]]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::string only;
    uint32_t from = 200, to = 1200;
    bool parts = false, sse2 = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--parts" || flag == "--sse2") {
            (flag == "--parts" ? parts : sse2) = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const char *value = argv[++i];
        if (flag == "--scene") only = value;
        else if (flag == "--from") from = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        else if (flag == "--to") to = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        else return usage();
    }
    if (to <= from || (sse2 && !parts)) return usage();
    if (sse2 && !cpuHasSse2()) {
        std::fprintf(stderr, "frame_speed: no SSE2 here\n");
        return 2;
    }
    bool found = false;
    for (const Scenario &scene : SCENES) {
        if (!only.empty() && only != scene.name) continue;
        found = true;
        if (int failed = measure(scene, from, to, parts, sse2)) return failed;
    }
    return found ? 0 : usage();
}
