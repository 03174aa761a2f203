// A fresh folder under the temporary directory for one test, removed afterwards.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kopa::tools::testing {

class ScratchFolder {
  public:
    ScratchFolder();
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

}  // namespace kopa::tools::testing
