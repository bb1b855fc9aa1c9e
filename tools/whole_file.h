// Writing a file whole or not at all, for the runner's --png.
#pragma once

#include <cstdio>
#include <functional>

// How writeWholeFile ended.
enum class WholeFile {
    // Every name of the file shows the new content.
    written,
    // The named file has the new content, but its other names (hard links)
    // keep the old: the file could not be rewritten in place (its file
    // system cannot reserve the room first, or it is not writable to us),
    // so a new file took this one name.
    writtenAlone,
    // Nothing was changed: every name of the file keeps its old bytes, and
    // no temporary file is left.
    failed,
    // The path leads through a loop of symbolic links, or through more in a
    // row than symbolicLinkLimit(); nothing was changed.
    linkLoop,
};

// Writes what `produce` puts into the stream it is given to the file at
// `path`. `produce` says false when it could not make the whole content.
//
// A symbolic link is followed to the file it leads to (a link to a missing
// file creates that file), and stays a link. A device or a FIFO is written
// through. A regular file with one name is replaced by a temporary file
// written beside it, synced and renamed over it, with the old file's mode
// (and owner, where allowed). A regular file with several names is rewritten
// in place, so that all of them show the new content: the content is made in
// memory first, the room for it reserved in the file before any old byte is
// overwritten, and the signals that end a process are held off until the
// file is whole again.
//
// Whatever ends the write - a failure, a full disk, the file size limit, one
// of those signals - the old bytes stay under every name and no temporary
// file is left. What no process can see coming is the exception: SIGKILL
// can leave the temporary of a file with one name, and a crash of the
// system during an in-place rewrite a file part new, part old.
WholeFile writeWholeFile(const char *path, const std::function<bool(std::FILE *)> &produce);

// The most symbolic links that a path may lead through in a row: the
// system's own limit, 40 where it names none (Linux's).
int symbolicLinkLimit();
