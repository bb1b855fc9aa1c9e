// The program's start-up failures, without a server: each says which in one
// line on standard error and ends with the program's exit code, 0xFFFFFFFF
// (status 255).
#include <gtest/gtest.h>

#include "appstate.h"
#include "shell/shell.h"

namespace {

// With no display the layer cannot create a window.
TEST(StartupFailure, AMainWindowThatCannotBeCreated) {
    EXPECT_EXIT(WinMain(GetModuleHandleA(NULL), NULL, NULL, SW_SHOWNORMAL), ::testing::ExitedWithCode(255),
                "^particles: cannot create the main window\n$");
}

TEST(StartupFailure, AClassThatCannotBeRegistered) {
    EXPECT_EXIT(
        {
            appState.moduleInstance = GetModuleHandleA(NULL);
            registerMainClass(); // the name is taken before the program asks for it
            WinMain(GetModuleHandleA(NULL), NULL, NULL, SW_SHOWNORMAL);
        },
        ::testing::ExitedWithCode(255), "^particles: cannot register the main window class\n$");
}

} // namespace
