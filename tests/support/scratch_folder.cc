/*
 * Makes a uniquely named folder on construction, resolves names against it for reading and
 * writing, and deletes it with its contents on destruction. The byte work is left to ReadFile and
 * WriteFile, and errors during removal are ignored.
 */
#include "support/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/file_bytes.h"

namespace kopa::testing {

ScratchFolder::ScratchFolder(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset: the prefix "kopa-host" then gives "/tmp/kopa-host-XXXXXX",
    // whose X's mkdtemp replaces in place.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                          std::string(prefix) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A test may have made the folder read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::Write(const std::string& name, std::string_view bytes) const {
    WriteFile(PathOf(name), bytes);
}

std::string ScratchFolder::Read(const std::string& name) const { return ReadFile(PathOf(name)); }

bool ScratchFolder::Exists(const std::string& name) const {
    return std::filesystem::exists(PathOf(name));
}

std::map<std::string, std::string> ScratchFolder::Files() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path_)) {
        const std::string name = fs::relative(entry.path(), path_).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be listed as "folder".
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            files[name] = "folder";
        } else {
            files[name] = Read(name);
        }
    }
    return files;
}

}  // namespace kopa::testing
