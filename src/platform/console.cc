#include "platform/console.h"

#include <cstdio>

#ifdef _WIN32
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>
#else
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/shift_jis_to_utf8.h"
#endif

namespace kopa::platform {

#ifdef _WIN32

namespace {
constexpr unsigned int kShiftJisCodePage = 932;
}  // namespace

StandardConsole::StandardConsole() {
    // The C library would write every line feed as CR LF; the messages carry their own line
    // ends, and a lone CR must stay a lone CR so that progress lines overwrite each other.
    _setmode(_fileno(stdout), _O_BINARY);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) return;
    terminal_ = true;
    savedCodePage_ = GetConsoleOutputCP();
    // The messages are Shift-JIS whatever code page the console was left in.
    SetConsoleOutputCP(kShiftJisCodePage);
}

StandardConsole::~StandardConsole() {
    std::fflush(stdout);
    if (terminal_) SetConsoleOutputCP(savedCodePage_);
}

void StandardConsole::Write(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void StandardConsole::WaitForKey() {
    std::fflush(stdout);
    // _getch reads the console even when standard input is redirected; a batch run with
    // input from a file or a pipe must not wait for a key nobody can press.
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return;
    _getch();
}

// The ANSI code page, as the C library reads file names, rather than std::filesystem's own
// conversion of narrow names.
std::string CurrentFolder() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return std::string();
    std::vector<char> buffer(size);
    const DWORD length = GetCurrentDirectoryA(size, buffer.data());
    if (length == 0 || length >= size) return std::string();
    return std::string(buffer.data(), length);
}

#else

StandardConsole::StandardConsole() : terminal_(isatty(STDOUT_FILENO) == 1) {
    if (terminal_ && LocaleCharacterSetIsUtf8()) toUtf8_ = OpenShiftJisToUtf8();
}

StandardConsole::~StandardConsole() {
    if (toUtf8_) {
        const std::string rest = toUtf8_->Finish();
        std::fwrite(rest.data(), 1, rest.size(), stdout);
    }
    std::fflush(stdout);
}

void StandardConsole::Write(std::string_view bytes) {
    const std::string converted = toUtf8_ ? toUtf8_->Convert(bytes) : std::string();
    const std::string_view shown = toUtf8_ ? std::string_view(converted) : bytes;
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void StandardConsole::WaitForKey() {
    std::fflush(stdout);
    if (!isatty(STDIN_FILENO)) return;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char key = 0;
        [[maybe_unused]] ssize_t got = read(STDIN_FILENO, &key, 1);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
}

std::string CurrentFolder() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

#endif

void StandardConsole::WriteControlSequence(std::string_view bytes) {
    if (!terminal_) Write(bytes);
}

std::string StandardConsole::ShownAsText(std::string_view text) const {
    return terminal_ ? ControlCharactersShown(text) : std::string(text);
}

std::string ControlCharactersShown(std::string_view text, std::string_view kept) {
    constexpr char kDelete = 0x7F;
    // Caret notation: the character 64 places on, so ESC (27) becomes '[' (91); DEL becomes '?'.
    constexpr char kCaretOffset = 0x40;
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == kDelete;
        if (!control || kept.find(c) != std::string_view::npos) {
            shown += c;
        } else {
            shown += '^';
            shown += c == kDelete ? '?' : static_cast<char>(c + kCaretOffset);
        }
    }
    return shown;
}

}  // namespace kopa::platform
