// What file names lead to, and the operations on names alone.
#pragma once

#include <cstdio>
#include <string>

namespace kopa::platform {

inline bool RemoveFile(const std::string& name) { return std::remove(name.c_str()) == 0; }

inline bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// True when the two names lead to the same file as the DOS file system sees them: both taken
// from the root with "." and ".." folded, ignoring the case of the letters a to z, whether
// the files exist yet or not. Two names of one existing file (a link, a hard link, a short
// 8.3 name on Windows) count as the same too, also under another case of the link's name.
bool SameFileName(const std::string& first, const std::string& second);

}  // namespace kopa::platform
