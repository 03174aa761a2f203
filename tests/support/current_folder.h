// The tests that run the converter inside their own process change its current folder.
#pragma once

#include <string>

namespace kopa::testing {

// Changes the current folder of the process; false when it cannot.
bool ChangeCurrentFolder(const std::string& folder);

}  // namespace kopa::testing
