// The console: the program's bytes out (Shift-JIS texts as they stand), one key in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kopa::platform {

class Console {
  public:
    virtual ~Console() = default;
    virtual void Write(std::string_view bytes) = 0;
    // A control sequence of the PC-9800 console. It stays in the record of the console that
    // a pipe or a file keeps; a terminal of today would show it as text.
    virtual void WriteControlSequence(std::string_view bytes) { Write(bytes); }
    // A text that came from a file (a name in the drawing), as the console shows it: as it
    // stands, but on a terminal with its control characters written out, so that none of
    // them acts on the terminal.
    virtual std::string ShownAsText(std::string_view text) const { return std::string(text); }
    // Waits for one key, read without echo.
    virtual void WaitForKey() = 0;
};

class TextConverter;

// Standard output as it is: a newline is one line feed byte, a carriage return one CR byte.
// On Windows standard output is switched to binary mode for that, and a console window is
// set to show Shift-JIS for the run; the destructor restores it. Elsewhere a terminal whose
// locale is UTF-8 gets the text in UTF-8. Through a pipe or into a file the bytes are those
// of the program everywhere.
class StandardConsole : public Console {
  public:
    StandardConsole();
    ~StandardConsole() override;
    StandardConsole(const StandardConsole&) = delete;
    StandardConsole& operator=(const StandardConsole&) = delete;

    void Write(std::string_view bytes) override;
    // Left out on a terminal (on Windows: a console).
    void WriteControlSequence(std::string_view bytes) override;
    // On a terminal (on Windows: a console) with its control characters written out.
    std::string ShownAsText(std::string_view text) const override;
    // Does not block when standard input is not a terminal (on Windows: not a console).
    void WaitForKey() override;

  private:
    bool terminal_ = false;
#ifdef _WIN32
    unsigned int savedCodePage_ = 0;
#else
    std::unique_ptr<TextConverter> toUtf8_;  // only on a terminal whose locale is UTF-8
#endif
};

// Collects the bytes, for runs inside one process (tests, fuzzers).
class CapturingConsole : public Console {
  public:
    void Write(std::string_view bytes) override { bytes_.append(bytes); }
    void WaitForKey() override { ++keyWaits_; }
    const std::string& Bytes() const { return bytes_; }
    int KeyWaits() const { return keyWaits_; }

  private:
    std::string bytes_;
    int keyWaits_ = 0;
};

// The text with every control character (0 to 31, and 127) written in caret notation, as
// terminals echo them: ESC as ^[, BEL as ^G, DEL as ^?. The control characters in `kept` stay
// as they are. Shift-JIS and UTF-8 texts keep their other characters: no byte of a double-byte
// character is a control character.
std::string ControlCharactersShown(std::string_view text, std::string_view kept = "");

// The current folder; empty when it cannot be told.
std::string CurrentFolder();

}  // namespace kopa::platform
