// The options of a companion's command line as one table: it parses the command line and
// writes the option lines of the usage.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace kopa::tools {

// What an option does with its value: nothing, or the refusal the command line gets. A flag
// is handed nothing; so is an option the command line ends before its value.
using OptionAction = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

struct TableOption {
    std::string spelling;  // "--origin"
    bool takesValue = false;
    OptionAction action;
};

TableOption Flag(std::string spelling, std::function<void()> set);
TableOption Valued(std::string spelling, OptionAction action);

// The options both programs have: --help (also -h) and --version, noted in `options`, and
// --max-digits.
TableOption HelpOption(std::string spelling, StandardOptions& options);
TableOption VersionOption(StandardOptions& options);
TableOption MaxDigitsOption(int& maxDigits);

// One entry of the usage: the options as shown, the lines that say what they do (the first
// beside them), and the options themselves. A row may show none of its spellings.
struct UsageRow {
    std::string shown;
    std::vector<std::string> help;
    std::vector<TableOption> options;
};

struct OptionTable {
    std::vector<UsageRow> rows;
    std::size_t helpColumn = 0;  // where the help lines begin, counted from the line's start
    // Each argument that is no option, in order: nothing, or a refusal.
    std::function<std::optional<std::string>(const std::string&)> operand;
};

// The arguments, read in order; the first refusal ends the reading.
std::optional<std::string> ParseByTable(const OptionTable& table,
                                        const std::vector<std::string>& arguments);

// The option lines of the usage, the help beside each row or, where the row is too wide,
// under it.
std::string UsageRows(const OptionTable& table);

}  // namespace kopa::tools
