// Writing a file whole or not at all; see whole_file.h for what each kind of
// target gets.

#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace {

using Producer = std::function<bool(std::FILE *)>;

// The signals that end a process by default and that it can catch or hold
// off.
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr size_t ENDING_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : ENDING_SIGNALS) sigaddset(&set, signal);
    return set;
}

// Holds the ending signals off while it lives. One that comes meanwhile
// waits, and takes its course (ends the process) once this is gone.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t set = endingSignals();
        sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalsHeld() {
        const int err = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        errno = err;
    }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t previous;
};

// The temporary file of a write in progress, for the handler below. Only one
// Temporary lives at a time.
char pendingName[PATH_MAX];
volatile sig_atomic_t pending = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
    if (pending) unlink(pendingName);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    // Held off while this handler runs; once it returns the signal ends the
    // process as it would have, status and core dump alike.
    raise(signal);
}

// A temporary file made from a mkstemp pattern. While it lives, an ending
// signal removes the file before the process ends (a signal that the
// process ignores, as under nohup or in a background job, stays ignored).
// The file goes when the Temporary does, unless renamed into place.
class Temporary {
public:
    explicit Temporary(const std::string &pattern) {
        struct sigaction handler {};
        handler.sa_handler = removeTemporaryAndEnd;
        handler.sa_mask = endingSignals();
        for (size_t i = 0; i < ENDING_COUNT; ++i) {
            sigaction(ENDING_SIGNALS[i], nullptr, &previous[i]);
            if (previous[i].sa_handler != SIG_IGN) sigaction(ENDING_SIGNALS[i], &handler, nullptr);
        }
        if (pattern.size() >= sizeof pendingName) {
            errno = ENAMETOOLONG;
            return;
        }
        // The handler sees the name only together with the file it names.
        SignalsHeld held;
        std::memcpy(pendingName, pattern.c_str(), pattern.size() + 1);
        descriptor = mkstemp(pendingName);
        pending = descriptor >= 0;
    }
    ~Temporary() {
        {
            SignalsHeld held;
            if (pending) unlink(pendingName);
            pending = 0;
        }
        for (size_t i = 0; i < ENDING_COUNT; ++i) sigaction(ENDING_SIGNALS[i], &previous[i], nullptr);
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    // The open file, or -1 if it could not be made.
    int fd() const { return descriptor; }

    // Renames the file over `target`: from then on it is no temporary.
    bool renameOver(const std::string &target) {
        SignalsHeld held;
        if (std::rename(pendingName, target.c_str()) != 0) return false;
        pending = 0;
        return true;
    }

private:
    int descriptor = -1;
    struct sigaction previous[ENDING_COUNT];
};

// Lets `produce` write into an open file, then closes it; `sync` waits until
// the bytes are on the disk too.
bool produceInto(int fd, const Producer &produce, bool sync) {
    std::FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        return false;
    }
    bool ok = produce(file);
    ok = std::fflush(file) == 0 && ok;
    ok = (!sync || fsync(fd) == 0) && ok;
    return std::fclose(file) == 0 && ok;
}

