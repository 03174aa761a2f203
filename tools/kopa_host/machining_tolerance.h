// The joining tolerance of the machining information file the converter will read, found and
// read by the converter's own rules, so that kopa-host joins contours exactly as it does.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kopa::tools {

// The file the converter opens: a drawing's "_CFG" text wins over the last -C switch, and
// without either it is kopa.cfg. `noteName` is the drawing's, in its Shift-JIS bytes.
std::string MachiningInfoFileName(const std::vector<std::string>& converterArguments,
                                  const std::optional<std::string>& noteName);

// Section 1 of the file, read as the converter opens it; nothing when the converter would stop
// there (a file it cannot open, or one it finds wrong), which it then reports itself.
std::optional<double> MachiningTolerance(const std::string& fileName);

}  // namespace kopa::tools
