// The files the build embeds into the program (the resource script and the
// files it names), defined in a source generated from resources/.
#pragma once

#include <cstddef>

namespace rc {

struct EmbeddedFile {
    const char *name;   // file name as the script refers to it
    const unsigned char *data;
    std::size_t size;
};

extern const char EMBEDDED_SCRIPT_NAME[];
extern const EmbeddedFile EMBEDDED_FILES[];
extern const int EMBEDDED_FILE_COUNT;

} // namespace rc
