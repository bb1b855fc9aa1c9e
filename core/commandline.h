// The start of a run on the command line: a value for any group of the
// Options dialog, by the group's option and the button's word in the option
// table (--zoom 4, --colours ice-blue), and the random source's start
// (--seed HEX). The program and the headless runner read them here, so the
// two take the same options.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "settings.h"

// The fastest pace a run keeps, frames a second: the program's --fps, its
// screensaver's setting and the web page's fps= go up to it.
inline constexpr uint32_t MAX_FRAMES_PER_SECOND = 1000;

struct StartChoices {
    std::optional<uint32_t> seed;
    int32_t chosen[OPTION_GROUP_COUNT] = {}; // per group of the option table, a button ID or 0
};

// The radio button of this group whose command-line word this is, or 0.
int32_t buttonByWord(const OptionGroup &group, const char *word);

// Clicks the chosen buttons in the table's order (the window size before the
// zoom, as the dialog lists them), each rebuild on the screen of the last
// layout; after startRun.
void applyStartChoices(const StartChoices &choices);

// One line per option for a usage text: "  --tails short|medium|long", and
// one for each other name of an option.
std::string startOptionsUsage();

// A whole decimal number in [0, max], or false.
bool parseDecimal(const char *text, uint32_t max, uint32_t &out);
// One to eight hex digits, with or without 0x, or false.
bool parseHex(const char *text, uint32_t &out);

// One pass over a command line, argv[1] on, for the program and the runner
// alike: each start option goes into `start`; any other argument goes to
// `other` with `i` at it, which reads it (moving `i` past a value it takes)
// and returns "", or returns why it is refused. Returns the first refusal,
// which ends the pass, or "".
std::string readArguments(int argc, char *const *argv, StartChoices &start,
                          const std::function<std::string(int &i)> &other);

// The refusals every option shares: "FLAG given twice", and "FLAG takes
// WHAT, not 'VALUE'" (without the value when there is none).
std::string givenTwice(const std::string &flag);
std::string takes(const std::string &flag, const std::string &what, const char *value);
