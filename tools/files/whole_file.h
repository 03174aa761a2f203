// A file read whole, as the companions read drawings, programs and the written-back exchange file.
#pragma once

#include <string>

namespace kopa::tools {

// The file's bytes; `found` says whether it could be opened (an empty file is found).
std::string ReadWholeFile(const std::string& path, bool& found);

}  // namespace kopa::tools
