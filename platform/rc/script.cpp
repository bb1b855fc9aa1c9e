// Reader of the resource-script subset: DIALOG templates made of CONTROL
// statements, and ICON statements. Styles combine the Win32 names below with
// '|' and NOT, applied from the default the resource compiler starts from.
#include "win32rc.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace rc {
namespace {

// Reads a script in one pass with one current token: Reader::next skips blanks and comments and
// lexes a token, and the read methods consume what they need and leave the token after it current.
// They return false on failure, so a chain of calls stops at the first one, with the message and
// its line kept in the Reader. Dialogs and icons gather in a local result that replaces the
// caller's only once the whole script is accepted. The style table serves both the script's style
// names and the reader's own defaults.
struct StyleName {
    const char *name;
    uint32_t value;
};

// Documented Win32 values of the window, dialog, button and static styles.
constexpr StyleName STYLE_NAMES[] = {
    {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_TOPMOST", 0x00000008},
    {"WS_EX_TRANSPARENT", 0x00000020}, {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_WINDOWEDGE", 0x00000100}, {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_STATICEDGE", 0x00020000},
    {"DS_ABSALIGN", 0x0001}, {"DS_SYSMODAL", 0x0002}, {"DS_3DLOOK", 0x0004}, {"DS_FIXEDSYS", 0x0008},
    {"DS_NOFAILCREATE", 0x0010}, {"DS_LOCALEDIT", 0x0020}, {"DS_SETFONT", 0x0040},
    {"DS_MODALFRAME", 0x0080}, {"DS_NOIDLEMSG", 0x0100}, {"DS_SETFOREGROUND", 0x0200},
    {"DS_CONTROL", 0x0400}, {"DS_CENTER", 0x0800}, {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000},
    {"BS_PUSHBUTTON", 0x0000}, {"BS_DEFPUSHBUTTON", 0x0001}, {"BS_CHECKBOX", 0x0002},
    {"BS_AUTOCHECKBOX", 0x0003}, {"BS_RADIOBUTTON", 0x0004}, {"BS_3STATE", 0x0005},
    {"BS_AUTO3STATE", 0x0006}, {"BS_GROUPBOX", 0x0007}, {"BS_USERBUTTON", 0x0008},
    {"BS_AUTORADIOBUTTON", 0x0009}, {"BS_OWNERDRAW", 0x000B}, {"BS_LEFTTEXT", 0x0020},
    {"BS_TEXT", 0x0000}, {"BS_ICON", 0x0040}, {"BS_BITMAP", 0x0080}, {"BS_LEFT", 0x0100},
    {"BS_RIGHT", 0x0200}, {"BS_CENTER", 0x0300}, {"BS_TOP", 0x0400}, {"BS_BOTTOM", 0x0800},
    {"BS_VCENTER", 0x0C00}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    {"SS_LEFT", 0x0000}, {"SS_CENTER", 0x0001}, {"SS_RIGHT", 0x0002}, {"SS_ICON", 0x0003},
    {"SS_BLACKRECT", 0x0004}, {"SS_GRAYRECT", 0x0005}, {"SS_WHITERECT", 0x0006},
    {"SS_BLACKFRAME", 0x0007}, {"SS_GRAYFRAME", 0x0008}, {"SS_WHITEFRAME", 0x0009},
    {"SS_SIMPLE", 0x000B}, {"SS_LEFTNOWORDWRAP", 0x000C}, {"SS_NOPREFIX", 0x0080},
    {"SS_NOTIFY", 0x0100}, {"SS_CENTERIMAGE", 0x0200}, {"SS_SUNKEN", 0x1000},
};

// A style's value by its name in the table above, at compile time: a name
// not in it does not compile.
constexpr uint32_t styleValue(std::string_view name) {
    for (const StyleName &s : STYLE_NAMES)
        if (name == s.name) return s.value;
    // Reaching a throw while a constant is evaluated is a compile error; that holds because the
    // results below are constexpr.
    throw "not a style name";
}

constexpr uint32_t WS_POPUP = styleValue("WS_POPUP"), WS_CHILD = styleValue("WS_CHILD"),
                   WS_VISIBLE = styleValue("WS_VISIBLE"), WS_CAPTION = styleValue("WS_CAPTION"),
                   WS_BORDER = styleValue("WS_BORDER"), WS_SYSMENU = styleValue("WS_SYSMENU"),
                   DS_SETFONT = styleValue("DS_SETFONT");

// What a resource compiler assumes when a script says nothing.
constexpr uint32_t DEFAULT_DIALOG_STYLE = WS_POPUP | WS_BORDER | WS_SYSMENU;
// Controls start from 0x50000000, so one is visible unless its style says NOT WS_VISIBLE, which
// leaves 0x40000000.
constexpr uint32_t DEFAULT_CONTROL_STYLE = WS_CHILD | WS_VISIBLE;

// A word may be a name, a keyword or a number; the methods that want a number look at its first
// character. Once the end is reached, further calls of next give TOKEN_END again.
enum TokenKind { TOKEN_END, TOKEN_WORD, TOKEN_STRING, TOKEN_PUNCT };

// For a string, `text` is the content without its quotes and with escapes resolved. `line` is
// where the token starts, for error messages.
struct Token {
    TokenKind kind;
    std::string text;
    int line;
};

// Only the script's word is raised to capitals, so `keyword` must already be in capitals to match.
bool sameWord(std::string_view a, const char *keyword) {
    std::size_t n = std::strlen(keyword);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != keyword[i]) return false;
    }
    return true;
}

