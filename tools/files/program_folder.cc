/*
 * Reads the link to the running program and cuts off its file name.
 */
#include "files/program_folder.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace kopa::tools {

std::string ProgramFolder() {
    char self[PATH_MAX];
    // readlink writes no terminating NUL, so one byte stays free for it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    self[length] = '\0';
    return std::filesystem::path(self).parent_path().string();
}

}  // namespace kopa::tools
