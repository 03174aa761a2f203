// A folder of kopa-host's own under the temporary directory, in which the converter runs: its
// exchange file and working copies (jwc_temp.txt, kopa.$$2, kopa_tmp.$$$) never touch the
// user's folder, and the whole folder goes when the run ends. The files the converter opens by
// relative names keep their meaning: the machining information file is copied in and the NC
// program moved out under the same name, folders a name passes through are made inside when
// the user's folder has them, and a name that climbs out with ".." climbs inside a tree nested
// as deep as the names climb. A signal that ends kopa-host removes the folder too, and one
// left by a kopa-host killed outright is removed by the next run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kopa_host/host/signal_cleanup.h"

namespace kopa::tools {

class PrivateWorkFolder {
  public:
    // A folder for a converter that opens `names` (relative to the working folder, or
    // absolute); nothing, with `error` set, when none can be made.
    static std::unique_ptr<PrivateWorkFolder> Create(const std::vector<std::string>& names,
                                                     std::string& error);
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;

    // The converter's working folder.
    std::string Path() const;

    // Gives the converter the user's file of that name, when there is one. An absolute name
    // needs nothing.
    void CopyIn(const std::string& name);
    // Makes the folders the name passes through, as far as the user's folder has them, so that
    // the converter can create the file where the user's folder could take it.
    void PrepareFor(const std::string& name);
    // Puts the file the converter made under that name in the place of the user's file of that
    // name, as the converter puts its own output (the user's file stays as it was unless the
    // whole program reached it); returns an error text, empty also when the converter made none.
    std::string MoveOut(const std::string& name);

  private:
    PrivateWorkFolder(std::string root, std::string work);

    std::string root_;
    std::string work_;
    RemovedOnSignal removedOnSignal_;  // after the folder itself is gone
};

}  // namespace kopa::tools
