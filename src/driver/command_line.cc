/*
 * Turns switch arguments into fields of RunOptions and stops the run at the first one it cannot
 * accept. ParseCommandLine hands the arguments before the last to ApplySwitch, which changes the
 * options at once: where two switches set the same field the later one wins, and a stop leaves the
 * earlier ones applied. Combinations are tested after the loop, so the order of the switches does
 * not matter to them. AnswerHelpOrVersion has to be asked first, because ParseCommandLine would
 * pass over a lone --help as the output name.
 */
#include "driver/command_line.h"

#include "base/stop.h"
#include "base/texts.h"
#include "kopa_version.h"
#include "platform/format.h"

namespace kopa {

namespace {

// The second argument must be a capital ASCII letter; its small form is found by offset, so 'D'
// matches both D and d.
bool IsLetter(char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }

// Past the end it gives a null character, so "-" or "-M" needs no length check: "-" matches no
// letter and is refused.
char CharacterAt(const std::string& text, std::size_t index) {
    return index < text.size() ? text[index] : '\0';
}

// Applies one switch; false when its letter is not in the table (-D without 1 or 2 included).
bool ApplySwitch(RunOptions& options, platform::Console& console, const std::string& argument) {
    const char letter = CharacterAt(argument, 1);
    const char parameter = CharacterAt(argument, 2);
    if (std::optional<std::string> name = ConfigSwitchName(argument)) {
        options.configSource = ConfigSource::Switch;
        options.configFileName = std::move(*name);
        return true;
    }
    if (IsLetter(letter, 'D')) {
        if (parameter == '1') {
            options.delimiter = BlockDelimiter::Semicolon;
            return true;
        }
        if (parameter == '2') {
            options.delimiter = BlockDelimiter::SemicolonAndLineEnd;
            return true;
        }
        return false;  // no later letter can match a D
    }
    if (IsLetter(letter, 'E')) {
        options.noBreakMark = true;
    } else if (IsLetter(letter, 'G')) {
        options.lathe = true;
    } else if (IsLetter(letter, 'I')) {
        options.incremental = true;
    } else if (IsLetter(letter, 'J')) {
        options.decimalPoint = true;
    } else if (IsLetter(letter, 'K')) {
        options.noNotes = true;
    } else if (IsLetter(letter, 'M')) {
        // The digit itself becomes the enum value, so -m2 gives 2, MCode::M02. A missing or other
        // parameter, as in -M7, gives M00.
        options.mCode = (parameter >= '1' && parameter <= '3') ? static_cast<MCode>(parameter - '0')
                                                               : MCode::M00;
    } else if (IsLetter(letter, 'N')) {
        options.numbered = true;
    } else if (IsLetter(letter, 'S')) {
        // Assigned rather than set to true, so that a later -S0 or -S2 takes back an earlier -S.
        options.forceJoin = parameter != '0' && parameter != '2';
    } else if (IsLetter(letter, 'T')) {
        options.testMode = true;
        console.Write(texts::kTestModeLine);
    } else if (IsLetter(letter, 'Z')) {
        options.depthMode = true;
    } else {
        return false;
    }
    return true;
}

[[noreturn]] void RefuseCombination(platform::Console& console, const char* line) {
    StopWithError(console, kErrorSwitch, line);
}

}  // namespace

void ParseCommandLine(RunOptions& options, platform::Console& console,
                      const std::vector<std::string>& arguments) {
    // Written as i + 1 so that an empty list ends the loop at once; size() - 1 would wrap round to
    // a huge number.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (CharacterAt(argument, 0) != '-') {
            StopWithError(console, kErrorSwitchForm, UsageText());
        }
        if (!ApplySwitch(options, console, argument)) {
            StopWithError(
                console, kErrorSwitch,
                platform::FormatText(texts::kUnknownSwitch, argument.c_str() + 1) + UsageText());
        }
    }
    // The first forbidden pair found is the one reported: -Z -I -G stops here and the depth tests
    // are not reached.
    if (options.incremental && options.lathe) {
        RefuseCombination(console, texts::kRefusedIncrementalLathe);
    }
    if (options.depthMode && options.incremental) {
        RefuseCombination(console, texts::kRefusedDepthIncremental);
    }
    if (options.depthMode && options.lathe) {
        RefuseCombination(console, texts::kRefusedDepthLathe);
    }
    // Under -D the depth expansion would read the file its own blocks go into.
    if (options.depthMode && options.delimiter != BlockDelimiter::LineEnd) {
        RefuseCombination(console, texts::kRefusedDepthDelimiter);
    }
}

bool AnswerHelpOrVersion(platform::Console& console, const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return false;
    // No host passes these as the name of a program: alone they can only ask for help.
    const std::string& only = arguments[0];
    if (only == "--help" || only == "--HELP" || only == "-h" || only == "-H") {
        console.Write(UsageText());
        return true;
    }
    if (arguments[0] == "--version") {
        console.Write(platform::FormatText(texts::kVersionLine, kVersion));
        return true;
    }
    return false;
}

// An empty name is not the same as no value: a bare -C still counts as the switch and sets
// ConfigSource::Switch. Longer names are cut without a message.
std::optional<std::string> ConfigSwitchName(const std::string& argument) {
    if (CharacterAt(argument, 0) != '-' || !IsLetter(CharacterAt(argument, 1), 'C')) {
        return std::nullopt;
    }
    return argument.size() > 2 ? argument.substr(2, kConfigSwitchNameLimit) : std::string();
}

std::string UsageText() {
    static const char* const kUsageLines[] = {
        texts::kUsageStart, texts::kUsageForm, texts::kUsageSwitches, texts::kUsageN,
        texts::kUsageS,     texts::kUsageI,    texts::kUsageM,        texts::kUsageJ,
        texts::kUsageG,     texts::kUsageD,    texts::kUsageC,        texts::kUsageZ,
    };
    std::string text;
    // Nothing is put between the texts, so any line end has to be part of them.
    for (const char* line : kUsageLines) text += line;
    return text;
}

}  // namespace kopa
