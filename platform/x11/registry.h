// The layer's lists of records, written once. A handle (HWND, HRGN, HICON)
// is its record's address, valid while the record is listed: a lookup
// compares addresses, so a stale or foreign handle finds nothing.
#pragma once

#include <vector>

namespace w32x {

// One list for each element type, never destroyed: a handle may still be
// asked about while the process ends.
template <class T> std::vector<T> &listOf() {
    static auto *list = new std::vector<T>;
    return *list;
}

// The listed record at this handle's address, or nullptr.
template <class Record> Record *findRecord(const void *handle) {
    if (!handle) return nullptr;
    for (Record *r : listOf<Record *>())
        if (r == handle) return r;
    return nullptr;
}

} // namespace w32x
