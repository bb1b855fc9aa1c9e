/*
 * Runs a child program with its two output streams captured, and answers small questions about
 * command lines and PATH. run() forks, points the child's streams at two pipes, drains both until
 * they reach end of file, and only then waits for the exit status. Waiting first could hang on a
 * child stuck writing to a full pipe.
 */
#include "command.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace command {

Result run(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
    // These pointers borrow the strings in argv, which outlive the call; execvp needs the closing
    // null to find the end.
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    Result result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // The tests run one thread, so the child may change its environment.
        for (const std::string &entry : env) {
            const size_t equals = entry.find('=');
            if (equals == std::string::npos)
                unsetenv(entry.c_str());
            else
                setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
        // PATH is searched after the changes above, so an entry for PATH in env also decides which
        // program is found. execvp returns only on failure; _exit then ends the child without
        // flushing stdio buffers copied from the parent.
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent holds a write end, read never reports end of file and the loop below would
    // not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    // Both pipes are read as they fill, so a chatty child never blocks.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors, so -1 marks a finished stream. A hang-up without
            // data still has to reach read, whose 0 closes the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string describe(const std::vector<std::string> &argv) {
    std::string line;
    for (const std::string &a : argv) line += (line.empty() ? "" : " ") + a;
    return line;
}

bool available(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The <= lets an empty last entry count, which PATH treats as the current directory:
    // "/usr/bin:" has length 9, and the second pass starts at 9 with an empty name.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

} // namespace command
