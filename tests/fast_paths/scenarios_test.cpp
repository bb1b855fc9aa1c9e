// The shared scenario table as the headless runner uses it: each scene's
// runner arguments rebuild the state the tests and benchmarks start from.
#include <cstdio>
#include <string>

#include "digest.h"
#include "fast_fixture.h"
#include "frame.h"
#include "scenarios.h"

namespace {

std::string runnerSummary(const std::string &arguments) {
    std::string out;
    FILE *pipe = popen((std::string(PARTICLES_SIM) + " " + arguments).c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

TEST_F(FastTest, TheRunnerReproducesEveryScene) {
    for (const Scenario &s : SCENARIOS) {
        if (SANITIZED && s.screenWidth > 1024) continue;
        playScenario(s);
        const Settings &set = appState.settings;
        const uint64_t digest = digestState();
        char hash[32];
        std::snprintf(hash, sizeof hash, "hash %016llx\n", static_cast<unsigned long long>(digest));
        const std::string summary = runnerSummary(scenarioRunnerArguments(s));
        EXPECT_NE(summary.find(hash), std::string::npos) << s.name << ": " << summary << " want " << hash;
        EXPECT_NE(summary.find("image " + std::to_string(set.imageWidth) + "x" + std::to_string(set.imageHeight) +
                               " particles " + std::to_string(set.particleCount)),
                  std::string::npos)
            << s.name << ": " << summary;
    }
}

} // namespace
