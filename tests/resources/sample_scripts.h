// A script that uses every form the reader understands and windres accepts:
// compiled by both, the two must agree on every field.
#pragma once

inline constexpr const char *GRAMMAR_SAMPLE = R"rc(#include <windows.h>
#define UNUSED_NAME 1 \
    2
/* A block comment
   over two lines */
"Quoted Name" DIALOG DISCARDABLE 1, 2, 3, 4 // a trailing comment
CAPTION "Caption first"
STYLE WS_POPUP | DS_MODALFRAME
FONT 9, "Face"
BEGIN
    CONTROL "a""b", 0x10, "Button", NOT WS_VISIBLE | BS_AUTOCHECKBOX, -1, -2, 30, 40, WS_EX_CLIENTEDGE
    CONTROL "x\\y\tz", 10L, "Static", NOT WS_CHILD | SS_RIGHT, 0, 0, 1, 1
    CONTROL "", 65535, "Button", 0, 0, 0, 0, 0
    CONTROL "#not a directive", 7, "Edit", WS_BORDER|WS_TABSTOP, 32767, -32768, 0x7FFF, 0
END

Defaults DIALOG 5, 6, 7, 8
{
    CONTROL "braces", 010, "Button", 0X4, 1, 1, 1, 1
}

NoStyle DIALOG PRELOAD 0, 0, 10, 10
STYLE NOT WS_POPUP
BEGIN
END

small ICON "caticon.ico"
)rc";
