// Switches into RunOptions, and the usage text.
#pragma once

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

std::string UsageText();

// `--help` (or `--HELP`, `-h`, `-H`) or `--version` as the only argument: prints the usage text
// or the version line and returns true. Anywhere else these are an output name or a switch like
// any other.
bool AnswerHelpOrVersion(platform::Console& console, const std::vector<std::string>& arguments);

}  // namespace kopa
