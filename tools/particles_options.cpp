// particles-options: writes the program's option lists from the option table
// (core/settings.cpp), so the manual page, the screensaver's settings and the
// README name the same options with the same values.
//
//   particles-options man TEMPLATE OUTPUT      the manual page: TEMPLATE with
//                                              its marker line replaced by the list
//   particles-options xscreensaver FPS OUTPUT  the screensaver's settings, FPS
//                                              the frame rate its script starts at
//   particles-options markdown OUTPUT          the README's option list
//
// The settings come from the table; the program's other options, which no
// table holds, are listed here once (a package test holds the list to the
// program's --help), each with its description written in a small markup
// that every output renders: `code` and *argument*.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings.h"
#include "whole_file.h"

namespace {

// One entry of the lists: an option, what follows it, and its description,
// a sentence to a string; the README takes the first sentence alone.
struct Entry {
    std::string option;
    std::string argument; // "" for none; a group's values as they are typed, else a placeholder
    std::vector<std::string> sentences;
    // A group of the table: its other name or "", and its default's word.
    std::string alias = "", byDefault = "";

    bool isGroup() const { return !byDefault.empty(); }
};

// The program's options beyond the table, in the order its --help gives them.
const std::vector<Entry> &otherOptions() {
    static const std::vector<Entry> options = {
        {"--seed", "HEX",
         {"Start the random source here (1 to 8 hex digits), for a run that repeats."}},
        {"--fps", "N",
         {"At most *N* frames a second (0 to 1000), waiting for input between them.",
          "The swarm moves one step a frame, so *N* is also its speed.",
          "With 0, or without it in its own window, a frame is drawn whenever nothing else waits; without it in a "
          "lent window or on the desktop, at the refresh rate of the monitor that shows the picture (60 where it "
          "cannot be known)."}},
        {"--monitor", "N",
         {"The picture on monitor *N* (0 first, in the order of `xrandr --listmonitors`), and \"desktop\" its size, "
          "instead of the primary monitor.",
          "It does not go with `--root` or `--window-id`."}},
        {"--root", "",
         {"Draw on the desktop, into the virtual root that a desktop names with `__SWM_VROOT` or else into the "
          "root window."}},
        {"--window-id", "ID",
         {"Draw into the window with this ID (decimal or 0x hex), as into the one `XSCREENSAVER_WINDOW` names.",
          "It wins over `--root`, in any order, as the screensaver's preview adds it."}},
        {"--show-fps", "",
         {"Show the frames a second and the share of one core used over the last second at the picture's "
          "top-left corner."}},
        {"--help", "", {"Print a short usage text and exit."}},
        {"--version", "", {"Print the version and exit."}},
    };
    return options;
}

// The button a group starts with: the default settings' choice.
const OptionButton &defaultButton(const OptionGroup &g) {
    const OptionGroup *in = nullptr;
    const OptionButton *b = findOptionButton(DEFAULT_SETTINGS.*g.choice, &in);
    if (!b || in != &g) {
        std::fprintf(stderr, "particles-options: the group \"%s\" has no default button\n", g.caption);
        std::exit(1);
    }
    return *b;
}

std::string words(const OptionGroup &g, const char *between) {
    std::string list;
    for (int b = 0; b < g.buttonCount; ++b) list += (b ? between : "") + std::string(g.buttons[b].word);
    return list;
}

// Every option: the table's groups in the dialog's order, then the others.
std::vector<Entry> entries() {
    std::vector<Entry> list;
    for (const OptionGroup &g : OPTION_GROUPS)
        list.push_back({g.option, words(g, "|"), {"\"" + std::string(g.caption) + "\" in the Options dialog."},
                        g.alias ? g.alias : "", defaultButton(g).word});
    const std::vector<Entry> &others = otherOptions();
    list.insert(list.end(), others.begin(), others.end());
    return list;
}

// A sentence without its full stop.
std::string unstopped(const std::string &sentence) {
    return !sentence.empty() && sentence.back() == '.' ? sentence.substr(0, sentence.size() - 1) : sentence;
}

// --- The manual page ---

constexpr char MAN_MARKER[] = ".\\\" particles-options: the option list";

// Text as roff shows it literally: minus signs for hyphens (what is typed),
// \e for a backslash.
std::string roffLiteral(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '-') out += "\\-";
        else if (c == '\\') out += "\\e";
        else out += c;
    }
    return out;
}

