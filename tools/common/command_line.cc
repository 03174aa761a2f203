/*
 * Recognises the standard options, fetches an option's value from the argument list, and gives the
 * answer that replaces a run.
 */
#include "common/command_line.h"

#include "kopa_version.h"

namespace kopa::tools {

bool ReadStandardOption(const std::string& argument, StandardOptions& options) {
    if (argument == "--help" || argument == "-h") {
        options.help = true;
        return true;
    }
    if (argument == "--version") {
        options.version = true;
        return true;
    }
    return false;
}

// Steps i onto the value, so a caller's next increment passes it: with i at 0 in {"--x", "5"} it
// returns "5" and leaves i at 1. On the last argument i stays put. The value itself is not
// examined.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& i) {
    if (i + 1 >= arguments.size()) return std::nullopt;
    return arguments[++i];
}

std::optional<int> AnswerInsteadOfRunning(const char* program,
                                          const std::optional<std::string>& error,
                                          const StandardOptions& options, const char* usage,
                                          int usageStatus, std::ostream& out, std::ostream& err) {
    if (error) {
        err << program << ": " << *error << "\n\n" << usage;
        return usageStatus;
    }
    if (options.help) {
        out << usage;
        return 0;
    }
    if (options.version) {
        out << program << " " << kVersion << "\n";
        return 0;
    }
    return std::nullopt;
}

}  // namespace kopa::tools
