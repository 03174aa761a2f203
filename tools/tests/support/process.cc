/*
 * Runs a program in a forked child whose standard output, and on request standard error, goes into
 * pipes. Both public functions call Start, which comes back only in the parent: the child goes on
 * into RunInChild and ends there or becomes the program. RunProcess drains both pipes to their end
 * and then waits for the child, while StartProcess hands the process id and the read end to its
 * caller.
 */
#include "support/process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace kopa::tools::testing {

namespace {

// In the child: the folder, the locale and the variables, then the program.
[[noreturn]] void RunInChild(std::vector<std::string> words, const std::string& folder,
                             const std::string& locale, const Environment& environment) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The caller sees 126 for a folder that cannot be entered and 127 for a program that cannot be
    // run. _exit skips the exit handlers and stream buffers that fork copied from the parent.
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("LC_ALL", locale.c_str(), 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
}

struct Started {
    pid_t process = -1;
    int output = -1;
    int errors = -1;  // -1: this process's standard error
};

Started Start(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& folder, const std::string& locale, const Environment& environment,
              bool captureErrors) {
    int out[2];
    int err[2] = {-1, -1};
    if (pipe(out) != 0 || (captureErrors && pipe(err) != 0)) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (captureErrors) dup2(err[1], STDERR_FILENO);
        for (const int descriptor : {out[0], out[1], err[0], err[1]}) {
            if (descriptor >= 0) close(descriptor);
        }
        RunInChild(words, folder, locale, environment);
    }
    // A read reports the end only when no write end is open, so RunProcess would wait forever if
    // the parent kept its own.
    close(out[1]);
    if (captureErrors) close(err[1]);
    return {child, out[0], err[0]};
}

}  // namespace

StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& folder, const std::string& locale,
                            const Environment& environment) {
    const Started started = Start(program, arguments, folder, locale, environment, false);
    return {started.process, started.output};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::string& locale,
                         const Environment& environment) {
    const Started started = Start(program, arguments, folder, locale, environment, true);
    ProcessResult result;
    // Both pipes are watched together: a child blocked on a full error pipe would never finish the
    // output being read.
    pollfd streams[2] = {{started.output, POLLIN, 0}, {started.errors, POLLIN, 0}};
    std::string* targets[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative descriptor, so a finished stream keeps its place in the
            // array.
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(started.process, &status, 0);
    // A child killed by signal 11 gives 139, as in a shell.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace kopa::tools::testing
