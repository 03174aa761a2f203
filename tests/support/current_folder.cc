/*
 * Enters a folder on construction and, on destruction, returns to the one recorded beforehand,
 * ignoring a failure to get back.
 */
#include "support/current_folder.h"

#include <system_error>

namespace kopa::testing {

ScopedCurrentFolder::ScopedCurrentFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

}  // namespace kopa::testing
