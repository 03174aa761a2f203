// Switches into RunOptions, and the usage text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_options.h"
#include "platform/console.h"

namespace kopa {

// Reads every switch (all arguments but the last) in order, then refuses the forbidden
// combinations. Returns only when every switch was accepted; otherwise the run stops with
// status 10 or 11.
void ParseCommandLine(RunOptions& options, platform::Console& console,
                      const std::vector<std::string>& arguments);

// The name a -C switch (or -c) gives the machining information file: the characters after the
// letter, at most kConfigSwitchNameLimit of them. Nothing when the argument is no -C switch.
std::optional<std::string> ConfigSwitchName(const std::string& argument);

std::string UsageText();

// `--help` (or `--HELP`, `-h`, `-H`) or `--version` as the only argument: prints the usage text
// or the version line and returns true. Anywhere else these are an output name or a switch like
// any other.
bool AnswerHelpOrVersion(platform::Console& console, const std::vector<std::string>& arguments);

}  // namespace kopa
