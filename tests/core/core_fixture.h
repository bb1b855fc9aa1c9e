// Puts the global record back to a fresh start around each test.
#pragma once

#include <gtest/gtest.h>

#include "appstate.h"
#include "options.h"
#include "fake_sys.h"
#include "random.h"
#include "run.h"

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { resetState(); }
    void TearDown() override { releaseWorkBlock(); }

    // A run started as the program starts one, on a 1024 x 768 screen.
    static void resetState() { startRun(RANDOM_INITIAL_STATE, 1024, 768); }

    // A fresh block for the current settings.
    static void rebuild() {
        if (appState.header) releaseWorkBlock();
        rebuildWorkBlock();
    }

    static Settings &settings() { return appState.settings; }
    static uint8_t &pixel(uint32_t row, uint32_t col) { return appState.image[row * settings().imageWidth + col]; }
};

inline constexpr uint32_t PX = 0x10000; // one pixel in Fixed16
