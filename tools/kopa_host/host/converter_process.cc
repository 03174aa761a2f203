#include "kopa_host/host/converter_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "base/texts.h"
#include "driver/run_sequence.h"
#include "kopa_host/host/signal_cleanup.h"
#include "platform/console.h"
#include "platform/shift_jis_to_utf8.h"
#include "text/text_encoding.h"

namespace kopa::tools {

namespace {

// The converter's console was a PC-98 one, where this hides the cursor.
constexpr std::string_view kCursorOffSequence = texts::kCursorOff;

// The control characters of the converter's own texts: line ends, the carriage return of its
// progress lines, the tabs of its usage and the bell of its error banner. Any other, ESC
// above all, comes from a text of the drawing and is shown written out.
constexpr std::string_view kConverterControlCharacters = "\n\r\t\a";

// A file descriptor that is closed when it goes.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() { Close(); }
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return descriptor_; }
    void Close() {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
    }

  private:
    int descriptor_ = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

std::optional<Pipe> MakePipe(const ProcessCalls& calls) {
    int descriptors[2];
    if (calls.makePipe(descriptors, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{Descriptor(descriptors[0]), Descriptor(descriptors[1])};
}

}  // namespace

std::string TerminalEncoding() {
    const std::string encoding = platform::LocaleCharacterSet();
    if (encoding.empty() || encoding == "ANSI_X3.4-1968" || encoding == "ASCII" ||
        encoding == "US-ASCII" || platform::IsUtf8Name(encoding) ||
        !CanConvert("UTF-8", encoding.c_str())) {
        return "UTF-8";
    }
    return encoding;
}

ConsoleTranslator::ConsoleTranslator(const std::string& consoleEncoding) {
    if (!IsShiftJisName(consoleEncoding)) {
        converter_ = OpenStreamConverter(kShiftJisEncoding, consoleEncoding.c_str());
    }
}

std::string ConsoleTranslator::Translate(const std::string& bytes) {
    std::string text = converter_ ? converter_->Convert(bytes) : bytes;
    return platform::ControlCharactersShown(WithoutCursorSequence(heldBack_ + text, false),
                                            kConverterControlCharacters);
}

std::string ConsoleTranslator::Finish() {
    std::string text = converter_ ? converter_->Finish() : "";
    return platform::ControlCharactersShown(WithoutCursorSequence(heldBack_ + text, true),
                                            kConverterControlCharacters);
}

std::string ConsoleTranslator::WithoutCursorSequence(std::string text, bool atEnd) {
    heldBack_.clear();
    for (std::size_t at = text.find(kCursorOffSequence); at != std::string::npos;
         at = text.find(kCursorOffSequence, at)) {
        text.erase(at, kCursorOffSequence.size());
    }
    if (atEnd) return text;
    // A sequence split between two pieces: keep its beginning until the rest arrives.
    const std::size_t escape = text.rfind('\x1b');
    if (escape != std::string::npos && text.size() - escape < kCursorOffSequence.size() &&
        kCursorOffSequence.starts_with(std::string_view(text).substr(escape))) {
        heldBack_ = text.substr(escape);
        text.erase(escape);
    }
    return text;
}

namespace {

// The converter's console bytes, translated for the terminal as they come; its key wait
// that of the standard console.
class TranslatingConsole : public platform::Console {
  public:
    TranslatingConsole(const std::string& consoleEncoding, std::ostream& out)
        : translator_(consoleEncoding), out_(out) {}
    ~TranslatingConsole() override {
        out_ << translator_.Finish();
        out_.flush();
    }
    TranslatingConsole(const TranslatingConsole&) = delete;
    TranslatingConsole& operator=(const TranslatingConsole&) = delete;

    void Write(std::string_view bytes) override {
        out_ << translator_.Translate(std::string(bytes));
        out_.flush();
    }
    void WaitForKey() override { keys_.WaitForKey(); }
    // In this process the texts of the drawing are known for what they are: every control
    // character of them is written out.
    std::string ShownAsText(std::string_view text) const override {
        return platform::ControlCharactersShown(text);
    }

  private:
    ConsoleTranslator translator_;
    std::ostream& out_;
    platform::StandardConsole keys_;
};

// This process's current folder changed for as long as it lives, however that ends. The old
// one is held open, so it is found again even when its name has changed meanwhile.
class FolderChange {
  public:
    FolderChange() = default;
    FolderChange(const FolderChange&) = delete;
    FolderChange& operator=(const FolderChange&) = delete;
    ~FolderChange() {
        // A destructor has nowhere to report a failure.
        [[maybe_unused]] const int back = previous_.Get() >= 0 ? fchdir(previous_.Get()) : 0;
    }

    // An error text, empty when the current folder is `folder` now.
    std::string Enter(const std::string& folder) {
        Descriptor previous(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (previous.Get() < 0) {
            return std::string("cannot hold the working folder: ") + std::strerror(errno);
        }
        if (chdir(folder.c_str()) != 0) {
            return "cannot change into " + folder + ": " + std::strerror(errno);
        }
        previous_ = std::move(previous);
        return "";
    }

  private:
    Descriptor previous_;
};

}  // namespace

ConverterRun RunLinkedConverter(const std::vector<std::string>& arguments,
                                const std::string& consoleEncoding, std::ostream& console,
                                const std::string& workingFolder, int elementCapacity) {
    ConverterRun run;
    FolderChange folder;
    if (!workingFolder.empty()) {
        run.error = folder.Enter(workingFolder);
        if (!run.error.empty()) return run;
    }
    {
        TranslatingConsole translating(consoleEncoding, console);
        run.status = RunKopa(arguments, translating, elementCapacity);
    }
    run.started = true;
    return run;
}

ConverterRun RunConverter(const std::string& converter, const std::vector<std::string>& arguments,
                          const std::string& consoleEncoding, std::ostream& console,
                          const std::string& workingFolder, const ProcessCalls& calls) {
    ConverterRun run;
    std::optional<Pipe> output = MakePipe(calls);
    // Closed on exec: when exec succeeds the parent reads nothing from it.
    std::optional<Pipe> startFailure = output ? MakePipe(calls) : std::nullopt;
    if (!startFailure) {
        run.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    std::vector<std::string> argv0 = {converter};
    argv0.insert(argv0.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv0) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    std::optional<SignalsHeld> held(std::in_place);
    const pid_t child = calls.startProcess();
    if (child < 0) {
        run.error = std::string("cannot start a process: ") + std::strerror(errno);
        return run;
    }
    if (child == 0) {
        RestoreSignalsInChild();
        // A kopa-host killed outright takes the converter with it.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        // Only standard output is passed on: dup2 leaves the copy open across exec.
        dup2(output->write.Get(), STDOUT_FILENO);
        if (workingFolder.empty() || chdir(workingFolder.c_str()) == 0)
            execvp(argv[0], argv.data());
        const int failure = errno;
        [[maybe_unused]] ssize_t written =
            write(startFailure->write.Get(), &failure, sizeof failure);
        _exit(127);
    }
    SetProcessEndedOnSignal(child);
    held.reset();
    output->write.Close();
    startFailure->write.Close();

    ConsoleTranslator translator(consoleEncoding);
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(output->read.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        console << translator.Translate(std::string(buffer, static_cast<std::size_t>(got)));
        console.flush();
    }
    console << translator.Finish();
    console.flush();
    output->read.Close();

    int failure = 0;
    ssize_t got = 0;
    while ((got = read(startFailure->read.Get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    const bool execFailed = got == static_cast<ssize_t>(sizeof failure);
    // Waited for first and reaped with the signals held, so that a signal never ends a process
    // of the same number started since.
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    int status = 0;
    {
        SignalsHeld reaping;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        SetProcessEndedOnSignal(0);
    }
    if (execFailed) {
        run.error = "cannot run " + converter + ": " + std::strerror(failure);
        return run;
    }
    run.started = true;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace kopa::tools
