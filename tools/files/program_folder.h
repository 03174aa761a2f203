// Where the running program lies: the companion programs find the converter and their PNG
// module beside themselves.
#pragma once

#include <string>

namespace kopa::tools {

// The folder of the running executable; empty when the system does not tell (Linux tells
// through /proc/self/exe).
std::string ProgramFolder();

}  // namespace kopa::tools
