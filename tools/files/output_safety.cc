/*
 * Compares each output with the inputs and with the outputs before it, and words the first clash
 * as a message. SameFile asks the disk first and compares resolved names second; the second test
 * is what finds a clash between names of a file that does not exist yet, for which stat fails.
 */
#include "files/output_safety.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace kopa::tools {

namespace {

std::string ResolvedLowerCase(const std::string& name) {
    // Absolute first: of a relative name whose first folder does not exist, weakly_canonical
    // gives the name back unchanged.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    // Without an answer from the disk the dots are folded in the text alone: /a/../b becomes /b.
    if (error) resolved = absolute.lexically_normal();
    std::string text = resolved.string();
    // Other bytes, such as those of UTF-8 letters beyond ASCII, stay as they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

}  // namespace

bool SameFile(const std::string& first, const std::string& second) {
    // Two empty names would otherwise resolve to equal texts and count as a clash.
    if (first.empty() || second.empty()) return false;
    struct stat firstFile;
    struct stat secondFile;
    if (stat(first.c_str(), &firstFile) == 0 && stat(second.c_str(), &secondFile) == 0 &&
        firstFile.st_dev == secondFile.st_dev && firstFile.st_ino == secondFile.st_ino) {
        return true;
    }
    return ResolvedLowerCase(first) == ResolvedLowerCase(second);
}

std::optional<std::string> OutputOverInput(const std::vector<NamedFile>& inputs,
                                           const std::vector<NamedFile>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& output = outputs[i];
        auto refusal = [&](const NamedFile& other) {
            return output.role + " " + output.name + " is the same file as " + other.role + " " +
                   other.name + "; nothing was written";
        };
        for (const NamedFile& input : inputs) {
            if (SameFile(output.name, input.name)) return refusal(input);
        }
        // Looking back only tests each pair of outputs once, and the later one opens the message.
        for (std::size_t j = 0; j < i; ++j) {
            if (SameFile(output.name, outputs[j].name)) return refusal(outputs[j]);
        }
    }
    return std::nullopt;
}

}  // namespace kopa::tools
