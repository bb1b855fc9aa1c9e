// Seeded runs hashed at the end: any change to what a frame computes shows
// here. Every scene of the shared table after its warm-up, and the scripted
// runs that also click while they run. The actual digests are printed first.
#include <cstdio>
#include <cstring>

#include "core_fixture.h"
#include "digest.h"
#include "scenarios.h"

namespace {

struct Golden {
    const char *name; // of a scene in SCENARIOS or SCRIPTED_RUNS
    uint64_t imageDigest, particleDigest, paletteDigest;
};

constexpr Golden GOLDENS[] = {
    {"defaults", 0xf6606ea10ffc1c98ull, 0x9c96c3b213ffdc25ull, 0x24223dea7be4e325ull},
    {"800x600_600_64px_nolimit_big", 0x0f2d202456177dd4ull, 0xce5a8a9d9f76e17full, 0x24223dea7be4e325ull},
    {"desktop_1920x1080_600", 0xf3823d46cc3452ddull, 0x21398e02910b29a0ull, 0x24223dea7be4e325ull},
    {"desktop_3840x2160_600", 0xca06324607a7f55dull, 0x90d0dd7cbad387f1ull, 0x24223dea7be4e325ull},
    {"defaults_2100", 0xc95067075017bc6eull, 0x79133b51ea34ebd9ull, 0x24223dea7be4e325ull},
    {"big_600_gas_random", 0xfa886c868ba24fb0ull, 0x85f28c773cb50495ull, 0x7c68809f40fd693full},
    {"zoom4_640_strong_nolimit", 0x5597f076506bd0e3ull, 0x1afb2d5555309212ull, 0x24223dea7be4e325ull},
    {"small_horizontal_ice_long", 0x7ee7589e3ed9bd7bull, 0xeabc2e4ddcac6a04ull, 0x145c23e89f8d9309ull},
};

void PrintTo(const Golden &g, std::ostream *os) { *os << g.name; }

class GoldenTest : public CoreTest, public ::testing::WithParamInterface<Golden> {
protected:
    // Plays the scene of this name; false when there is none.
    static bool play(const char *name) {
        for (const Scenario &s : SCENARIOS) {
            if (std::strcmp(s.name, name) != 0) continue;
            playScenario(s);
            return true;
        }
        for (const ScriptedRun &run : SCRIPTED_RUNS) {
            if (std::strcmp(run.scene.name, name) != 0) continue;
            playScriptedRun(run);
            return true;
        }
        return false;
    }
};

TEST_P(GoldenTest, MatchesItsDigests) {
    const Golden &g = GetParam();
    ASSERT_TRUE(play(g.name)) << "no scene named " << g.name;
    const uint64_t image = digestImage(), particles = digestParticles(), palette = digestPalette();
    std::printf("%s: 0x%016llxull, 0x%016llxull, 0x%016llxull\n", g.name, static_cast<unsigned long long>(image),
                static_cast<unsigned long long>(particles), static_cast<unsigned long long>(palette));
    EXPECT_EQ(image, g.imageDigest);
    EXPECT_EQ(particles, g.particleDigest);
    EXPECT_EQ(palette, g.paletteDigest);
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenTest, ::testing::ValuesIn(GOLDENS),
                         [](const ::testing::TestParamInfo<Golden> &info) { return std::string(info.param.name); });

// Every scene has its digests here.
TEST(GoldenTable, CoversEveryScene) {
    const auto listed = [](const char *name) {
        for (const Golden &g : GOLDENS)
            if (std::strcmp(g.name, name) == 0) return true;
        return false;
    };
    for (const Scenario &s : SCENARIOS) EXPECT_TRUE(listed(s.name)) << s.name;
    for (const ScriptedRun &run : SCRIPTED_RUNS) EXPECT_TRUE(listed(run.scene.name)) << run.scene.name;
}

} // namespace
