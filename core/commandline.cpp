/*
 * Turns the command line into a StartChoices record and later replays that record as button
 * clicks. readArguments makes the one pass: it tries each argument against the seed and the option
 * table, and hands what matches neither to the caller's function. An empty string means accepted,
 * and the first non-empty one ends the pass, with the choices read before it still in the record.
 * The settings are touched only when applyStartChoices clicks the buttons.
 */
#include "commandline.h"

#include <cstring>

#include "options.h"

namespace {

// The group's words: "short, medium or long" (", " and " or "), or
// "short|medium|long" ("|" both).
std::string wordsOf(const OptionGroup &g, const char *between, const char *beforeLast) {
    std::string list;
    for (int b = 0; b < g.buttonCount; ++b) {
        // With two words only beforeLast is used; with one, no separator at all.
        if (b > 0) list += b + 1 == g.buttonCount ? beforeLast : between;
        list += g.buttons[b].word;
    }
    return list;
}

enum class Taken : uint8_t {
    no,      // not one of these options
    yes,     // read, with its value; the index moved to the value
    refused, // a missing value, one not in the list, or the option given before: `error` says which
};

// Reads argv[i] when it is one of the start options, its value from
// argv[i + 1].
Taken takeStartOption(int argc, char *const *argv, int &i, StartChoices &choices, std::string &error) {
    const char *flag = argv[i];
    const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(flag, "--seed") == 0) {
        uint32_t seed = 0;
        // Asks whether a seed is held, not what it is, so a first seed of 0 still makes a second
        // one a repeat.
        if (choices.seed) error = givenTwice(flag);
        else if (!value || !parseHex(value, seed)) error = takes(flag, "1 to 8 hex digits", value);
        if (!error.empty()) return Taken::refused;
        choices.seed = seed;
        ++i;
        return Taken::yes;
    }
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g) {
        const OptionGroup &group = OPTION_GROUPS[g];
        if (std::strcmp(flag, group.option) != 0 && !(group.alias && std::strcmp(flag, group.alias) == 0)) continue;
        if (choices.chosen[g]) {
            error = givenTwice(flag);
            return Taken::refused;
        }
        // The ID 0 stands both for a missing value and for an unknown word, so no button in the
        // table may have it.
        if (const int32_t id = value ? buttonByWord(group, value) : 0) {
            choices.chosen[g] = id;
            ++i;
            return Taken::yes;
        }
        error = takes(flag, wordsOf(group, ", ", " or "), value);
        return Taken::refused;
    }
    return Taken::no;
}

} // namespace

bool parseDecimal(const char *text, uint32_t max, uint32_t &out) {
    if (!*text) return false;
    uint64_t v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Checked after every digit: v is at most max before the next step, so v * 10 + 9 cannot
        // overflow 64 bits, however long the text.
        if (v > max) return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

bool parseHex(const char *text, uint32_t &out) {
    // A bare "0x" leaves no digits and is refused by the length test below.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    const size_t n = std::strlen(text);
    if (n == 0 || n > 8) return false;
    uint32_t v = 0;
    for (const char *p = text; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else return false;
        // Each digit fills four bits, so eight fill the word exactly: "1f" gives 1, then 16 + 15 =
        // 31.
        v = v << 4 | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

int32_t buttonByWord(const OptionGroup &group, const char *word) {
    for (int b = 0; b < group.buttonCount; ++b)
        if (std::strcmp(word, group.buttons[b].word) == 0) return group.buttons[b].id;
    return 0;
}


std::string readArguments(int argc, char *const *argv, StartChoices &start,
                          const std::function<std::string(int &i)> &other) {
    for (int i = 1; i < argc; ++i) {
        std::string refusal;
        const Taken taken = takeStartOption(argc, argv, i, start, refusal);
        if (taken == Taken::no) refusal = other(i);
        if (!refusal.empty()) return refusal;
    }
    return {};
}

std::string givenTwice(const std::string &flag) { return flag + " given twice"; }

std::string takes(const std::string &flag, const std::string &what, const char *value) {
    return flag + " takes " + what + (value ? ", not '" + std::string(value) + "'" : std::string());
}

void applyStartChoices(const StartChoices &choices) {
    // Runs by group and not by the order typed; a 0 leaves that group as it was.
    for (int32_t id : choices.chosen)
        if (id) clickOption(id);
}

std::string startOptionsUsage() {
    std::string usage;
    for (const OptionGroup &g : OPTION_GROUPS) {
        usage += "  " + std::string(g.option) + " " + wordsOf(g, "|", "|") + "\n";
        if (g.alias) usage += "  " + std::string(g.alias) + " the same as " + g.option + "\n";
    }
    return usage;
}
