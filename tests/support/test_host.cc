/*
 * Runs the converter, or another command, in a fresh folder and collects exit status, console
 * bytes and the files left there. Child runs fork, set up descriptors and identity in the child,
 * then exec; the parent closes its copy of the child's end, reads until the output ends and only
 * then waits. RunProgram goes through RunCommand on a pipe, RunOnTerminal uses a pseudo-terminal,
 * and RunInProcess calls RunKopa directly with a capturing console. Text for the host is converted
 * to Shift-JIS before its line ends become CR LF.
 */
#include "support/test_host.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "driver/run_sequence.h"
#include "platform/console.h"
#include "support/current_folder.h"
#include "support/file_bytes.h"
#include "text/text_encoding.h"

namespace kopa::testing {

namespace fs = std::filesystem;

namespace {

// The strict form: a test fixture or expected file that does not convert is a fault of the
// test, not something to paper over.
std::string ConvertStrictly(std::string_view text, const char* from, const char* to) {
    tools::ConversionResult result = tools::ConvertText(text, from, to);
    if (result.replacedCharacters != 0) throw std::runtime_error("text does not convert");
    return std::move(result.text);
}

// In the child: the folder, the output (standard output and error when both is set), no
// input, then the command under the given environment.
[[noreturn]] void RunInChild(const std::string& folder, int output, bool both,
                             std::vector<std::string>& command, char** environment) {
    // The child leaves through _exit so that the exit handlers and buffered output inherited from
    // the test process do not run a second time. Status 127 covers both a folder that cannot be
    // entered and a command that cannot be started.
    if (chdir(folder.c_str()) != 0) _exit(127);
    dup2(output, STDOUT_FILENO);
    if (both) dup2(output, STDERR_FILENO);
    close(output);
    const int nullInput = open("/dev/null", O_RDONLY);
    dup2(nullInput, STDIN_FILENO);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The timer survives exec; unless the command handles SIGALRM, it dies of signal 14 after 120
    // seconds and ExitStatusOf reports 142.
    alarm(120);  // a hang ends as a failure, not as a stuck test run
    execvpe(argv[0], argv.data(), environment);
    _exit(127);
}

// Everything the child writes until it closes its end; a terminal ends with EIO.
std::string ReadToEnd(int input) {
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = read(input, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(input);
    return bytes;
}

// The number of a fatal signal is added to 128, as shells do: SIGKILL (9) gives 137.
int ExitStatusOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string ToShiftJis(std::string_view utf8) {
    return ConvertStrictly(utf8, "UTF-8", tools::kShiftJisEncoding);
}
std::string FromShiftJis(std::string_view shiftJis) {
    return ConvertStrictly(shiftJis, tools::kShiftJisEncoding, "UTF-8");
}
std::string ReadableShiftJis(std::string_view shiftJis) {
    return tools::ConvertText(shiftJis, tools::kShiftJisEncoding, "UTF-8").text;
}

std::string ConverterBinary() {
    if (const char* binary = std::getenv("KOPA_TEST_BINARY")) return binary;
    return KOPA_BINARY;
}

TestHost::TestHost() : folder_("kopa-host") {}

void TestHost::WriteFile(const std::string& name, std::string_view bytes) {
    folder_.Write(name, bytes);
}

void TestHost::WriteHostText(const std::string& name, std::string_view utf8) {
    // Adding CR after the conversion works because the second byte of a Shift-JIS character is
    // never 0x0A.
    WriteFile(name, DosLines(ToShiftJis(utf8)));
}

std::map<std::string, std::string> TestHost::Files() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_.Path())) {
        // Subfolders are left out; a link to a regular file counts, with the bytes of its target.
        if (!entry.is_regular_file()) continue;
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

HostRun TestHost::RunProgram(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command;
    const char* runner = std::getenv("KOPA_TEST_RUNNER");
    if (runner != nullptr) {
        // Split at whitespace without regard to quotes, so a runner may bring its own options as
        // further words.
        std::istringstream words(runner);
        for (std::string word; words >> word;) command.push_back(word);
    }
    command.push_back(ConverterBinary());
    command.insert(command.end(), arguments.begin(), arguments.end());
    HostRun result = RunCommand(command);
    // The converter always writes to its console before it touches a file. Under Wine a run
    // that printed nothing at all and failed never reached it (the Wine server dropped the
    // start now and then): start it again.
    for (int retry = 0;
         runner != nullptr && retry < 2 && result.status != 0 && result.console.empty(); ++retry) {
        // At most three runs in all; console and status come from the last one.
        result = RunCommand(command);
    }
    result.files = Files();
    return result;
}

HostRun TestHost::RunCommand(std::vector<std::string> command,
                             const ChildIdentity& identity) const {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        if (identity.user >= 0) {
            // Groups go first, the user last: after setuid the process would lack the right to
            // change its groups. Status 126 marks a failed setup, apart from the 127 of
            // RunInChild.
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(identity.group)) != 0 ||
                setuid(static_cast<uid_t>(identity.user)) != 0) {
                _exit(126);
            }
        }
        if (identity.fileSizeLimit >= 0) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(identity.fileSizeLimit);
            // An ignored signal stays ignored across exec, so a write beyond the limit fails with
            // EFBIG instead of killing the command. Only the soft limit is changed.
            if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(126);
            }
        }
        close(pipeEnds[0]);
        RunInChild(folder_.Path(), pipeEnds[1], false, command, environ);
    }
    // As long as this copy stayed open, ReadToEnd would never see the end of the pipe.
    close(pipeEnds[1]);
    HostRun result;
    // Reading comes before waiting: a child with more output than the pipe holds would block, and
    // waitpid with it.
    result.console = ReadToEnd(pipeEnds[0]);
    result.status = ExitStatusOf(child);
    return result;
}

HostRun TestHost::RunOnTerminal(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& localeVariables) const {
    int terminal = -1;
    int programSide = -1;
    if (openpty(&terminal, &programSide, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // The bytes as the program writes them, without the terminal's line end translation.
    termios settings{};
    tcgetattr(programSide, &settings);
    settings.c_oflag &= static_cast<tcflag_t>(~OPOST);
    tcsetattr(programSide, TCSANOW, &settings);

    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text = *variable;
        if (text.starts_with("LC_") || text.starts_with("LANG=")) continue;
        variables.emplace_back(text);
    }
    variables.insert(variables.end(), localeVariables.begin(), localeVariables.end());
    std::vector<char*> environment;
    // Pointers are taken only once variables is complete, since growth could move the strings.
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::vector<std::string> command{ConverterBinary()};
    command.insert(command.end(), arguments.begin(), arguments.end());

    const pid_t child = fork();
    if (child == 0) {
        close(terminal);
        RunInChild(folder_.Path(), programSide, true, command, environment.data());
    }
    close(programSide);
    HostRun result;
    result.console = ReadToEnd(terminal);
    result.status = ExitStatusOf(child);
    result.files = Files();
    return result;
}

HostRun TestHost::RunInProcess(const std::vector<std::string>& arguments,
                               int elementCapacity) const {
    platform::CapturingConsole console;
    HostRun result;
    {
        // The block ends before Files() because folder_ holds a relative path when TMPDIR is
        // relative, and that resolves only from the previous folder.
        const ScopedCurrentFolder inFolder(folder_.Path());
        result.status = RunKopa(arguments, console, elementCapacity);
    }
    result.console = console.Bytes();
    result.files = Files();
    return result;
}

}  // namespace kopa::testing
