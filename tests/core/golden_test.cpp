// Seeded runs hashed at the end: any change to what a frame computes shows
// here. The actual digests are printed on failure.
#include <cstdio>

#include "core_fixture.h"
#include "digest.h"
#include "frame.h"
#include "options.h"
#include "scenarios.h"

namespace {

struct Golden {
    const char *name;
    uint32_t seed;
    uint32_t frames;
    std::vector<std::pair<uint32_t, int32_t>> commands; // before frame F, click ID
    uint64_t imageDigest, particleDigest, paletteDigest;
};

void PrintTo(const Golden &g, std::ostream *os) { *os << g.name; }

class GoldenTest : public CoreTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(GoldenTest, MatchesItsDigests) {
    const Golden &g = GetParam();
    appState.randomState = g.seed;
    rebuildWorkBlock();
    size_t next = 0;
    for (uint32_t f = 0; f < g.frames; ++f) {
        while (next < g.commands.size() && g.commands[next].first == f) clickOption(g.commands[next++].second);
        computeFrame();
    }
    const uint64_t image = digestImage(), particles = digestParticles(), palette = digestPalette();
    std::printf("%s: 0x%016llxull, 0x%016llxull, 0x%016llxull\n", g.name, static_cast<unsigned long long>(image),
                static_cast<unsigned long long>(particles), static_cast<unsigned long long>(palette));
    EXPECT_EQ(image, g.imageDigest);
    EXPECT_EQ(particles, g.particleDigest);
    EXPECT_EQ(palette, g.paletteDigest);
}

// "defaults" crosses the first burst (frames 2000 to 2049) and ends after it.
INSTANTIATE_TEST_SUITE_P(
    Runs, GoldenTest,
    ::testing::Values(
        Golden{"defaults", 0xF00DF00Du, 2100, {}, 0xc95067075017bc6eull, 0x79133b51ea34ebd9ull, 0x24223dea7be4e325ull},
        Golden{"big_600_gas_random", 0x12345678u, 700, {{0, 53}, {0, 23}, {0, 102}, {0, 31}, {300, 84}},
               0xfa886c868ba24fb0ull, 0x85f28c773cb50495ull, 0x7c68809f40fd693full},
        Golden{"zoom4_640_strong_nolimit", 0xCAFEu, 600, {{0, 113}, {0, 42}, {0, 72}, {0, 94}, {0, 63}, {0, 11}},
               0x5597f076506bd0e3ull, 0x1afb2d5555309212ull, 0x24223dea7be4e325ull},
        Golden{"small_horizontal_ice_long", 7u, 500, {{0, 21}, {0, 32}, {0, 103}, {0, 13}, {0, 91}, {250, 33}},
               0x7ee7589e3ed9bd7bull, 0xeabc2e4ddcac6a04ull, 0x145c23e89f8d9309ull}),
    [](const ::testing::TestParamInfo<Golden> &info) { return std::string(info.param.name); });

} // namespace
