// program_bench: the frame rate a user gets. Each setting starts an Xvfb of
// its screen size, runs the real program's real loop on it (particles-fps,
// whose only addition is a frame counter), sets the options by clicking the
// Options dialog through XTEST, closes the dialog, and counts the frames of a
// few seconds. In the same run the headless runner computes frames at the
// same settings (particles-sim --bench): the ratio of the two is what the
// presentation leaves of computeFrame's own rate. With --before, a second
// build of the program runs at each setting too, for figures side by side;
// with --before-sim that build's runner is timed as well, and its
// computeFrame is the yardstick that the CPU per frame is measured against
// (a faster frame step then counts for the presentation, not against it).
// The pixels put per frame (XShmPutImage and XPutImage, counted by
// particles-fps) are given as bytes beside the server's CPU.
//
// With --runs N every program runs N times at each setting, in turn with
// the other, and the best run of each counts (fastest frames/s, least CPU
// per frame): on a shared machine the best is the least disturbed.
//
//   program_bench --program PATH --sim PATH [--before PATH] [--before-sim PATH]
//                 [--seconds S] [--runs N] [--only NAME] [--fps N] [--seed HEX]
//                 [--frames A-B]
//                 [Google Benchmark flags]
//
// With --seed the programs start their swarm from that seed (programs of
// before the command line take no options: leave it out for them), so that
// every run shows about the same pictures: the programs seed from the
// clock otherwise, and one picture costs up to twice another.
// With --frames A-B every program takes the settings on its command line
// (programs of before the command line cannot), and is measured from its
// frame A to its frame B; computeFrame alone is timed over the same frames,
// as the runner's frames 0 to B less its frames 0 to A. Without it each
// program is measured for --seconds after its clicks, so a faster program
// is measured over later frames than a slower one and than the runner's
// (from frame 0): the swarm of the first bursts (near frame 2000 at the
// desktop's size) puts about four times the bytes of the swarm before.
// With --fps the program runs at that pace, measured from its frame 2N to
// its frame 7N unless --frames says otherwise, and a third table gives per
// frame the CPU of the program and of the X server against computeFrame
// alone over the same frames, the times the program slept (its voluntary
// context switches: one a frame is one wake), and where the program's CPU
// went (particles-fps times its main thread in computeFrame, StretchDIBits,
// ReleaseDC, MsgWaitForMultipleObjects and PeekMessageA); and, as the floor
// under a paced frame, the CPU of a wake of a thread that only sleeps.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dialog_support.h"
#include "frame_log.h"
#include "process_cpu.h"
#include "xtest_support.h"

