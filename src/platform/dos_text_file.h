// DOS text files: CR LF on disk, one newline inside the program.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace kopa::platform {

// A line is read in pieces of at most this many characters, as a 400-byte line buffer holds.
inline constexpr std::size_t kLinePieceLimit = 399;

using FilePosition = long long;

class DosTextReader {
  public:
    // Returns nullptr when the file cannot be opened for reading.
    static std::unique_ptr<DosTextReader> Open(const std::string& name);
    ~DosTextReader();
    DosTextReader(const DosTextReader&) = delete;
    DosTextReader& operator=(const DosTextReader&) = delete;

    // Reads the next piece of a line: at most kLinePieceLimit characters, ending with its newline
    // when the line ended within them. A carriage return before a line feed is dropped. The piece
    // stops at a NUL byte, as a C string would. Returns false at the end of the file.
    bool ReadLine(std::string& line);
    // The same piece without copying where it can: the view stays valid until the next read;
    // storage holds the piece when it had to be put together.
    bool ReadLine(std::string_view& line, std::string& storage);

    bool Rewind();
    std::optional<FilePosition> Tell();
    bool Seek(FilePosition position);

  private:
    explicit DosTextReader(std::FILE* file);
    // Fills the buffer with the bytes that follow it in the file; false at the end.
    bool Fill();

    std::FILE* file_;
    // Our own buffer: a pass over a contour returns to a position that usually still lies
    // in it, so reading a contour again costs no system call.
    std::string buffer_;
    FilePosition bufferStart_ = 0;  // file position of buffer_[0]
    std::size_t index_ = 0;         // next byte to read in buffer_
};

struct StagedFile;

class DosTextWriter : public TextSink {
  public:
    // Returns nullptr when the file cannot be created.
    static std::unique_ptr<DosTextWriter> Create(const std::string& name);
    ~DosTextWriter();
    DosTextWriter(const DosTextWriter&) = delete;
    DosTextWriter& operator=(const DosTextWriter&) = delete;

    // Writes the text, every newline as CR LF. Returns false once any write has failed.
    bool Write(std::string_view text) override;
    bool Failed() const { return failed_; }
    // Flushes and closes; false when anything written was lost.
    bool Close();

  private:
    friend StagedFile CreateStagedFile(const std::string& name, const std::string& temporaryName);
    explicit DosTextWriter(std::FILE* file);
    void FlushBuffer();

    std::FILE* file_;
    std::string pending_;  // bytes on their way to the file, line ends already CR LF
    bool failed_ = false;
};

// A file written under a temporary name beside the file it is to replace, so that the file of
// that name stays as it was until the new one is complete.
struct StagedFile {
    std::unique_ptr<DosTextWriter> writer;  // nullptr when the file cannot be written at all
    std::string temporaryName;              // empty when the file is written in place
};

// Creates temporaryName, a new file that replaces name later. Where a new file cannot take
// the place of the existing one without changing what the name leads to (a link, a device, a
// pipe, a file with further hard links), where the existing one cannot be opened for writing,
// and where no file can be made beside it, the file is created under name itself, as
// DosTextWriter::Create does.
StagedFile CreateStagedFile(const std::string& name, const std::string& temporaryName);
// Gives the closed staged file the name, in place of the file there, whose permission bits it
// takes over. On failure the file of that name stays as it was.
bool ReplaceWithStagedFile(const std::string& temporaryName, const std::string& name);

bool RemoveFile(const std::string& name);
bool RenameFile(const std::string& from, const std::string& to);
bool FileExists(const std::string& name);

// True when the two names lead to the same file as the DOS file system sees them: both taken
// from the root with "." and ".." folded, ignoring the case of the letters a to z, whether
// the files exist yet or not. Two names of one existing file (a link, a hard link, a short
// 8.3 name on Windows) count as the same too, also under another case of the link's name.
bool SameFileName(const std::string& first, const std::string& second);

}  // namespace kopa::platform
