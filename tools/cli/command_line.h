// What kopa-host and kopa-view share on their command lines.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kopa::tools {

struct StandardOptions {
    bool help = false;
    bool version = false;
};

// Sign, digits with an optional point (a digit on at least one side), optional exponent:
// the form of a decimal number, whatever its size.
bool IsDecimalNumber(std::string_view text);

// A number given on the command line: a finite decimal number that a 32-bit float holds, with
// an optional sign, decimal point and exponent ("-2.5", "1e3"). Nothing for anything else:
// nan, inf, hexadecimal, blanks, values beyond the float range or too small to tell from 0.
std::optional<double> ParseDecimalNumber(std::string_view text);

// --max-digits: the most digits a word may have, a whole number from 1 to 100; nothing for
// anything else.
std::optional<int> ParseMaxDigits(const std::optional<std::string>& text);
inline constexpr const char* kMaxDigitsRefusal = "--max-digits needs a whole number from 1 to 100";

// The answer a program gives instead of running: its usage after a bad command line (with
// usageStatus) or for --help, its version for --version. Nothing when it should run.
std::optional<int> AnswerInsteadOfRunning(const char* program,
                                          const std::optional<std::string>& error,
                                          const StandardOptions& options, const char* usage,
                                          int usageStatus, std::ostream& out, std::ostream& err);

// kopa-host and kopa-view end with this status when something they did not foresee stops them.
inline constexpr int kStatusInternalError = 70;

// The status of `run`; an exception it lets through is reported on `err` as the program's
// internal error, ending with kStatusInternalError.
int RunReportingInternalErrors(const char* program, const std::function<int()>& run,
                               std::ostream& err);

}  // namespace kopa::tools
