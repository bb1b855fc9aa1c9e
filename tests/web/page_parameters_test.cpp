// The page's address: the command line's start options by their names, the
// page's own parameters, and a refusal as one line that leaves the default.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "page_parameters.h"
#include "settings.h"

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

// Feeds the pairs in query order into one PageParameters, so a repeated name meets what the
// earlier pair left there. A test can therefore check both the value kept and the refusals
// gathered along the way.
PageParameters read(const Query &query) {
    PageParameters p;
    for (const auto &[name, value] : query) readPageParameter(p, name, value);
    return p;
}

// Looks a group up by the Settings member it sets, so the tests don't depend on the order of
// OPTION_GROUPS. A result of 0 means the group exists but nothing was chosen for it; -1 means no
// group sets that member, which matches neither 0 nor a button ID and so fails the comparison.
int32_t chosen(const PageParameters &p, int32_t Settings::*choice) {
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g)
        if (OPTION_GROUPS[g].choice == choice) return p.start.chosen[g];
    return -1;
}

TEST(PageParameters, TakeTheCommandLinesNamesAndValues) {
    const PageParameters p = read({{"colours", "ice-blue"}, {"zoom", "2"}, {"count", "600"}, {"seed", "1a2b"},
                                   {"fps", "30"}, {"window", "desktop"}, {"frames", "300"}, {"panel", "off"},
                                   {"repulsion-limit", "none"}});
    EXPECT_TRUE(p.refusals.empty());
    // Choices are held as the dialog's button IDs, not as the numbers in the address: "2" for zoom
    // becomes ID_ZOOM_2X.
    EXPECT_EQ(chosen(p, &Settings::colourChoice), ID_COLOUR_ICE_BLUE);
    EXPECT_EQ(chosen(p, &Settings::zoomChoice), ID_ZOOM_2X);
    EXPECT_EQ(chosen(p, &Settings::countChoice), ID_COUNT_600);
    EXPECT_EQ(chosen(p, &Settings::windowChoice), ID_WINDOW_DESKTOP);
    EXPECT_EQ(chosen(p, &Settings::limitChoice), ID_LIMIT_NONE);
    // The seed is read as hex without a prefix, so "1a2b" is 0x1a2b, while fps and frames are read
    // as decimal.
    EXPECT_EQ(p.start.seed, 0x1a2bu);
    EXPECT_EQ(p.fps, 30u);
    EXPECT_EQ(p.frames, 300u);
    EXPECT_FALSE(p.panel);
    // The other name of the colours, as on the command line.
    EXPECT_EQ(chosen(read({{"colors", "lime-green"}}), &Settings::colourChoice), ID_COLOUR_LIME_GREEN);
}

TEST(PageParameters, NothingGivenIsTheProgramRunWithoutArguments) {
    const PageParameters p = read({});
    EXPECT_FALSE(p.start.seed);
    for (int32_t id : p.start.chosen) EXPECT_EQ(id, 0);
    // Since 0 is also a value fps accepts, an fps of 0 given in the address looks the same here as
    // none given.
    EXPECT_EQ(p.fps, 0u);
    EXPECT_FALSE(p.frames);
    EXPECT_TRUE(p.panel);
}

TEST(PageParameters, ARefusalIsOneLineAndLeavesTheDefault) {
    // A query that must cause exactly one refusal, and the full text of that refusal.
    struct Case {
        Query query;
        std::string line;
    };
    const Case cases[] = {
        {{{"colours", "pink"}},
         "colours takes old-movie, gas-fire, ice-blue, lime-green, cherry-red or orange-fire, not 'pink': the default is "
         "used."},
        {{{"zoom", "3"}}, "zoom takes 1, 2 or 4, not '3': the default is used."},
        {{{"zoom", ""}}, "zoom takes 1, 2 or 4, not '': the default is used."},
        {{{"seed", "xyz"}}, "seed takes 1 to 8 hex digits, not 'xyz': the default is used."},
        {{{"seed", "123456789"}}, "seed takes 1 to 8 hex digits, not '123456789': the default is used."},
        {{{"fps", "1001"}}, "fps takes a whole number from 0 to 1000, not '1001': the default is used."},
        {{{"fps", "-1"}}, "fps takes a whole number from 0 to 1000, not '-1': the default is used."},
        {{{"frames", "many"}}, "frames takes a whole number up to 1000000000, not 'many': the default is used."},
        {{{"panel", ""}}, "panel takes on or off, not '': the default is used."},
        {{{"speed", "2"}}, "unknown parameter 'speed': the default is used."},
        {{{"--zoom", "2"}}, "unknown parameter '--zoom': the default is used."},
        {{{"", "2"}}, "unknown parameter '': the default is used."},
        {{{"zoom", "2"}, {"zoom", "4"}}, "zoom given twice: the first value is used."},
        {{{"fps", "20"}, {"fps", "30"}}, "fps given twice: the first value is used."},
        {{{"colours", "gas-fire"}, {"colors", "ice-blue"}}, "colors given twice: the first value is used."},
    };
    for (const Case &c : cases) {
        const PageParameters p = read(c.query);
        // This must stop the test on failure, because the next line indexes the first refusal; the
        // expected line is printed to tell which case it was.
        ASSERT_EQ(p.refusals.size(), 1u) << c.line;
        EXPECT_EQ(p.refusals[0], c.line);
    }
    // What was refused changed nothing; what came first stays.
    EXPECT_EQ(chosen(read({{"zoom", "3"}}), &Settings::zoomChoice), 0);
    EXPECT_EQ(chosen(read({{"zoom", "2"}, {"zoom", "4"}}), &Settings::zoomChoice), ID_ZOOM_2X);
    // The second fps is refused whether or not it could be read, and the 20 already taken stays.
    EXPECT_EQ(read({{"fps", "20"}, {"fps", "x"}}).fps, 20u);
    EXPECT_FALSE(read({{"seed", "xyz"}}).start.seed);
    // "of" is only the start of "off" and is not accepted for it, so the panel stays on.
    EXPECT_TRUE(read({{"panel", "of"}}).panel);
}

TEST(PageParameters, EachBadParameterHasItsLineAndTheGoodOnesStillCount) {
    // Good and bad parameters alternate, so a reader that stopped at the first refusal would lose
    // the colours and the count. The refusals are expected in query order: zoom, then wobble.
    const PageParameters p = read({{"zoom", "5"}, {"colours", "ice-blue"}, {"wobble", "1"}, {"count", "100"}});
    ASSERT_EQ(p.refusals.size(), 2u);
    EXPECT_EQ(p.refusals[0], "zoom takes 1, 2 or 4, not '5': the default is used.");
    EXPECT_EQ(p.refusals[1], "unknown parameter 'wobble': the default is used.");
    EXPECT_EQ(chosen(p, &Settings::colourChoice), ID_COLOUR_ICE_BLUE);
    EXPECT_EQ(chosen(p, &Settings::countChoice), ID_COUNT_100);
}

} // namespace
