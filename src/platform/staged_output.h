// The program's output, written aside and put in place only once the run cannot fail.
#pragma once

#include <memory>
#include <string>

#include "platform/dos_text_writer.h"

namespace kopa::platform {

// An output written where it cannot harm the file of its name, and put in that file's place
// only by Commit: until then, and after any failure but one during Commit's copy, the file of
// that name stays as it was.
//
// A plain file with one name (also the target of a symbolic link, which stays a link) is
// written beside it, as name + kUnfinishedSuffix (another free name where a leftover of that
// name cannot be removed), and renamed over it; where the rename is refused (a folder with the
// sticky bit) the program is copied into the file. A file with further hard links, a pipe, and
// a file beside which no file can be made are written into a temporary file of the system's
// temporary folder and copied into the output at the end, so that a reader of a pipe gets a
// whole program or nothing. A device (/dev/null, a serial line, /dev/full) holds nothing to
// keep and is written as the program is made.
class StagedOutput {
  public:
    static constexpr const char* kUnfinishedSuffix = ".kopa-tmp";

    // Returns nullptr when the output cannot be written: an existing file that cannot be opened
    // for writing, a folder, or no place for the program.
    static std::unique_ptr<StagedOutput> Create(const std::string& name);
    // The file beside the output that Create uses, and removes when it is left over from a run
    // that was killed.
    static std::string UnfinishedName(const std::string& name);

    // Removes the staged program unless it was committed.
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    DosTextWriter& Writer() { return *writer_; }
    // Closes the staged program; false when anything written was lost.
    bool Close() { return writer_->Close(); }
    // Closes the staged program and gives it the output's place (a new file there takes over
    // the old one's permission bits). False when the program was incomplete or could not take
    // that place: the output is then as it was, but where the copy into it failed part-way.
    bool Commit();

  private:
    StagedOutput() = default;
    bool CopyIntoOutput();

    std::unique_ptr<DosTextWriter> writer_;
    std::string name_;           // the file that is replaced: a symbolic link's target
    std::string temporaryName_;  // empty for a device
    bool besideOutput_ = false;  // renamed over the output, else copied into it
    bool outputExists_ = false;
    int heldOutput_ = -1;  // the existing output, open for writing since Create (not on Windows)
};

}  // namespace kopa::platform
