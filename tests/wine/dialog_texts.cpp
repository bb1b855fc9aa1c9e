// Prints, from outside, what the shown dialogs with a given title say: for
// each visible top-level window of the dialog class with that title, one
// line on standard error with the texts of its static controls, joined by
// " | " (a message box's text is its static control's), once the dialog
// has answered a message (so it is then idle in its message loop). Nothing
// is printed when there is none. Exit status 2 on a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

BOOL CALLBACK addStaticText(HWND child, LPARAM param) {
    char name[16] = {};
    GetClassNameA(child, name, sizeof name);
    if (_stricmp(name, "Static") != 0) return TRUE;
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    if (!*text) return TRUE;
    std::string &line = *reinterpret_cast<std::string *>(param);
    if (!line.empty()) line += " | ";
    // One line per dialog: a text's own line ends become spaces.
    for (const char *c = text; *c; ++c) line += (*c == '\r' || *c == '\n') ? ' ' : *c;
    return TRUE;
}

BOOL CALLBACK printDialog(HWND window, LPARAM param) {
    char name[16] = {}, title[256] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    if (std::strcmp(name, "#32770") != 0 || std::strcmp(title, reinterpret_cast<const char *>(param)) != 0 ||
        !IsWindowVisible(window))
        return TRUE;
    // Once the dialog's thread has answered a message, it waits in its
    // message loop: what it was busy with after showing itself is done.
    DWORD_PTR answer = 0;
    const bool answers = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer) != 0;
    std::string line = answers ? "" : "(does not answer) ";
    EnumChildWindows(window, addStaticText, reinterpret_cast<LPARAM>(&line));
    std::fprintf(stderr, "dialog: %s\n", line.c_str());
    return TRUE;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog-texts TITLE\n");
        return 2;
    }
    EnumWindows(printDialog, reinterpret_cast<LPARAM>(argv[1]));
    return 0;
}
