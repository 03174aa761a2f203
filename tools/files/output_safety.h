// Outputs that would be written over an input, or over another output: both programs refuse
// such a run before they write anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kopa::tools {

// kopa-host and kopa-view end with this status when they refuse to write a file.
inline constexpr int kStatusRefusedOutput = 77;

struct NamedFile {
    std::string role;  // "the drawing", "the SVG picture", ...
    std::string name;
};

// Two names of one file: the same file on disk (device and inode), or the same absolute name
// once resolved, ignoring the case of the letters a to z as the converter does.
bool SameFile(const std::string& first, const std::string& second);

// The first output that is one of the inputs or an output named before it, in words; nothing
// when every output is a file of its own. Empty names are passed by.
std::optional<std::string> OutputOverInput(const std::vector<NamedFile>& inputs,
                                           const std::vector<NamedFile>& outputs);

}  // namespace kopa::tools