// Waits until a rename in the folder is on the disk; where the folder cannot
// be synced the rename has still been made.
void syncFolder(const std::string &folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes a temporary file beside `path` and renames it over whatever is
// there. `old` is what was there, whose owner (where we may give it) and
// mode the new file takes; without it the new file has the usual mode.
bool replaceThroughTemporary(const std::string &path, const struct stat *old, const Producer &produce) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    // Beside the target, so that the rename stays on its file system; under
    // a name that fits where the target's with a suffix would not.
    Temporary temp(folder + (name.size() + 7 <= NAME_MAX ? name + ".XXXXXX" : std::string(".particles-sim.XXXXXX")));
    const int fd = temp.fd();
    if (fd < 0) return false;
    if (old) {
        // mkstemp made the file ours and private.
        if (fchown(fd, old->st_uid, old->st_gid) != 0) { /* not ours to give away: it stays ours */ }
        fchmod(fd, old->st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (!produceInto(fd, produce, true) || !temp.renameOver(path)) return false;
    syncFolder(folder);
    return true;
}

// What a producer made, in memory.
struct Content {
    char *data = nullptr;
    size_t size = 0;
    Content() = default;
    Content(const Content &) = delete;
    Content &operator=(const Content &) = delete;
    ~Content() { std::free(data); }
};

bool produceInMemory(const Producer &produce, Content &content) {
    std::FILE *stream = open_memstream(&content.data, &content.size);
    if (!stream) return false;
    const bool ok = produce(stream);
    // Closing the stream makes data and size final.
    return std::fclose(stream) == 0 && ok;
}

bool writeAllAt(int fd, const char *data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAllAt(int fd, std::string &into, size_t size) {
    into.resize(size);
    for (size_t done = 0; done < size;) {
        const ssize_t n = pread(fd, into.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives the file its length back, where something changed it.
void restoreLength(int fd, off_t length) {
    struct stat now;
    if (fstat(fd, &now) == 0 && now.st_size != length && ftruncate(fd, length) != 0) { /* nothing more to try */ }
}

// File systems that write every change to new blocks (copy on write): room
// reserved in a file there does not cover overwriting its old bytes.
bool copiesOnWrite(int fd) {
#ifdef __linux__
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return false;
    const auto type = static_cast<uint32_t>(fs.f_type);
    return type == 0x9123683Eu /* btrfs */ || type == 0x2FC12FC1u /* ZFS */ || type == 0xCA451A4Eu /* bcachefs */ ||
           type == 0x3434u /* NILFS */;
#else
    (void)fd;
    return false;
#endif
}

// Reserves the blocks of the file's first `size` bytes: its holes and what
// it grows by. 0, or the error.
int reserve(int fd, off_t size) {
#ifdef __linux__
    // Not posix_fallocate: where the file system cannot reserve, glibc's
    // stands in by writing into the file, which reserves nothing for sure.
    return fallocate(fd, 0, 0, size) == 0 ? 0 : errno;
#else
    return posix_fallocate(fd, 0, size);
#endif
}

enum class InPlace { written, notHere, failed };

// Overwrites the file at `path` with `content`, keeping its inode and so
// every name it has. The room is reserved first, the file size limit checked
// first too, so that neither a full disk nor the limit stops the overwrite
// part-way; the ending signals are held off until the file is whole; and the
// old bytes the new ones go over are kept in memory to put back should the
// overwrite fail all the same (an I/O error). notHere: this file cannot be
// rewritten so (its file system cannot reserve, or we may not read and
// write it), and nothing was changed.
InPlace rewriteInPlace(const std::string &path, const Content &content) {
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? InPlace::notHere : InPlace::failed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return InPlace::failed;
    }
    if (copiesOnWrite(fd)) {
        close(fd);
        return InPlace::notHere;
    }
    const size_t size = content.size;
    // The reservation checks the limit only where the file grows; a file
    // already past it would take part of the new content, then refuse.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        close(fd);
        return InPlace::failed;
    }
    const off_t oldSize = st.st_size;
    std::string old;
    if (!readAllAt(fd, old, std::min(size, static_cast<size_t>(oldSize)))) {
        close(fd);
        return InPlace::failed;
    }

    SignalsHeld held;
    if (size > 0) {
        if (const int err = reserve(fd, static_cast<off_t>(size))) {
            // One that failed part-way may have grown the file.
            restoreLength(fd, oldSize);
            close(fd);
            return err == EOPNOTSUPP || err == ENOSYS ? InPlace::notHere : InPlace::failed;
        }
    }
    bool ok = writeAllAt(fd, content.data, size) && (oldSize <= static_cast<off_t>(size) || ftruncate(fd, size) == 0) &&
              fsync(fd) == 0;
    if (!ok) {
        // The old bytes back where the new ones went, and the old length.
        writeAllAt(fd, old.data(), old.size());
        restoreLength(fd, oldSize);
        fsync(fd);
    }
    close(fd);
    return ok ? InPlace::written : InPlace::failed;
}

enum class Followed { ok, loop, failed };

// Follows the symbolic link that `path` names, link by link (a relative
// target is taken from the link's folder), until it names something else or
// nothing. Links among its folders the system follows, within its limit.
Followed followLinks(std::string &path) {
    const int limit = symbolicLinkLimit();
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? Followed::ok : errno == ELOOP ? Followed::loop : Followed::failed;
        if (!S_ISLNK(st.st_mode)) return Followed::ok;
        if (hops == limit) return Followed::loop;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return Followed::failed;
        if (target[0] == '/') {
            path.assign(target, static_cast<size_t>(n));
        } else {
            const size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                   std::string(target, static_cast<size_t>(n));
        }
    }
}

} // namespace

int symbolicLinkLimit() {
    const long limit = sysconf(_SC_SYMLOOP_MAX);
    return limit > 0 && limit <= 4096 ? static_cast<int>(limit) : 40;
}

WholeFile writeWholeFile(const char *given, const Producer &produce) {
    std::string path = given;
    switch (followLinks(path)) {
    case Followed::loop: return WholeFile::linkLoop;
    case Followed::failed: return WholeFile::failed;
    case Followed::ok: break;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ELOOP) return WholeFile::linkLoop;
        if (errno != ENOENT) return WholeFile::failed;
        return replaceThroughTemporary(path, nullptr, produce) ? WholeFile::written : WholeFile::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        // A device or a FIFO takes the content as it comes and stays what it
        // is; a folder or a socket is not for writing.
        if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode)) return WholeFile::failed;
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd >= 0 && produceInto(fd, produce, false) ? WholeFile::written : WholeFile::failed;
    }
    if (st.st_nlink < 2) return replaceThroughTemporary(path, &st, produce) ? WholeFile::written : WholeFile::failed;

    // Several names: the whole content first, to know the room it takes.
    Content content;
    if (!produceInMemory(produce, content)) return WholeFile::failed;
    switch (rewriteInPlace(path, content)) {
    case InPlace::written: return WholeFile::written;
    case InPlace::failed: return WholeFile::failed;
    case InPlace::notHere: break;
    }
    const auto copy = [&content](std::FILE *file) {
        return std::fwrite(content.data, 1, content.size, file) == content.size;
    };
    return replaceThroughTemporary(path, &st, copy) ? WholeFile::writtenAlone : WholeFile::failed;
}
