// What the tests of the real program share (the storms, the hostile
// screens, the roles): the real program (its probe build) on a private
// server, its Options dialog found and clicked by control ID, and the
// checks that it still runs and still ends with 255, every work block
// released.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "xtest_support.h"

namespace programs {

inline constexpr uint32_t DESKTOP = 0x3A6EA5; // never a colour of the program's palettes
inline constexpr char TITLE[] = "Virudarazed's Particles";
inline constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;

// A seeded source of choices for the storms, apart from the program's own.
struct Dice {
    uint64_t state;
    uint32_t below(uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % n;
    }
};

class ProgramTest : public ::testing::Test {
protected:
    xtest::Server server;
    xtest::Child program;
    xtest::Child wm;
    ::Window dialog = 0;
    std::vector<dialogtest::ScreenControl> controls;
    long eventsSent = 0; // pointer and key events through XTEST, and synthetic clicks

    void TearDown() override;

    ::testing::AssertionResult startServer(int width, int height, const std::vector<std::string> &extra = {});
    ::testing::AssertionResult startOpenbox();
    // Starts the probe program with these arguments and changes to its
    // environment, and does not wait.
    void spawnProgram(const std::vector<std::string> &args = {}, const std::vector<std::string> &env = {});
    // The same, and waits for its window to show.
    ::testing::AssertionResult startProgram(const std::vector<std::string> &args = {},
                                            const std::vector<std::string> &env = {});
    Display *d() { return server.display; }

    bool running();
    ::Window mainWindow() { return xtest::findWindowByName(d(), TITLE); }
    std::vector<::Window> dialogsShown();

    // Right-clicks at (x, y) (kept on the screen) until the dialog shows,
    // then pairs its controls with the template's.
    ::testing::AssertionResult openDialog(int x, int y);
    // A click on the control: through XTEST where its middle is on the
    // screen, otherwise as a press and release sent to its window, the only
    // way to reach a dialog that hangs off a tiny screen.
    ::testing::AssertionResult clickControl(int id);
    // Closes every shown dialog with the window manager's close message.
    ::testing::AssertionResult closeDialogs();
    // Waits until the main window's picture covers `expected` (clipped to
    // the screen) and nothing else differs from the desktop.
    ::testing::AssertionResult pictureAt(const xtest::Box &expected);
    // Closes the main window and checks the ending: status 255, as many
    // work blocks released as allocated.
    ::testing::AssertionResult closesWith255();
    // Waits for the program's end and checks it as closesWith255 does.
    ::testing::AssertionResult endsWith255();

    // Input through XTEST, counted.
    void click(int x, int y, unsigned which = 1);
    void drag(int x, int y, int dx, int dy);
    void key(const char *name);
    void move(int x, int y);
};

} // namespace programs