// `text` is a view, so the caller's characters must outlive the Reader. `token` means nothing
// until the first call of next, which readScript makes.
struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    int line = 1;
    bool lineStart = true;  // only blanks so far on this line
    Token token;            // the current token
    std::string error;

    // Keeps the first message if it is called again. It returns false so that callers can report
    // and leave in one statement.
    bool fail(int atLine, const std::string &message) {
        if (error.empty()) error = "line " + std::to_string(atLine) + ": " + message;
        return false;
    }

    // Gives 0 past the end, so callers can look ahead without testing bounds themselves.
    char peekChar(std::size_t ahead = 0) const {
        return pos + ahead < text.size() ? text[pos + ahead] : '\0';
    }

    // Stops on the newline, not after it, so that skipSpace still counts the line and sets
    // lineStart.
    void skipToLineEnd() {
        while (pos < text.size() && text[pos] != '\n') ++pos;
    }

    // Blanks, comments and preprocessor lines (with their continuations).
    bool skipSpace() {
        while (pos < text.size()) {
            char c = text[pos];
            if (c == '\n') {
                ++line;
                ++pos;
                lineStart = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
            } else if (c == '#' && lineStart) {
                // Preprocessor lines are skipped, not obeyed: a #define has no effect and both
                // branches of an #if are read. A '#' after a token on the same line becomes part
                // of a word instead.
                while (pos < text.size() && text[pos] != '\n') {
                    // A backslash before the line break, LF or CRLF, carries the directive on. The
                    // break is stepped over so that the loop does not stop there, but it still
                    // counts as a line.
                    if (text[pos] == '\\' && peekChar(1) == '\n') {
                        pos += 2;
                        ++line;
                    } else if (text[pos] == '\\' && peekChar(1) == '\r' && peekChar(2) == '\n') {
                        pos += 3;
                        ++line;
                    } else {
                        ++pos;
                    }
                }
            } else if (c == '/' && peekChar(1) == '/') {
                skipToLineEnd();
            } else if (c == '/' && peekChar(1) == '*') {
                // `line` moves on while the comment is searched, and an unclosed one should be
                // reported where it began.
                int startLine = line;
                pos += 2;
                while (pos < text.size() && !(text[pos] == '*' && peekChar(1) == '/')) {
                    if (text[pos] == '\n') ++line;
                    ++pos;
                }
                if (pos >= text.size()) return fail(startLine, "comment not closed");
                // lineStart stays as it was, so a '#' behind a comment that opens a line still
                // starts a preprocessor line.
                pos += 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // Expects pos on the opening quote and leaves it just past the closing one.
    bool lexString() {
        int startLine = line;
        std::string value;
        ++pos;
        for (;;) {
            if (pos >= text.size() || text[pos] == '\n') return fail(startLine, "string not closed on its line");
            char c = text[pos++];
            if (c == '"') {
                // A doubled quote stands for one quote character: "a""b" reads as a"b. A single
                // one ends the string.
                if (peekChar() != '"') break;
                value += '"';
                ++pos;
            } else if (c == '\\') {
                char e = peekChar();
                ++pos;
                switch (e) {
                case '\\': value += '\\'; break;
                case 'n': value += '\n'; break;
                case 't': value += '\t'; break;
                case 'r': value += '\r'; break;
                default:
                    // A backslash before a quote lands here too, since quotes are written doubled.
                    // At the end of the text `e` is 0, and the message leaves the character out.
                    return fail(startLine, std::string("unknown escape '\\") + (e ? std::string(1, e) : "") + "' in string");
                }
            } else {
                value += c;
            }
        }
        token = {TOKEN_STRING, value, startLine};
        return true;
    }

    // Moves to the next token; false (with `error` set) on bad input.
    bool next() {
        if (!skipSpace()) return false;
        // This has to follow skipSpace, which both reads and sets the flag: from the token on, a
        // '#' on this line is no directive.
        lineStart = false;
        if (pos >= text.size()) {
            token = {TOKEN_END, "", line};
            return true;
        }
        char c = text[pos];
        unsigned char u = static_cast<unsigned char>(c);
        // Refuses control characters that skipSpace does not count as blanks. It also keeps a 0
        // byte from the strchr below, which would find it as the end of its own list and make it
        // punctuation.
        if (u < 0x20 || u == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", u);
            return fail(line, std::string("unexpected character ") + code);
        }
        if (c == '"') return lexString();
        // The minus is a token of its own, so -5 arrives as two tokens and readInt joins them.
        if (std::strchr(",|(){}-", c)) {
            token = {TOKEN_PUNCT, std::string(1, c), line};
            ++pos;
            return true;
        }
        // Blanks, punctuation, quotes and comment openers were dealt with above, so a word gets at
        // least one character and next moves forward.
        std::size_t start = pos;
        while (pos < text.size()) {
            char d = text[pos];
            // A minus ends a word, so a file name such as my-icon.ico must be quoted. A 0 byte
            // ends it as well, as strchr matches it, and the following call of next refuses it.
            if (std::isspace(static_cast<unsigned char>(d)) || std::strchr(",|(){}-\"", d)) break;
            // A lone slash stays in the word, as in a path; only one that opens a comment ends it.
            if (d == '/' && (peekChar(1) == '/' || peekChar(1) == '*')) break;
            ++pos;
        }
        token = {TOKEN_WORD, std::string(text.substr(start, pos - start)), line};
        return true;
    }

    // Strings show in double quotes and other tokens in single ones, so a message tells the string
    // "BEGIN" from the keyword.
    std::string describe() const {
        switch (token.kind) {
        case TOKEN_END: return "end of input";
        case TOKEN_STRING: return "\"" + token.text + "\"";
        default: return "'" + token.text + "'";
        }
    }

    bool isPunct(char c) const { return token.kind == TOKEN_PUNCT && token.text[0] == c; }
    // A quoted string is not a keyword, even when its letters match one.
    bool isKeyword(const char *keyword) const { return token.kind == TOKEN_WORD && sameWord(token.text, keyword); }

    // `where` completes the message, as in "expected ',' after the class name, found 'x'".
    bool expectPunct(char c, const char *where) {
        if (!isPunct(c)) return fail(token.line, std::string("expected '") + c + "' " + where + ", found " + describe());
        return next();
    }

    bool readString(std::string &value, const char *what) {
        if (token.kind != TOKEN_STRING) return fail(token.line, std::string("expected a quoted ") + what + ", found " + describe());
        // The text is copied out before next overwrites the token.
        value = token.text;
        return next();
    }

    // A decimal, 0x hexadecimal or 0 octal literal, with an optional L
    // suffix, read as windres reads it.
    bool readUnsigned(uint32_t &value, const char *what) {
        // A minus is punctuation and fails this test, so negative numbers are read only through
        // readInt.
        if (token.kind != TOKEN_WORD || !std::isdigit(static_cast<unsigned char>(token.text[0])))
            return fail(token.line, std::string("expected ") + what + ", found " + describe());
        std::string_view digits = token.text;
        // The length test keeps a lone L from being stripped to nothing.
        if (digits.size() > 1 && (digits.back() == 'L' || digits.back() == 'l')) digits.remove_suffix(1);
        int base = 10;
        // 0x10 gives 16, 010 gives 8 and a lone 0 stays decimal. A bare 0x is too short for this
        // branch, goes to the octal one and is refused there at the x.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        } else if (digits.size() > 1 && digits[0] == '0') {
            base = 8;
        }
        uint64_t v = 0;
        for (char d : digits) {
            int digit;
            // The comparison with `base` refuses 8 and 9 in octal, so 08 is a bad number.
            if (d >= '0' && d <= '9' && d - '0' < base) digit = d - '0';
            else if (base == 16 && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
            else if (base == 16 && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
            else return fail(token.line, "bad number '" + token.text + "'");
            v = v * base + digit;
            // Tested after each digit: `v` is at most 0xFFFFFFFF before the next step, so the
            // 64-bit product and sum cannot overflow.
            if (v > 0xFFFFFFFFu) return fail(token.line, "number '" + token.text + "' does not fit in 32 bits");
        }
        value = static_cast<uint32_t>(v);
        return next();
    }

    // A number with an optional minus sign, within [low, high].
    bool readInt(int &value, const char *what, int low, int high) {
        // Kept because readUnsigned moves on to the next token, which may be on a later line,
        // before the range is tested.
        int atLine = token.line;
        bool negative = isPunct('-');
        if (negative && !next()) return false;
        uint32_t magnitude;
        if (!readUnsigned(magnitude, what)) return false;
        // 64 bits hold the negative of any 32-bit magnitude, so the range test sees the true
        // value: -4294967295 is refused rather than wrapping to 1.
        int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (v < low || v > high)
            return fail(atLine, std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(low) +
                                    " to " + std::to_string(high));
        value = static_cast<int>(v);
        return true;
    }

    // Style names and numbers joined by '|'; NOT clears bits. Applied in
    // order to `style`, which holds the default on entry.
    bool readStyle(uint32_t &style) {
        for (;;) {
            // NOT covers only the term right after it. From 0x50000000, NOT WS_VISIBLE |
            // WS_TABSTOP gives 0x40000000 and then 0x40010000.
            bool clear = false;
            if (isKeyword("NOT")) {
                clear = true;
                if (!next()) return false;
            }
            uint32_t v = 0;
            if (token.kind == TOKEN_WORD && std::isdigit(static_cast<unsigned char>(token.text[0]))) {
                if (!readUnsigned(v, "a style")) return false;
            } else if (token.kind == TOKEN_WORD) {
                bool known = false;
                for (const StyleName &s : STYLE_NAMES) {
                    // Style names must match in case, unlike the keywords.
                    if (token.text == s.name) {
                        v = s.value;
                        known = true;
                        break;
                    }
                }
                if (!known) return fail(token.line, "unknown style name '" + token.text + "'");
                if (!next()) return false;
            } else {
                return fail(token.line, "expected a style, found " + describe());
            }
            // A later term overrides an earlier one. Clearing a style of several bits clears them
            // all: NOT WS_CAPTION also removes WS_BORDER, which is one of its two bits.
            style = clear ? style & ~v : style | v;
            if (!isPunct('|')) return true;
            if (!next()) return false;
        }
    }

    // The && chain fixes the order x, y, cx, cy and stops at the first failure. Each value must
    // fit in a signed 16-bit number.
    bool readCoordinates(int &x, int &y, int &cx, int &cy, const char *where) {
        const char *what = "a position or size";
        return readInt(x, what, -32768, 32767) && expectPunct(',', where) && readInt(y, what, -32768, 32767) &&
               expectPunct(',', where) && readInt(cx, what, -32768, 32767) && expectPunct(',', where) &&
               readInt(cy, what, -32768, 32767);
    }

    bool readControl(DialogControl &control) {
        // Set before the statement is read, because readStyle changes the value it is given
        // instead of replacing it.
        control.style = DEFAULT_CONTROL_STYLE;
        control.exStyle = 0;
        // The ID range takes a 16-bit ID written either way, signed or unsigned; -1 is stored as
        // -1, not as 65535.
        if (!readString(control.text, "control text") || !expectPunct(',', "after the control text") ||
            !readInt(control.id, "a control ID", -32768, 65535) || !expectPunct(',', "after the control ID") ||
            !readString(control.className, "class name") || !expectPunct(',', "after the class name") ||
            !readStyle(control.style) || !expectPunct(',', "after the control style") ||
            !readCoordinates(control.x, control.y, control.cx, control.cy, "between the control's position and size"))
            return false;
        // The extended style is optional, and a comma after the height is the only sign of it. It
        // starts from 0, with no default bits.
        if (isPunct(',')) {
            uint32_t exStyle = 0;
            if (!next() || !readStyle(exStyle)) return false;
            control.exStyle = exStyle;
        }
        return true;
    }

    // Loading options of 16-bit Windows, still accepted and without effect.
    bool isMemoryOption() const {
        for (const char *k : {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"}) {
            if (isKeyword(k)) return true;
        }
        return false;
    }

    // Takes any number of options, in any order, or none. An unquoted icon file name that equals
    // one of these words would be skipped as an option; in quotes it is a string and is kept.
    bool skipMemoryOptions() {
        while (isMemoryOption()) {
            if (!next()) return false;
        }
        return true;
    }

    // Expects the token after DIALOG to be current. `headerLine` is the line of the dialog's name,
    // used when BEGIN or END is missing, as the current token is then at the end of the script.
    bool readDialog(DialogTemplate &dialog, int headerLine) {
        dialog.style = DEFAULT_DIALOG_STYLE;
        dialog.exStyle = 0;
        dialog.pointSize = 0;
        if (!skipMemoryOptions() ||
            !readCoordinates(dialog.x, dialog.y, dialog.cx, dialog.cy, "between the dialog's position and size"))
            return false;
        bool hasCaption = false, hasFont = false;
        while (!isKeyword("BEGIN") && !isPunct('{')) {
            if (isKeyword("STYLE")) {
                // A STYLE statement starts from nothing, so the default applies only to a dialog
                // without one, and a second STYLE replaces the first.
                dialog.style = 0;
                if (!next() || !readStyle(dialog.style)) return false;
            } else if (isKeyword("EXSTYLE")) {
                dialog.exStyle = 0;
                if (!next() || !readStyle(dialog.exStyle)) return false;
            } else if (isKeyword("CAPTION")) {
                hasCaption = true;
                if (!next() || !readString(dialog.caption, "caption")) return false;
            } else if (isKeyword("FONT")) {
                hasFont = true;
                if (!next() || !readInt(dialog.pointSize, "a point size", 1, 32767) ||
                    !expectPunct(',', "after the point size") || !readString(dialog.faceName, "font name"))
                    return false;
            } else if (token.kind == TOKEN_END) {
                return fail(headerLine, "dialog '" + dialog.name + "' has no BEGIN");
            } else {
                return fail(token.line, "unsupported dialog statement " + describe() +
                                            " (STYLE, EXSTYLE, CAPTION and FONT are understood)");
            }
        }
        // Added after the loop because the statements come in any order: a STYLE after CAPTION or
        // FONT resets the style to 0 and would drop these bits.
        if (hasCaption) dialog.style |= WS_CAPTION;
        if (hasFont) dialog.style |= DS_SETFONT;
        if (!next()) return false;
        // BEGIN and '{' open the same kind of block, and END or '}' closes it whichever of them
        // opened it.
        while (!isKeyword("END") && !isPunct('}')) {
            if (token.kind == TOKEN_END) return fail(headerLine, "dialog '" + dialog.name + "' has no END");
            if (!isKeyword("CONTROL"))
                return fail(token.line, "unsupported control statement " + describe() + " (only CONTROL is understood)");
            if (!next()) return false;
            DialogControl control;
            if (!readControl(control)) return false;
            dialog.controls.push_back(control);
        }
        // Steps past END, so that readScript finds the next resource's name as the current token.
        return next();
    }

    bool readIcon(IconEntry &icon) {
        if (!skipMemoryOptions()) return false;
        if (token.kind != TOKEN_STRING && token.kind != TOKEN_WORD)
            return fail(token.line, "expected the icon's file name, found " + describe());
        // Only the name is recorded here. Whether the file exists shows later, when load in
        // lookup.cpp searches the embedded files for it.
        icon.fileName = token.text;
        return next();
    }

    bool readScript(ResourceScript &script) {
        if (!next()) return false;
        while (token.kind != TOKEN_END) {
            // A number is a word too, so 1 ICON is stored under the text "1". Names keep the case
            // they are written in, and sameName ignores it at lookup.
            if (token.kind != TOKEN_WORD && token.kind != TOKEN_STRING)
                return fail(token.line, "expected a resource name, found " + describe());
            std::string name = token.text;
            int nameLine = token.line;
            if (!next()) return false;
            if (isKeyword("DIALOG")) {
                DialogTemplate dialog;
                dialog.name = name;
                if (!next() || !readDialog(dialog, nameLine)) return false;
                // Duplicate names are not refused: both entries stay in script order, and a lookup
                // returns the first.
                script.dialogs.push_back(dialog);
            } else if (isKeyword("ICON")) {
                IconEntry icon;
                icon.name = name;
                if (!next() || !readIcon(icon)) return false;
                script.icons.push_back(icon);
            } else {
                // Shows the name and the token after it: LANGUAGE 9, 1 is reported as unsupported
                // statement 'LANGUAGE' '9'.
                return fail(nameLine, "unsupported statement '" + name + "' " + describe() +
                                          " (only DIALOG and ICON resources are understood)");
            }
        }
        return true;
    }
};

} // namespace

// Success replaces whatever `script` held rather than adding to it. On failure only `error` is
// written.
bool parseResourceScript(std::string_view text, ResourceScript &script, std::string &error) {
    Reader reader;
    reader.text = text;
    ResourceScript result;
    if (!reader.readScript(result)) {
        error = reader.error;
        return false;
    }
    script = std::move(result);
    error.clear();
    return true;
}

} // namespace rc
