/*
 * Reads and writes whole files in binary mode, so line ends and Shift-JIS bytes pass unchanged.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kopa::testing {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // After a failed open there is nothing to copy, so the string stays empty.
    content << file.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kopa::testing
