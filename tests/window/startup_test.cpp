// The program's start-up failures, without a server: each says which in one
// line on standard error and ends with the program's exit code, 0xFFFFFFFF
// (status 255).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "appstate.h"
#include "shell/mainwindow.h"
#include "shell/picture.h"
#include "shell/program.h"

namespace {

// The program's start past its command line, with no display: the layer
// cannot create a window.
TEST(StartupFailure, AMainWindowThatCannotBeCreated) {
    EXPECT_EXIT(runProgram(StartChoices{}, 0), ::testing::ExitedWithCode(255),
                "^particles: cannot create the main window\n$");
}

TEST(StartupFailure, AClassThatCannotBeRegistered) {
    EXPECT_EXIT(
        {
            shellState.moduleInstance = GetModuleHandleA(NULL);
            registerMainClass(); // the name is taken before the program asks for it
            runProgram(StartChoices{}, 0);
        },
        ::testing::ExitedWithCode(255), "^particles: cannot register the main window class\n$");
}

// The program built with a script that does not parse: it says so before it
// looks for a display.
TEST(StartupFailure, AResourceScriptThatDoesNotParse) {
    const std::string errors = ::testing::TempDir() + "broken_script_errors.txt";
    const int status = std::system((std::string(PARTICLES_BROKEN_SCRIPT) + " 2>" + errors).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    EXPECT_EQ(text.str(), "particles: the embedded resource script: particles.rc, line 3: unsupported "
                          "control statement 'RADIOBUTTON' (only CONTROL is understood)\n");
    std::remove(errors.c_str());
}

} // namespace
