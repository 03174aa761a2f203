/*
 * Gives a test its own directory, made by the constructor and deleted with its contents by the
 * destructor. Names passed to the methods are joined to that path, and file bytes go through
 * binary streams so CR LF survives unchanged. Files takes a snapshot of the whole tree, which a
 * test can compare before and after a run.
 */
#include "support/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kopa::tools::testing {

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kopa-tools-test-XXXXXX";
    // mkdtemp fills in the six X in place, so the string must be writable and path_ is taken from
    // it only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload reports a file system failure without throwing; an exception leaving
    // a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::Write(const std::string& name, std::string_view bytes) const {
    std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + PathOf(name));
}

std::string ScratchFolder::Read(const std::string& name) const {
    std::ifstream file(PathOf(name), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool ScratchFolder::Exists(const std::string& name) const {
    return std::filesystem::exists(PathOf(name));
}

std::map<std::string, std::string> ScratchFolder::Files() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path_)) {
        const std::string name = fs::relative(entry.path(), path_).string();
        // Links are tested first because is_directory follows them and would record a link to a
        // folder as "folder".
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

}  // namespace kopa::tools::testing
