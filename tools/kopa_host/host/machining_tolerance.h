// The joining tolerance of the machining information file, read by the converter's own rules,
// so that kopa-host joins contours exactly as it does.
#pragma once

#include <optional>
#include <string>

namespace kopa::tools {

// Section 1 of the file, read as the converter opens it; nothing when the converter would stop
// there (a file it cannot open, or one it finds wrong), which it then reports itself.
std::optional<double> MachiningTolerance(const std::string& fileName);

}  // namespace kopa::tools
