/*
 * Copies a file's bytes into a string, without translating line ends.
 */
#include "files/whole_file.h"

#include <fstream>
#include <sstream>

namespace kopa::tools {

std::string ReadWholeFile(const std::string& path, bool& found) {
    std::ifstream file(path, std::ios::binary);
    found = static_cast<bool>(file);
    std::ostringstream content;
    // An empty file sets the fail bit of `content` here, and the result is still the empty string.
    if (found) content << file.rdbuf();
    return content.str();
}

}  // namespace kopa::tools
