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
class StandardConsole : public Console {
public:
    void Write(std::string_view bytes) override;
    // Does not block when standard input is not a terminal.
    void WaitForKey() override;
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
