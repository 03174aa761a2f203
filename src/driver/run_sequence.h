// One run of the converter, from the banner to the exit status.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace kopa {

// arguments: everything after the program name. Works in the current folder, writes the
// console text to console and returns the exit status; every file it opened is closed.
int RunKopa(const std::vector<std::string>& arguments, platform::Console& console);

}  // namespace kopa