// A line of markup as a roff text line: `code` bold and literal, *argument*
// italic; a line that would start with a control character is guarded.
std::string roffLine(const std::string &markup) {
    std::string out;
    bool code = false, argument = false;
    for (char c : markup) {
        if (c == '`' && !argument) {
            out += (code = !code) ? "\\fB" : "\\fR";
        } else if (c == '*' && !code) {
            out += (argument = !argument) ? "\\fI" : "\\fR";
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && code) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string manList() {
    std::string text;
    for (const Entry &e : entries()) {
        text += ".TP\n\\fB" + roffLiteral(e.option) + "\\fR";
        if (!e.argument.empty()) text += " " + (e.isGroup() ? roffLiteral(e.argument) : "\\fI" + e.argument + "\\fR");
        text += "\n";
        // A sentence a line, as roff wants them.
        for (size_t s = 0; s < e.sentences.size(); ++s) {
            std::string sentence = e.sentences[s];
            if (s == 0 && e.isGroup()) sentence = unstopped(sentence) + "; `" + e.byDefault + "` by default.";
            text += roffLine(sentence) + "\n";
        }
        if (!e.alias.empty())
            text += roffLine("Also spelt `" + e.alias + "`: one option by two names, so giving both is giving it " +
                             "twice.") + "\n";
    }
    return text;
}

// --- The screensaver's settings ---

std::string xmlEscaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// What the settings window shows for a button: the group's caption with the
// button's, as the Options dialog shows them ("Zoom level: 2x", "How many? 300").
std::string buttonLabel(const OptionGroup &g, const OptionButton &b) {
    const std::string caption = g.caption;
    return caption + (caption.back() == '?' ? " " : ": ") + b.caption;
}

// The screensaver lends the program its window, which the picture fills
// unless another size is chosen (the program's lent role): "desktop" is the
// window group's default there.
const OptionButton &saverDefault(const OptionGroup &g) {
    if (g.choice == &Settings::windowChoice) {
        if (const OptionButton *desktop = findOptionButton(ID_WINDOW_DESKTOP)) return *desktop;
    }
    return defaultButton(g);
}

std::string selectOf(const OptionGroup &g) {
    const std::string id = g.option + 2; // without the dashes
    std::string text = "    <select id=\"" + xmlEscaped(id) + "\">\n";
    const OptionButton &fallback = saverDefault(g);
    for (int b = 0; b < g.buttonCount; ++b) {
        const OptionButton &button = g.buttons[b];
        text += "      <option id=\"" + xmlEscaped(button.word) + "\" _label=\"" + xmlEscaped(buttonLabel(g, button)) +
                "\"";
        // The screensaver leaves out the option of a control that shows its default.
        if (button.id != fallback.id)
            text += " arg-set=\"" + xmlEscaped(std::string(g.option) + " " + button.word) + "\"";
        text += "/>\n";
    }
    return text + "    </select>\n";
}

// The frame rate's slider, frames a second.
constexpr unsigned long SLIDER_LOW = 1, SLIDER_HIGH = 120;

std::string xscreensaverSettings(uint32_t fps) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Written by particles-options from the option table: one control per\n"
        "     group of the Options dialog, the frame rate and the readout. The\n"
        "     screensaver leaves out an option whose control shows its default. -->\n"
        "<screensaver name=\"particles\" _label=\"Virudarazed's Particles\">\n"
        "\n"
        "  <command arg=\"--root\"/>\n"
        "\n"
        "  <number id=\"fps\" type=\"slider\" arg=\"--fps %\"\n"
        "          _label=\"Frames a second\" _low-label=\"" + std::to_string(SLIDER_LOW) + "\" _high-label=\"" +
        std::to_string(SLIDER_HIGH) + "\"\n"
        "          low=\"" + std::to_string(SLIDER_LOW) + "\" high=\"" + std::to_string(SLIDER_HIGH) + "\" default=\"" +
        std::to_string(fps) + "\"/>\n"
        "\n"
        "  <hgroup>\n"
        "   <vgroup>\n";
    // Two columns, the first the longer.
    const int half = (OPTION_GROUP_COUNT + 1) / 2;
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g) {
        if (g == half) text += "   </vgroup>\n   <vgroup>\n";
        text += (g % half ? "\n" : "") + selectOf(OPTION_GROUPS[g]);
    }
    text += "\n"
            "    <boolean id=\"show-fps\" _label=\"Show frame rate\" arg-set=\"--show-fps\"/>\n"
            "   </vgroup>\n"
            "  </hgroup>\n"
            "\n"
            "  <_description>\n"
            "A swarm of particles pulled towards the centre of their neighbours, pushed\n"
            "away when crowded and blown apart in periodic bursts, each leaving a glowing,\n"
            "sinking tail.\n"
            "  </_description>\n"
            "</screensaver>\n";
    return text;
}

