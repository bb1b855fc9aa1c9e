#include "page_parameters.h"

namespace {

// The command line's refusals name the option ("--zoom takes 1, 2 or 4,
// not '3'"); the page names the parameter.
std::string asParameter(std::string refusal) {
    if (refusal.rfind("--", 0) == 0) refusal.erase(0, 2);
    return refusal;
}

std::string pageOwn(PageParameters &p, const std::string &name, const std::string &value) {
    uint32_t number = 0;
    if (name == "fps") {
        if (p.fpsGiven) return givenTwice(name);
        if (!parseDecimal(value.c_str(), MAX_FRAMES_PER_SECOND, number)) return takes(name, "a whole number from 0 to 1000", value.c_str());
        p.fps = number;
        p.fpsGiven = true;
        return {};
    }
    if (name == "frames") {
        if (p.frames) return givenTwice(name);
        if (!parseDecimal(value.c_str(), PAGE_MAX_FRAMES, number))
            return takes(name, "a whole number up to 1000000000", value.c_str());
        p.frames = number;
        return {};
    }
    if (name == "panel") {
        if (p.panelGiven) return givenTwice(name);
        if (value != "on" && value != "off") return takes(name, "on or off", value.c_str());
        p.panel = value == "on";
        p.panelGiven = true;
        return {};
    }
    return "unknown parameter '" + name + "'";
}

} // namespace

void readPageParameter(PageParameters &p, const std::string &name, const std::string &value) {
    std::string refusal;
    // Only names of the command line's kind go to its reader: a name that
    // already starts with dashes, or is empty, is no option of the page.
    if (name.empty() || name[0] == '-') refusal = "unknown parameter '" + name + "'";
    else {
        const std::string flag = "--" + name;
        char *argv[] = {const_cast<char *>("page"), const_cast<char *>(flag.c_str()), const_cast<char *>(value.c_str()),
                        nullptr};
        // The value always follows as its own word: the page's own
        // parameters take it here.
        refusal = asParameter(readArguments(3, argv, p.start, [&](int &i) -> std::string {
            i = 2;
            return pageOwn(p, name, value);
        }));
    }
    if (refusal.empty()) return;
    const bool twice = refusal.size() > 12 && refusal.compare(refusal.size() - 12, 12, " given twice") == 0;
    p.refusals.push_back(refusal + (twice ? ": the first value is used." : ": the default is used."));
}
