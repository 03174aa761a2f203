// Whole files as bytes, for fixtures and for what a run left behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kopa::testing {

// The file's bytes; empty when it cannot be read (a test then fails on what it expected).
std::string ReadFile(const std::filesystem::path& path);
// Throws std::runtime_error when the bytes cannot all be written.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kopa::testing

// The companions' tests name them from their own namespace.
namespace kopa::tools::testing {
using kopa::testing::ReadFile;
using kopa::testing::WriteFile;
}  // namespace kopa::tools::testing
