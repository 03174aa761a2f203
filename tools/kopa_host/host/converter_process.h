// Runs the converter in a working folder and shows its console, converted from Shift-JIS
// to the terminal's encoding as it arrives: the one linked into kopa-host, or a program.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/element_capacity.h"
#include "text/text_encoding.h"

namespace kopa::tools {

// The encoding of the terminal, by the converter's own rule (the locale's character set, or
// where the locale is not installed the one its name gives). A bare "C" or POSIX locale
// reports ASCII, and so does a name iconv does not know; today's terminals take UTF-8 then,
// so that is returned.
std::string TerminalEncoding();

struct ConverterRun {
    bool started = false;
    int status = 0;     // the converter's exit status, or 128 + the signal that ended it
    std::string error;  // why it could not be started
};

// The converter linked into this program, run in this process: a run costs no second
// process start. Its key wait (-T) waits for a key of the terminal, as the program's does.
// It runs in `workingFolder`, or in this program's when that is empty; this program's
// current folder is the same again afterwards. Its element table holds `elementCapacity`
// lines, arcs and depth notes.
ConverterRun RunLinkedConverter(const std::vector<std::string>& arguments,
                                const std::string& consoleEncoding, std::ostream& console,
                                const std::string& workingFolder = "",
                                int elementCapacity = kProgramElementCapacity);

// The calls that start the converter, replaceable so that tests can make them fail.
struct ProcessCalls {
    std::function<int(int descriptors[2], int flags)> makePipe = ::pipe2;
    std::function<pid_t()> startProcess = ::fork;
};

// The converter program `converter` (looked up on PATH when it holds no '/'), run as a
// process of its own in `workingFolder`, or in this program's when that is empty.
// `consoleEncoding` is the terminal's; a Shift-JIS terminal gets the bytes unchanged. The
// pipes are closed on exec, so the converter inherits none but its standard output, and every
// one is closed again however the start fails.
ConverterRun RunConverter(const std::string& converter, const std::vector<std::string>& arguments,
                          const std::string& consoleEncoding, std::ostream& console,
                          const std::string& workingFolder = "",
                          const ProcessCalls& calls = ProcessCalls{});

// Turns the converter's console bytes into text for the terminal: Shift-JIS converted, the
// PC-98 control sequence that switches the cursor off left out, carriage returns kept so
// that progress lines still overwrite each other, and control characters the converter's own
// texts do not hold (ESC, from a text of the drawing) written out in caret notation.
class ConsoleTranslator {
  public:
    explicit ConsoleTranslator(const std::string& consoleEncoding);

    std::string Translate(const std::string& bytes);
    std::string Finish();

  private:
    std::string WithoutCursorSequence(std::string text, bool atEnd);

    std::unique_ptr<StreamConverter> converter_;  // none when the terminal takes Shift-JIS
    std::string heldBack_;
};

}  // namespace kopa::tools
