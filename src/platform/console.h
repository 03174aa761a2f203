// The console: raw bytes out (Shift-JIS texts as they stand), one key in.
#pragma once

#include <string>
#include <string_view>

namespace kopa::platform {

class Console {
  public:
    virtual ~Console() = default;
    virtual void Write(std::string_view bytes) = 0;
    // Waits for one key, read without echo.
    virtual void WaitForKey() = 0;
};

// Standard output as it is: a newline is one line feed byte, a carriage return one CR byte.
// On Windows standard output is switched to binary mode for that, and a console window is
// set to show Shift-JIS and to take escape sequences for the run; the destructor restores it.
class StandardConsole : public Console {
  public:
    StandardConsole();
    ~StandardConsole() override;
    StandardConsole(const StandardConsole&) = delete;
    StandardConsole& operator=(const StandardConsole&) = delete;

    void Write(std::string_view bytes) override;
    // Does not block when standard input is not a terminal (on Windows: not a console).
    void WaitForKey() override;

  private:
#ifdef _WIN32
    bool restoreConsole_ = false;
    unsigned int savedCodePage_ = 0;
    unsigned long savedMode_ = 0;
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

// Changes the current folder; false when it cannot.
bool ChangeCurrentFolder(const std::string& folder);
std::string CurrentFolder();

}  // namespace kopa::platform
