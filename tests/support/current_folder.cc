#include "support/current_folder.h"

#include <filesystem>
#include <system_error>

namespace kopa::testing {

bool ChangeCurrentFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    return !error;
}

}  // namespace kopa::testing
