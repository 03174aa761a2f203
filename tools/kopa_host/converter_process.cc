/*
 * Runs the converter as a child process, passes its output on while it works and reports how it
 * ended. One pipe carries the child's standard output, a second one tells whether the program
 * could be started at all. The output goes piece by piece through a ConsoleTranslator, which keeps
 * an unfinished control sequence between calls; Finish has to follow the last Translate to give
 * out what is still held.
 */
#include "kopa_host/converter_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "common/text_encoding.h"

namespace kopa::tools {

namespace {

// ESC [ > 5 h: the converter's console was a PC-98 one, where this hides the cursor.
const std::string kCursorOffSequence = "\x1b[>5h";

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string FindConverter(const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        const std::string beside = (std::filesystem::path(self).parent_path() / "kopa").string();
        if (IsExecutable(beside)) return beside;
    }
    // Without a slash in the name, execvp in RunConverter searches PATH.
    return "kopa";
}

ConsoleTranslator::ConsoleTranslator(const std::string& consoleEncoding) {
    if (!IsShiftJisName(consoleEncoding)) {
        converter_ = std::make_unique<StreamConverter>(kShiftJisEncoding, consoleEncoding.c_str());
    }
}

std::string ConsoleTranslator::Translate(const std::string& bytes) {
    std::string text = converter_ ? converter_->Convert(bytes) : bytes;
    // What was held back is already converted, so it joins the text after the conversion, not
    // before.
    return WithoutCursorSequence(heldBack_ + text, false);
}

std::string ConsoleTranslator::Finish() {
    std::string text = converter_ ? converter_->Finish() : "";
    return WithoutCursorSequence(heldBack_ + text, true);
}

std::string ConsoleTranslator::WithoutCursorSequence(std::string text, bool atEnd) {
    heldBack_.clear();
    // The search resumes at the place of the erasure, where a second sequence may now begin.
    for (std::size_t at = text.find(kCursorOffSequence); at != std::string::npos;
         at = text.find(kCursorOffSequence, at)) {
        text.erase(at, kCursorOffSequence.size());
    }
    if (atEnd) return text;
    // A sequence split between two pieces: keep its beginning until the rest arrives.
    const std::size_t escape = text.rfind('\x1b');
    // A text ending in ESC [ > keeps those three bytes back; one ending in ESC [ 2 goes out whole.
    // The last ESC is enough to look at, as the sequence holds no other.
    if (escape != std::string::npos && text.size() - escape < kCursorOffSequence.size() &&
        kCursorOffSequence.compare(0, text.size() - escape, text, escape) == 0) {
        heldBack_ = text.substr(escape);
        text.erase(escape);
    }
    return text;
}

ConverterRun RunConverter(const std::string& converter, const std::vector<std::string>& arguments,
                          const std::string& consoleEncoding, std::ostream& console,
                          const std::string& workingFolder) {
    ConverterRun run;
    int output[2];
    int startFailure[2];
    // A successful exec closes the child's write end through O_CLOEXEC, so the parent reads
    // nothing from it; a failure sends errno instead.
    if (pipe(output) != 0 || pipe2(startFailure, O_CLOEXEC) != 0) {
        run.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    std::vector<std::string> argv0 = {converter};
    argv0.insert(argv0.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into argv0's strings, which must stay unchanged until the exec.
    for (std::string& argument : argv0) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        run.error = std::string("cannot start a process: ") + std::strerror(errno);
        return run;
    }
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        close(startFailure[0]);
        // A failed chdir skips the exec and is reported through the same pipe.
        if (workingFolder.empty() || chdir(workingFolder.c_str()) == 0)
            execvp(argv[0], argv.data());
        const int failure = errno;
        [[maybe_unused]] ssize_t written = write(startFailure[1], &failure, sizeof failure);
        // Leaves without flushing the stream buffers copied from the parent, whose text would
        // otherwise appear twice.
        _exit(127);
    }
    // The parent must give up its own write ends, or its reads would wait for an end of file that
    // cannot come.
    close(output[1]);
    close(startFailure[1]);

    ConsoleTranslator translator(consoleEncoding);
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        console << translator.Translate(std::string(buffer, static_cast<std::size_t>(got)));
        console.flush();
    }
    console << translator.Finish();
    console.flush();
    close(output[0]);

    int failure = 0;
    // Only a failed chdir or exec delivers a whole int here.
    const bool execFailed = read(startFailure[0], &failure, sizeof failure) == sizeof failure;
    close(startFailure[0]);
    int status = 0;
    // Waiting comes after the output is drained: a child blocked on a full pipe would not end. It
    // also comes before the error return, so a failed child is collected too.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (execFailed) {
        run.error = "cannot run " + converter + ": " + std::strerror(failure);
        return run;
    }
    run.started = true;
    // Exit status 3 gives 3; an end by signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace kopa::tools
