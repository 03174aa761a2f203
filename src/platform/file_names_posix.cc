#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_names.h"

namespace kopa::platform {

namespace {

namespace fs = std::filesystem;

char LowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& first, const std::string& second) {
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](char a, char b) { return LowerCase(a) == LowerCase(b); });
}

// The name with the current folder in front and "." and ".." folded, as DOS resolves it. A
// relative name must never meet an absolute one: "KOPA.CFG" would not compare equal with the
// resolved kopa.cfg.
fs::path AbsoluteName(const std::string& name) {
    std::error_code error;
    const fs::path absolute = fs::absolute(name, error);
    return (error ? fs::path(name) : absolute).lexically_normal();
}

// The existing files a name stands for when the case of a to z does not count: every
// component that does not exist as written is looked up among the entries of its folder.
void CollectExistingSpellings(const fs::path& folder, fs::path::const_iterator component,
                              fs::path::const_iterator end, std::vector<fs::path>& found) {
    if (component == end) {
        found.push_back(folder);
        return;
    }
    const fs::path& part = *component;
    const auto next = std::next(component);
    if (part.empty()) {  // a trailing separator
        CollectExistingSpellings(folder, next, end, found);
        return;
    }
    std::error_code error;
    const fs::path asWritten = folder / part;
    if (fs::symlink_status(asWritten, error).type() != fs::file_type::not_found && !error) {
        CollectExistingSpellings(asWritten, next, end, found);
        return;
    }
    const std::string wanted = part.string();
    for (fs::directory_iterator entry(folder, error), last; !error && entry != last;
         entry.increment(error)) {
        if (EqualIgnoringCase(entry->path().filename().string(), wanted)) {
            CollectExistingSpellings(entry->path(), next, end, found);
        }
    }
}

std::vector<fs::path> ExistingSpellings(const fs::path& absolute) {
    std::vector<fs::path> found;
    if (!absolute.has_root_directory()) return found;
    CollectExistingSpellings(absolute.root_path(), std::next(absolute.begin()), absolute.end(),
                             found);
    return found;
}

// Links resolved as far as the name exists; the rest as written.
std::string Resolved(const fs::path& absolute) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute : resolved).generic_string();
}

}  // namespace

bool SameFileName(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return false;
    std::error_code error;
    if (fs::equivalent(first, second, error) && !error) return true;
    const fs::path firstAbsolute = AbsoluteName(first);
    const fs::path secondAbsolute = AbsoluteName(second);
    // A name that does not exist yet compares by its spelling.
    if (EqualIgnoringCase(firstAbsolute.generic_string(), secondAbsolute.generic_string()) ||
        EqualIgnoringCase(Resolved(firstAbsolute), Resolved(secondAbsolute))) {
        return true;
    }
    // Links, and another case of a link's name.
    const std::vector<fs::path> firstFiles = ExistingSpellings(firstAbsolute);
    if (firstFiles.empty()) return false;
    for (const fs::path& secondFile : ExistingSpellings(secondAbsolute)) {
        for (const fs::path& firstFile : firstFiles) {
            if (fs::equivalent(firstFile, secondFile, error) && !error) return true;
        }
    }
    return false;
}

}  // namespace kopa::platform
