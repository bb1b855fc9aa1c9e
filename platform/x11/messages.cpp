/*
 * Keeps one message queue for the whole process, appended to at posting and purged by window
 * handle.
 */
#include "messages.h"

#include <algorithm>

namespace w32x {

Time lastInputTime = CurrentTime;
POINT lastPointer = {0, 0};
Drag drag;

std::deque<MSG> &queue() {
    // Never deleted, so destructors and exit handlers can still use the queue.
    static auto *messages = new std::deque<MSG>;
    return *messages;
}

void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    queue().push_back({window, message, wParam, lParam, GetTickCount(), lastPointer});
}

void forgetWindow(HWND window) {
    std::erase_if(queue(), [window](const MSG &m) { return m.hwnd == window; });
    if (drag.window == window) drag = {};
}

} // namespace w32x
