// Runs the converter in the working folder and shows its console, converted from Shift-JIS
// to the terminal's encoding as it arrives.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/text_encoding.h"

namespace kopa::tools {

// The converter to run: `chosen` when given, else the kopa beside this program, else "kopa"
// looked up on PATH.
std::string FindConverter(const std::string& chosen);

struct ConverterRun {
    bool started = false;
    int status = 0;     // the converter's exit status, or 128 + the signal that ended it
    std::string error;  // why it could not be started
};

// `consoleEncoding` is the terminal's; a Shift-JIS terminal gets the bytes unchanged. The
// converter runs in `workingFolder`, or in this program's when that is empty.
ConverterRun RunConverter(const std::string& converter, const std::vector<std::string>& arguments,
                          const std::string& consoleEncoding, std::ostream& console,
                          const std::string& workingFolder = "");

// Turns the converter's console bytes into text for the terminal: Shift-JIS converted, the
// PC-98 control sequence that switches the cursor off left out, carriage returns kept so
// that progress lines still overwrite each other.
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