namespace {

struct Setting {
    const char *name;
    int screenWidth, screenHeight;
    std::vector<int> clicks;          // Options buttons, in this order
    std::vector<std::string> options; // the same settings on the command line
};

const Setting SETTINGS[] = {
    {"400x300_defaults", 1024, 768, {}, {}},
    {"1920x1080_1x", 1920, 1080, {44, 53}, {"--window", "desktop", "--count", "600"}},
    {"1920x1080_2x", 1920, 1080, {44, 53, 112}, {"--window", "desktop", "--count", "600", "--zoom", "2"}},
    {"1920x1080_4x", 1920, 1080, {44, 53, 113}, {"--window", "desktop", "--count", "600", "--zoom", "4"}},
    {"3840x2160_1x", 3840, 2160, {44, 53}, {"--window", "desktop", "--count", "600"}},
    {"3840x2160_2x", 3840, 2160, {44, 53, 112}, {"--window", "desktop", "--count", "600", "--zoom", "2"}},
    {"3840x2160_4x", 3840, 2160, {44, 53, 113}, {"--window", "desktop", "--count", "600", "--zoom", "4"}},
};

std::string programPath, beforePath, simPath, beforeSimPath;
double seconds = 3;
int runs = 1;
std::string pace; // --fps N for the program, empty: as fast as it goes
std::string seed; // --seed HEX for the program: the same swarm every run
// --frames A-B: the programs take their settings on the command line and
// are measured from their frame A to their frame B, and computeFrame alone
// over the same frames; 0, 0: for `seconds` after the settings are clicked.
unsigned long long fromFrame = 0, toFrame = 0;

using namespace bench;

struct Sample {
    unsigned long long frames = 0, micros = 0, pixels = 0, requests = 0;
    unsigned long long nanos[FRAME_PARTS] = {};
};

bool readLog(const std::string &path, Sample &s) {
    std::ifstream in(path);
    if (!(in >> s.frames >> s.micros)) return false;
    // Counters of before some of the fields read as 0.
    if (!(in >> s.pixels >> s.requests)) return true;
    for (unsigned long long &n : s.nanos)
        if (!(in >> n)) return true;
    return true;
}

// What a run of the program measured.
struct Rate {
    double fps = 0;
    double programCpu = 0, serverCpu = 0; // CPU microseconds per frame
    double programShare = 0, serverShare = 0; // CPU microseconds per second
    double bytesPut = 0; // per frame, at 4 bytes a pixel
    double programSleeps = 0, serverSleeps = 0; // per frame
    double parts[FRAME_PARTS] = {}; // the program's main thread, microseconds per frame
};

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Frames per second of `program` at this setting, and the CPU time per frame
// of the program and of its server; 0 with a message on failure.
Rate programRate(const std::string &program, const Setting &setting) {
    xtest::Server server;
    std::string error;
    if (!xtest::startServer(server, setting.screenWidth, setting.screenHeight, {}, 0x3A6EA5, error)) {
        std::fprintf(stderr, "program_bench: %s\n", error.c_str());
        return {};
    }
    char logName[] = "/tmp/particles-frames-XXXXXX";
    const int fd = mkstemp(logName);
    if (fd >= 0) close(fd);
    std::vector<std::string> argv = {program};
    if (!pace.empty()) argv.insert(argv.end(), {"--fps", pace});
    if (!seed.empty()) argv.insert(argv.end(), {"--seed", seed});
    const bool byFrames = toFrame > 0;
    if (byFrames) argv.insert(argv.end(), setting.options.begin(), setting.options.end());
    std::vector<std::string> env = {"DISPLAY=" + server.name, std::string("PARTICLES_FRAME_LOG=") + logName};
    if (!pace.empty()) env.push_back("PARTICLES_FRAME_PARTS=1"); // where a paced frame's CPU goes
    xtest::Child child = xtest::spawn(argv, env);
    Display *d = server.display;
    Rate rate;
    Sample first, last;
    double programCpu0 = 0, serverCpu0 = 0, programSleeps0 = 0, serverSleeps0 = 0;
    const char *failure = nullptr;
    if (!xtest::waitFor([&] { return xtest::findWindowByName(d, "Virudarazed's Particles") != 0; }, 10000)) {
        failure = "the program shows no window";
    } else if (!byFrames && !setting.clicks.empty()) {
        sleepSeconds(0.3);
        xtest::click(d, setting.screenWidth / 2, setting.screenHeight / 2, 3);
        ::Window dialog = 0;
        if (!xtest::waitFor(
                [&] {
                    for (::Window w : xtest::findWindowsByName(d, "Options"))
                        if (xtest::viewable(d, w)) dialog = w;
                    return dialog != 0;
                },
                10000)) {
            failure = "no Options dialog";
        } else {
            const auto controls = dialogtest::screenControls(d, dialog, error);
            for (int id : setting.clicks) {
                const dialogtest::ScreenControl *c = dialogtest::controlWithId(controls, id);
                if (!c) {
                    failure = "a button is missing";
                    break;
                }
                const xtest::Box b = xtest::rootBox(d, c->window);
                xtest::click(d, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
                XSync(d, False);
                sleepSeconds(0.3);
            }
            xtest::sendDeleteWindow(d, dialog);
            XSync(d, False);
        }
    }
    // Until the counter, which the program writes every 100 ms, reaches
    // `frame`; as long as frames keep coming.
    const auto reach = [&](unsigned long long frame, Sample &s) {
        Sample seen;
        auto moved = std::chrono::steady_clock::now();
        for (;;) {
            Sample now;
            if (readLog(logName, now)) {
                if (now.frames >= frame) {
                    s = now;
                    return true;
                }
                if (now.frames != seen.frames) moved = std::chrono::steady_clock::now();
                seen = now;
            }
            if (std::chrono::steady_clock::now() - moved > std::chrono::seconds(10)) return false;
            sleepSeconds(0.005);
        }
    };
    if (!failure) {
        if (byFrames) {
            if (!reach(fromFrame, first)) failure = "the frames stopped";
        } else {
            sleepSeconds(1.5);
            if (!readLog(logName, first)) failure = "no frames counted";
        }
        programCpu0 = processCpuMicros(child.pid);
        serverCpu0 = processCpuMicros(server.process.pid);
        programSleeps0 = processSleeps(child.pid);
        serverSleeps0 = processSleeps(server.process.pid);
    }
    if (!failure) {
        bool counted;
        if (byFrames) {
            counted = reach(toFrame, last);
        } else {
            sleepSeconds(seconds);
            counted = readLog(logName, last);
        }
        if (!counted || last.micros <= first.micros || last.frames <= first.frames) failure = "no frames counted";
        else {
            const double frames = double(last.frames - first.frames);
            const double elapsed = double(last.micros - first.micros) / 1e6;
            const double program = processCpuMicros(child.pid) - programCpu0;
            const double x = processCpuMicros(server.process.pid) - serverCpu0;
            rate.fps = frames / elapsed;
            rate.programCpu = frames > 0 ? program / frames : 0;
            rate.serverCpu = frames > 0 ? x / frames : 0;
            rate.programShare = program / elapsed;
            rate.bytesPut = frames > 0 ? 4.0 * double(last.pixels - first.pixels) / frames : 0;
            rate.serverShare = x / elapsed;
            rate.programSleeps = (processSleeps(child.pid) - programSleeps0) / frames;
            rate.serverSleeps = (processSleeps(server.process.pid) - serverSleeps0) / frames;
            for (int p = 0; p < FRAME_PARTS; ++p)
                rate.parts[p] = double(last.nanos[p] - first.nanos[p]) / 1000 / frames;
        }
    }
    if (failure) std::fprintf(stderr, "program_bench: %s: %s\n", setting.name, failure);
    xtest::stop(child);
    xtest::stopServer(server);
    unlink(logName);
    return rate;
}

// Microseconds per frame of the headless runner at this setting.
double simMicros(const std::string &sim, const Setting &setting, int frames) {
    std::string command = sim + " --seed 5EED0004 --screen " + std::to_string(setting.screenWidth) + "x" +
                          std::to_string(setting.screenHeight) + " --frames " + std::to_string(frames);
    for (int id : setting.clicks) command += " --at 0:" + std::to_string(id);
    command += " --bench 2>&1 >/dev/null";
    FILE *p = popen(command.c_str(), "r");
    if (!p) return 0;
    double micros = 0;
    if (std::fscanf(p, "%lf", &micros) != 1) micros = 0;
    pclose(p);
    return micros;
}

// The runner's time over its frames 0 to A and 0 to B (--frames), in
// microseconds, the least of the runs: the difference is the time of the
// frames the programs were measured over.
struct SimSpan {
    double from = 0, to = 0;
    void add(const std::string &sim, const Setting &setting) {
        const double a = fromFrame > 0 ? simMicros(sim, setting, static_cast<int>(fromFrame)) * double(fromFrame) : 0;
        const double b = simMicros(sim, setting, static_cast<int>(toFrame)) * double(toFrame);
        if (b <= 0) return;
        from = from > 0 ? std::min(from, a) : a;
        to = to > 0 ? std::min(to, b) : b;
    }
    double rate() const { return to > from ? double(toFrame - fromFrame) * 1e6 / (to - from) : 0; }
};

double simRate(const std::string &sim, const Setting &setting) {
    const double probe = simMicros(sim, setting, 100);
    if (probe <= 0) return 0;
    const int frames = static_cast<int>(std::min(50000.0, std::max(100.0, 2e6 / probe)));
    const double micros = simMicros(sim, setting, frames);
    return micros > 0 ? 1e6 / micros : 0;
}

// The CPU of one wake of a thread that does nothing else: `count` sleeps of
// one frame's time at this pace, each woken by its timeout, in
// microseconds a wake. The floor under a paced frame on this machine.
double emptyWakeMicros(int framesPerSecond, int count) {
    const double start = ownCpuMicros(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < count; ++i) poll(nullptr, 0, 1000 / framesPerSecond);
    return (ownCpuMicros(CLOCK_THREAD_CPUTIME_ID) - start) / count;
}

struct Row {
    std::string name;
    double sim = 0, beforeSim = 0; // computeFrame alone, frames/s
    Rate before, after;
};
std::vector<Row> rows;

void measure(benchmark::State &state, const Setting *setting) {
    Row row;
    row.name = setting->name;
    const auto keepBest = [](Rate &best, const Rate &r) {
        if (r.fps <= 0) return;
        best.fps = std::max(best.fps, r.fps);
        best.programCpu = best.programCpu > 0 ? std::min(best.programCpu, r.programCpu) : r.programCpu;
        best.serverCpu = best.serverCpu > 0 ? std::min(best.serverCpu, r.serverCpu) : r.serverCpu;
        best.programShare = best.programShare > 0 ? std::min(best.programShare, r.programShare) : r.programShare;
        best.serverShare = best.serverShare > 0 ? std::min(best.serverShare, r.serverShare) : r.serverShare;
        best.bytesPut = best.bytesPut > 0 ? std::min(best.bytesPut, r.bytesPut) : r.bytesPut;
        // The rest from the run with the least CPU of the program.
        if (best.programCpu == r.programCpu) {
            best.programSleeps = r.programSleeps;
            best.serverSleeps = r.serverSleeps;
            std::copy(std::begin(r.parts), std::end(r.parts), std::begin(best.parts));
        }
    };
    SimSpan span, beforeSpan;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            if (!beforePath.empty()) keepBest(row.before, programRate(beforePath, *setting));
            keepBest(row.after, programRate(programPath, *setting));
            if (toFrame > 0) {
                span.add(simPath, *setting);
                if (!beforeSimPath.empty()) beforeSpan.add(beforeSimPath, *setting);
                continue;
            }
            row.sim = std::max(row.sim, simRate(simPath, *setting));
            if (!beforeSimPath.empty()) row.beforeSim = std::max(row.beforeSim, simRate(beforeSimPath, *setting));
        }
    }
    if (toFrame > 0) {
        row.sim = span.rate();
        row.beforeSim = beforeSpan.rate();
    }
    state.counters["fps"] = row.after.fps;
    state.counters["sim_fps"] = row.sim;
    state.counters["ratio"] = row.sim > 0 ? row.after.fps / row.sim : 0;
    state.counters["cpu_us"] = row.after.programCpu;
    state.counters["server_cpu_us"] = row.after.serverCpu;
    state.counters["bytes_put"] = row.after.bytesPut;
    if (!pace.empty()) state.counters["wakeups"] = row.after.programSleeps;
    if (!beforeSimPath.empty()) state.counters["before_sim_fps"] = row.beforeSim;
    if (!beforePath.empty()) {
        state.counters["before_fps"] = row.before.fps;
        state.counters["before_ratio"] = row.sim > 0 ? row.before.fps / row.sim : 0;
        state.counters["before_cpu_us"] = row.before.programCpu;
        state.counters["before_server_cpu_us"] = row.before.serverCpu;
    }
    rows.push_back(row);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<char *> rest = {argv[0]};
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--program" && hasValue) programPath = argv[++i];
        else if (a == "--before" && hasValue) beforePath = argv[++i];
        else if (a == "--sim" && hasValue) simPath = argv[++i];
        else if (a == "--before-sim" && hasValue) beforeSimPath = argv[++i];
        else if (a == "--seconds" && hasValue) seconds = std::atof(argv[++i]);
        else if (a == "--only" && hasValue) only = argv[++i];
        else if (a == "--runs" && hasValue) runs = std::atoi(argv[++i]);
        else if (a == "--fps" && hasValue) pace = argv[++i];
        else if (a == "--seed" && hasValue) seed = argv[++i];
        else if (a == "--frames" && hasValue) {
            if (std::sscanf(argv[++i], "%llu-%llu", &fromFrame, &toFrame) != 2 || toFrame <= fromFrame) {
                std::fprintf(stderr, "program_bench: --frames takes A-B, with A < B\n");
                return 2;
            }
        } else rest.push_back(argv[i]);
    }
    // Paced, the frames of the 2nd to the 7th second: the same frames as
    // computeFrame alone is timed over.
    const int perSecond = pace.empty() ? 0 : std::atoi(pace.c_str());
    if (perSecond > 0 && toFrame == 0) {
        fromFrame = 2ull * static_cast<unsigned>(perSecond);
        toFrame = 7ull * static_cast<unsigned>(perSecond);
    }
    if (programPath.empty() || simPath.empty() || seconds <= 0 || runs < 1) {
        std::fprintf(stderr, "usage: program_bench --program PATH --sim PATH [--before PATH] [--before-sim PATH] "
                             "[--seconds S] [--runs N] [--only NAME] [--fps N] [--seed HEX] [--frames A-B]\n");
        return 2;
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    for (const Setting &s : SETTINGS)
        if (only.empty() || only == s.name)
            benchmark::RegisterBenchmark(s.name, measure, &s)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();

    // The tables for the README: frame rates, and the CPU time per frame of
    // the program and of the X server (less at the mercy of other load).
    const bool before = !beforePath.empty();
    std::printf("\n| setting | computeFrame alone (frames/s) |%s program (frames/s) | program / computeFrame |%s\n",
                before ? " before: program (frames/s) | before: ratio |" : "", before ? " after / before |" : "");
    std::printf("|---|---|%s---|---|%s\n", before ? "---|---|" : "", before ? "---|" : "");
    for (const Row &r : rows) {
        std::printf("| %s | %.0f |", r.name.c_str(), r.sim);
        if (before) std::printf(" %.0f | %.2f |", r.before.fps, r.sim > 0 ? r.before.fps / r.sim : 0);
        std::printf(" %.0f | %.2f |", r.after.fps, r.sim > 0 ? r.after.fps / r.sim : 0);
        if (before) std::printf(" %.2f |", r.before.fps > 0 ? r.after.fps / r.before.fps : 0);
        std::printf("\n");
    }
    // CPU per frame against the yardstick: computeFrame alone of the build
    // before when it was timed, else of this one.
    const bool yardstickBefore = !beforeSimPath.empty();
    std::printf("\n| setting |%s computeFrame alone (µs) |%s program CPU (µs/frame) | program / yardstick | "
                "X server CPU (µs/frame) | server / yardstick | bytes put per frame |\n",
                yardstickBefore ? " yardstick: computeFrame before (µs) |" : "",
                before ? " before: program CPU | before: X server CPU | before: bytes put |" : "");
    std::printf("|---|%s---|%s---|---|---|---|---|\n", yardstickBefore ? "---|" : "", before ? "---|---|---|" : "");
    for (const Row &r : rows) {
        const double now = r.sim > 0 ? 1e6 / r.sim : 0, then = r.beforeSim > 0 ? 1e6 / r.beforeSim : 0;
        const double yardstick = yardstickBefore ? then : now;
        std::printf("| %s |", r.name.c_str());
        if (yardstickBefore) std::printf(" %.1f |", then);
        std::printf(" %.1f |", now);
        if (before) std::printf(" %.1f | %.1f | %.0f |", r.before.programCpu, r.before.serverCpu, r.before.bytesPut);
        std::printf(" %.1f | %.2f | %.1f | %.2f | %.0f |\n", r.after.programCpu,
                    yardstick > 0 ? r.after.programCpu / yardstick : 0, r.after.serverCpu,
                    yardstick > 0 ? r.after.serverCpu / yardstick : 0, r.after.bytesPut);
    }
    // Paced, what a user pays is the CPU of a second, the program's and the
    // server's.
    if (!pace.empty()) {
        std::printf("\n| setting (--fps %s) | frames/s | program CPU (ms/s) | X server CPU (ms/s) |\n", pace.c_str());
        std::printf("|---|---|---|---|\n");
        for (const Row &r : rows)
            std::printf("| %s | %.1f | %.1f | %.1f |\n", r.name.c_str(), r.after.fps, r.after.programShare / 1000,
                        r.after.serverShare / 1000);
        if (perSecond > 0)
            std::printf("\nAn empty wake at this pace (a thread that only sleeps a frame's time): %.1f µs.\n",
                        emptyWakeMicros(perSecond, 2 * perSecond));
        // Per frame, against computeFrame alone over the same frames.
        std::printf("\n| setting (--fps %s) | computeFrame alone (µs) | program (µs/frame) | program / computeFrame | "
                    "X server (µs/frame) | server / computeFrame | program wake-ups/frame | server wake-ups/frame |\n",
                    pace.c_str());
        std::printf("|---|---|---|---|---|---|---|---|\n");
        for (const Row &r : rows) {
            const double alone = r.sim > 0 ? 1e6 / r.sim : 0;
            std::printf("| %s | %.1f | %.1f | %.2f | %.1f | %.2f | %.2f | %.2f |\n", r.name.c_str(), alone,
                        r.after.programCpu, alone > 0 ? r.after.programCpu / alone : 0, r.after.serverCpu,
                        alone > 0 ? r.after.serverCpu / alone : 0, r.after.programSleeps, r.after.serverSleeps);
        }
        // Where the program's main thread spent it; the rest is the loop's
        // own and other threads'.
        std::printf("\n| setting (--fps %s) | computeFrame in the program | converting (StretchDIBits) | putting "
                    "(ReleaseDC) | waiting | reading messages | rest |\n",
                    pace.c_str());
        std::printf("|---|---|---|---|---|---|---|\n");
        for (const Row &r : rows) {
            double rest = r.after.programCpu;
            for (double p : r.after.parts) rest -= p;
            std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", r.name.c_str(), r.after.parts[COMPUTE],
                        r.after.parts[CONVERT], r.after.parts[PUT], r.after.parts[WAIT], r.after.parts[PEEK], rest);
        }
    }
    return 0;
}
