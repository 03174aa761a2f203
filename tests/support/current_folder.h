// The tests that run a program inside their own process move it into the run's folder.
#pragma once

#include <filesystem>

namespace kopa::testing {

// In the folder for as long as it lives, back in the previous one when it ends: also when an
// assertion ends the test in between, so that the next test does not start in a removed folder.
class ScopedCurrentFolder {
  public:
    // Throws std::filesystem::filesystem_error when the folder cannot be entered.
    explicit ScopedCurrentFolder(const std::filesystem::path& folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

}  // namespace kopa::testing