// --- The README ---

// A line of markup as Markdown shows it: `code` as it is, *argument* plain.
std::string markdownText(const std::string &markup) {
    std::string out;
    bool code = false;
    for (char c : markup) {
        if (c == '`') code = !code;
        if (c != '*' || code) out += c;
    }
    return out;
}

// An item a line: "- `--zoom 1|2|4`: "Zoom level" in the Options dialog (1)",
// the default in brackets; an option beyond the table with the first
// sentence of its description.
std::string markdownList() {
    std::string text;
    for (const Entry &e : entries()) {
        text += "- `" + e.option + (e.argument.empty() ? "" : " " + e.argument) + "`";
        if (!e.alias.empty()) text += ", also spelt `" + e.alias + "`";
        std::string summary = markdownText(unstopped(e.sentences.front()));
        if (summary[0] >= 'A' && summary[0] <= 'Z') summary[0] = static_cast<char>(summary[0] - 'A' + 'a');
        text += ": " + summary + (e.isGroup() ? " (" + e.byDefault + ")" : "") + "\n";
    }
    return text;
}

// --- The command ---

[[noreturn]] void fail(const std::string &message, int status) {
    std::fprintf(stderr, "particles-options: %s\n", message.c_str());
    std::exit(status);
}

[[noreturn]] void usageError(const std::string &message) {
    fail(message + "\nusage: particles-options man TEMPLATE OUTPUT\n"
                   "       particles-options xscreensaver FPS OUTPUT\n"
                   "       particles-options markdown OUTPUT",
         2);
}

// The template with its one marker line replaced by the list.
std::string manPage(const char *templatePath) {
    std::ifstream in(templatePath, std::ios::binary);
    if (!in) fail("cannot read '" + std::string(templatePath) + "'", 1);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = std::string(MAN_MARKER) + "\n";
    size_t at = std::string::npos;
    for (size_t start = 0; start < page.size();) {
        const size_t end = page.find('\n', start);
        const size_t next = end == std::string::npos ? page.size() : end + 1;
        if (page.compare(start, next - start, marker) == 0) {
            if (at != std::string::npos) fail(std::string(templatePath) + ": the marker line comes twice", 1);
            at = start;
        }
        start = next;
    }
    if (at == std::string::npos) fail(std::string(templatePath) + ": no line '" + MAN_MARKER + "'", 1);
    return page.substr(0, at) + manList() + page.substr(at + marker.size());
}

void writeOut(const char *path, const std::string &text) {
    const WholeFile written = writeWholeFile(path, [&](std::FILE *file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
    if (written != WholeFile::written && written != WholeFile::writtenAlone)
        fail("cannot write '" + std::string(path) + "'", 1);
}

} // namespace

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "man" && argc == 4) {
        writeOut(argv[3], manPage(argv[2]));
    } else if (what == "xscreensaver" && argc == 4) {
        // Within the slider's ends.
        char *end = nullptr;
        const unsigned long fps = std::strtoul(argv[2], &end, 10);
        if (!std::isdigit(static_cast<unsigned char>(argv[2][0])) || *end || fps < SLIDER_LOW || fps > SLIDER_HIGH)
            usageError("FPS takes " + std::to_string(SLIDER_LOW) + " to " + std::to_string(SLIDER_HIGH) + ", not '" +
                       argv[2] + "'");
        writeOut(argv[3], xscreensaverSettings(static_cast<uint32_t>(fps)));
    } else if (what == "markdown" && argc == 3) {
        writeOut(argv[2], markdownList());
    } else {
        usageError(what.empty() ? "which list?" : "unknown or incomplete command '" + what + "'");
    }
    return 0;
}
