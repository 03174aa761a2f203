// One run of the converter, from the banner to the exit status.
#pragma once

#include <string>
#include <vector>

#include "base/element_capacity.h"
#include "platform/console.h"

namespace kopa {

// arguments: everything after the program name. Works in the current folder, writes the
// console text to console and returns the exit status; every file it opened is closed.
// `elementCapacity`: the lines, arcs and depth notes the run's table holds, at most
// kLargestElementCapacity; more in the exchange file is error 4.
int RunKopa(const std::vector<std::string>& arguments, platform::Console& console,
            int elementCapacity = kProgramElementCapacity);

}  // namespace kopa
