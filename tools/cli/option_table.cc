#include "cli/option_table.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <utility>

namespace kopa::tools {

namespace {

// Carries an action's refusal out of CLI11's parse.
struct Refused {
    std::string text;
};

constexpr std::size_t kUsageIndent = 2;

// Set before every argument that is not exactly an option's spelling, so that CLI11 takes it
// for a value or an operand: "--origin=1,1", "-hx" and negative numbers are not options here.
constexpr char kShield = '\x01';

std::string Unshielded(const std::string& argument) {
    return !argument.empty() && argument[0] == kShield ? argument.substr(1) : argument;
}

const TableOption* FindOption(const OptionTable& table, const std::string& spelling) {
    for (const UsageRow& row : table.rows) {
        for (const TableOption& option : row.options) {
            if (option.spelling == spelling) return &option;
        }
    }
    return nullptr;
}

// The operands and the unknown options CLI11 set aside, in the order given.
std::optional<std::string> RefusalOfSetAside(const OptionTable& table,
                                             const std::vector<std::string>& setAside) {
    for (const std::string& shielded : setAside) {
        const std::string argument = Unshielded(shielded);
        if (argument.size() > 1 && argument[0] == '-') return "unknown option " + argument;
        if (auto refusal = table.operand(argument)) return refusal;
    }
    return std::nullopt;
}

}  // namespace

TableOption Flag(std::string spelling, std::function<void()> set) {
    return {
        std::move(spelling), false,
        [set = std::move(set)](const std::optional<std::string>&) -> std::optional<std::string> {
            set();
            return std::nullopt;
        }};
}

TableOption Valued(std::string spelling, OptionAction action) {
    return {std::move(spelling), true, std::move(action)};
}

TableOption HelpOption(std::string spelling, StandardOptions& options) {
    return Flag(std::move(spelling), [&options] { options.help = true; });
}

TableOption VersionOption(StandardOptions& options) {
    return Flag("--version", [&options] { options.version = true; });
}

TableOption MaxDigitsOption(int& maxDigits) {
    return Valued(
        "--max-digits",
        [&maxDigits](const std::optional<std::string>& text) -> std::optional<std::string> {
            const std::optional<int> digits = ParseMaxDigits(text);
            if (!digits) return kMaxDigitsRefusal;
            maxDigits = *digits;
            return std::nullopt;
        });
}

std::optional<std::string> ParseByTable(const OptionTable& table,
                                        const std::vector<std::string>& arguments) {
    CLI::App app;
    app.set_help_flag();
    // Operands and unknown options are set aside in order and judged with the rest.
    app.allow_extras();
    for (const UsageRow& row : table.rows) {
        for (const TableOption& option : row.options) {
            auto act = [&option](const std::optional<std::string>& value) {
                if (auto refusal = option.action(value)) throw Refused{*refusal};
            };
            CLI::Option* added =
                option.takesValue
                    ? app.add_option_function<std::string>(
                          option.spelling,
                          [act](const std::string& value) { act(Unshielded(value)); })
                    : app.add_flag_callback(option.spelling, [act] { act(std::nullopt); });
            // Each use acts at its place on the command line: the last of a single value
            // wins, repeated ones add up, and the first refusal is the one reported.
            added->trigger_on_parse();
        }
    }
    // CLI11 reads the arguments from the back.
    std::vector<std::string> reversed;
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
        reversed.push_back(FindOption(table, *argument) ? *argument : kShield + *argument);
    }
    try {
        app.parse(reversed);
    } catch (const Refused& refused) {
        if (auto earlier = RefusalOfSetAside(table, app.remaining())) return earlier;
        return refused.text;
    } catch (const CLI::ParseError&) {
        if (auto earlier = RefusalOfSetAside(table, app.remaining())) return earlier;
        // An option at the end that lacks its value.
        if (!arguments.empty()) {
            const TableOption* option = FindOption(table, arguments.back());
            if (option && option->takesValue) {
                if (auto refusal = option->action(std::nullopt)) return refusal;
            }
        }
        throw;
    }
    return RefusalOfSetAside(table, app.remaining());
}

std::string UsageRows(const OptionTable& table) {
    std::string usage;
    const std::string indent(kUsageIndent, ' ');
    const std::string helpIndent(table.helpColumn, ' ');
    for (const UsageRow& row : table.rows) {
        if (row.shown.empty()) continue;
        usage += indent + row.shown;
        const std::size_t width = kUsageIndent + row.shown.size();
        for (std::size_t i = 0; i < row.help.size(); ++i) {
            if (i == 0 && width < table.helpColumn) {
                usage += std::string(table.helpColumn - width, ' ') + row.help[i];
            } else {
                usage += "\n" + helpIndent + row.help[i];
            }
        }
        usage += "\n";
    }
    return usage;
}

}  // namespace kopa::tools
