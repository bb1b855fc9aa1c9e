// program_bench: the frame rate a user gets. Each setting starts an Xvfb of
// its screen size, runs the real program's real loop on it (particles-fps,
// whose only addition is a frame counter), sets the options by clicking the
// Options dialog through XTEST, closes the dialog, and counts the frames of a
// few seconds. In the same run the headless runner computes frames at the
// same settings (particles-sim --bench): the ratio of the two is what the
// presentation leaves of computeFrame's own rate. With --before, a second
// build of the program runs at each setting too, for figures side by side.
//
//   program_bench --program PATH --sim PATH [--before PATH] [--seconds S]
//                 [--only NAME] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialog_support.h"
#include "xtest_support.h"

namespace {

struct Setting {
    const char *name;
    int screenWidth, screenHeight;
    std::vector<int> clicks; // Options buttons, in this order
};

const Setting SETTINGS[] = {
    {"400x300_defaults", 1024, 768, {}},
    {"1920x1080_1x", 1920, 1080, {44, 53}},
    {"1920x1080_2x", 1920, 1080, {44, 53, 112}},
    {"1920x1080_4x", 1920, 1080, {44, 53, 113}},
    {"3840x2160_1x", 3840, 2160, {44, 53}},
    {"3840x2160_2x", 3840, 2160, {44, 53, 112}},
    {"3840x2160_4x", 3840, 2160, {44, 53, 113}},
};

std::string programPath, beforePath, simPath;
double seconds = 3;

struct Sample {
    unsigned long long frames = 0, micros = 0;
};

bool readLog(const std::string &path, Sample &s) {
    std::ifstream in(path);
    return static_cast<bool>(in >> s.frames >> s.micros);
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Frames per second of `program` at this setting; 0 with a message on failure.
double programRate(const std::string &program, const Setting &setting) {
    xtest::Server server;
    std::string error;
    if (!xtest::startServer(server, setting.screenWidth, setting.screenHeight, {}, 0x3A6EA5, error)) {
        std::fprintf(stderr, "program_bench: %s\n", error.c_str());
        return 0;
    }
    char logName[] = "/tmp/particles-frames-XXXXXX";
    const int fd = mkstemp(logName);
    if (fd >= 0) close(fd);
    xtest::Child child = xtest::spawn({program}, {"DISPLAY=" + server.name, std::string("PARTICLES_FRAME_LOG=") + logName});
    Display *d = server.display;
    double rate = 0;
    Sample first, last;
    const char *failure = nullptr;
    if (!xtest::waitFor([&] { return xtest::findWindowByName(d, "Virudarazed's Particles") != 0; }, 10000)) {
        failure = "the program shows no window";
    } else if (!setting.clicks.empty()) {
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
    if (!failure) {
        sleepSeconds(1.5);
        if (!readLog(logName, first)) failure = "no frames counted";
    }
    if (!failure) {
        sleepSeconds(seconds);
        if (!readLog(logName, last) || last.micros <= first.micros) failure = "no frames counted";
        else rate = double(last.frames - first.frames) * 1e6 / double(last.micros - first.micros);
    }
    if (failure) std::fprintf(stderr, "program_bench: %s: %s\n", setting.name, failure);
    xtest::stop(child);
    xtest::stopServer(server);
    unlink(logName);
    return rate;
}

// Microseconds per frame of the headless runner at this setting.
double simMicros(const Setting &setting, int frames) {
    std::string command = simPath + " --seed 5EED0004 --screen " + std::to_string(setting.screenWidth) + "x" +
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

double simRate(const Setting &setting) {
    const double probe = simMicros(setting, 100);
    if (probe <= 0) return 0;
    const int frames = static_cast<int>(std::min(50000.0, std::max(100.0, 2e6 / probe)));
    const double micros = simMicros(setting, frames);
    return micros > 0 ? 1e6 / micros : 0;
}

struct Row {
    std::string name;
    double sim = 0, before = 0, after = 0;
};
std::vector<Row> rows;

void measure(benchmark::State &state, const Setting *setting) {
    Row row{setting->name};
    for (auto _ : state) {
        if (!beforePath.empty()) row.before = programRate(beforePath, *setting);
        row.after = programRate(programPath, *setting);
        row.sim = simRate(*setting);
    }
    state.counters["fps"] = row.after;
    state.counters["sim_fps"] = row.sim;
    state.counters["ratio"] = row.sim > 0 ? row.after / row.sim : 0;
    if (!beforePath.empty()) {
        state.counters["before_fps"] = row.before;
        state.counters["before_ratio"] = row.sim > 0 ? row.before / row.sim : 0;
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
        else if (a == "--seconds" && hasValue) seconds = std::atof(argv[++i]);
        else if (a == "--only" && hasValue) only = argv[++i];
        else rest.push_back(argv[i]);
    }
    if (programPath.empty() || simPath.empty() || seconds <= 0) {
        std::fprintf(stderr, "usage: program_bench --program PATH --sim PATH [--before PATH] [--seconds S] "
                             "[--only NAME]\n");
        return 2;
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    for (const Setting &s : SETTINGS)
        if (only.empty() || only == s.name)
            benchmark::RegisterBenchmark(s.name, measure, &s)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();

    // The table for the README.
    std::printf("\n| setting | computeFrame alone (frames/s) |%s program (frames/s) | program / computeFrame |%s\n",
                beforePath.empty() ? "" : " before: program (frames/s) | before: ratio |",
                beforePath.empty() ? "" : " after / before |");
    std::printf("|---|---|%s---|---|%s\n", beforePath.empty() ? "" : "---|---|", beforePath.empty() ? "" : "---|");
    for (const Row &r : rows) {
        std::printf("| %s | %.0f |", r.name.c_str(), r.sim);
        if (!beforePath.empty()) std::printf(" %.0f | %.2f |", r.before, r.sim > 0 ? r.before / r.sim : 0);
        std::printf(" %.0f | %.2f |", r.after, r.sim > 0 ? r.after / r.sim : 0);
        if (!beforePath.empty()) std::printf(" %.2f |", r.before > 0 ? r.after / r.before : 0);
        std::printf("\n");
    }
    return 0;
}
