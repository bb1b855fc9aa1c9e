// The dialog procedure's side of a command, without a server: it decodes
// WM_COMMAND (only BN_CLICKED, the whole wParam compared) and answers TRUE
// for "Reset to default" alone.
#include <gtest/gtest.h>

#include <cstring>

#include "appstate.h"
#include "options.h"
#include "random.h"
#include "run.h"
#include "shell/optionsdialog.h"

namespace {

class DialogCommand : public ::testing::Test {
protected:
    void SetUp() override { startRun(RANDOM_INITIAL_STATE, 1024, 768); }
    void TearDown() override { resetAppState(); }

    static INT_PTR command(WPARAM wParam) { return OptionsDialogProc(nullptr, WM_COMMAND, wParam, 0); }
};

TEST_F(DialogCommand, OtherNotificationsThanAClickDoNothing) {
    const Settings before = appState.settings;
    for (WPARAM wParam : {WPARAM{MAKEWPARAM(ID_COUNT_600, 1)}, WPARAM{MAKEWPARAM(ID_TAILS_SHORT, 5)},
                          WPARAM{MAKEWPARAM(ID_RESET, 1)}, WPARAM{0xFFFFFFFFu}}) {
        EXPECT_EQ(command(wParam), FALSE) << wParam;
        EXPECT_EQ(std::memcmp(&before, &appState.settings, sizeof before), 0) << wParam;
    }
}

TEST_F(DialogCommand, AClickActsAndOnlyResetAnswersTrue) {
    EXPECT_EQ(command(MAKEWPARAM(ID_COUNT_600, BN_CLICKED)), FALSE);
    EXPECT_EQ(appState.settings.particleCount, 600u);
    EXPECT_EQ(command(MAKEWPARAM(ID_REPULSION_NOW, BN_CLICKED)), FALSE);
    EXPECT_EQ(command(MAKEWPARAM(ID_RESET, BN_CLICKED)), TRUE);
    EXPECT_EQ(appState.settings.particleCount, DEFAULT_SETTINGS.particleCount);
}

} // namespace
