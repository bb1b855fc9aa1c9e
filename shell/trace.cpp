#include "shell/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static FILE *traceFile;

void traceMessage(const char *procedure, UINT message, WPARAM wParam, LRESULT result) {
    const char *name = nullptr;
    switch (message) {
    case WM_NCHITTEST: name = "WM_NCHITTEST"; break;
    case WM_MOUSEACTIVATE:
        // The dialog's procedure leaves it to the default; its controls ask
        // it on every click, which only Windows does.
        if (std::strcmp(procedure, "main") != 0) return;
        name = "WM_MOUSEACTIVATE";
        break;
    case WM_NCRBUTTONDOWN: name = "WM_NCRBUTTONDOWN"; break;
    case WM_INITDIALOG: name = "WM_INITDIALOG"; break;
    case WM_COMMAND: name = "WM_COMMAND"; break;
    case WM_CLOSE: name = "WM_CLOSE"; break;
    case WM_DESTROY: name = "WM_DESTROY"; break;
    default: return;
    }
    if (!traceFile) {
        const char *path = std::getenv("PARTICLES_TRACE_FILE");
        if (!path || !(traceFile = std::fopen(path, "w"))) return;
    }
    if (message == WM_COMMAND)
        std::fprintf(traceFile, "%s %s %u %ld\n", procedure, name, static_cast<unsigned>(wParam),
                     static_cast<long>(result));
    else
        std::fprintf(traceFile, "%s %s %ld\n", procedure, name, static_cast<long>(result));
    // The process ends without closing the file.
    std::fflush(traceFile);
}
