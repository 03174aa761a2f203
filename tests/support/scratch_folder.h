// A fresh folder under the temporary directory for one test, removed afterwards.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kopa::testing {

class ScratchFolder {
  public:
    // The folder's name begins with the prefix, so that one left behind tells whose it was.
    explicit ScratchFolder(std::string_view prefix = "kopa-tools-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, std::string_view bytes) const;
    // The file's bytes; empty when it does not exist (see Exists).
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Every file under the folder by its name relative to the folder, with its bytes; a
    // symbolic link as "-> " and its target, a folder as "folder".
    std::map<std::string, std::string> Files() const;

  private:
    std::string path_;
};

}  // namespace kopa::testing

// The companions' tests name it from their own namespace.
namespace kopa::tools::testing {
using kopa::testing::ScratchFolder;
}  // namespace kopa::tools::testing
