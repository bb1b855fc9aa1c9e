// A resource script that does not parse, embedded in place of the program's
// own, for the start-up test.
#include "embedded_files.h"

namespace rc {
namespace {
const unsigned char script[] = "Options DIALOG 0, 0, 100, 100\nBEGIN\n    RADIOBUTTON \"x\", 11, 0, 0, 10, 10\nEND\n";
} // namespace

const char EMBEDDED_SCRIPT_NAME[] = "particles.rc";
const EmbeddedFile EMBEDDED_FILES[] = {{"particles.rc", script, sizeof script - 1}};
const int EMBEDDED_FILE_COUNT = 1;

} // namespace rc
