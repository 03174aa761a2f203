// DOS text files: CR LF on disk, one newline inside the program.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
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

class StagedOutput;

class DosTextWriter : public TextSink {
  public:
    // Returns nullptr when the file cannot be created.
    static std::unique_ptr<DosTextWriter> Create(const std::string& name);
    ~DosTextWriter();
    DosTextWriter(const DosTextWriter&) = delete;
    DosTextWriter& operator=(const DosTextWriter&) = delete;

    // Writes the text, every newline as CR LF. Returns false once any write has failed.
    bool Write(std::string_view text) override;
    // Writes text whose line ends are CR LF already (see WithDosLineEnds) exactly as one Write
    // call per piece would: pieceEnds holds the end of every piece, the last one at the end of
    // the text. Returns the index of the first piece after which the writer had failed, which
    // is then the last piece written, or the number of pieces when none failed.
    std::size_t WritePieces(std::string_view text, std::span<const std::size_t> pieceEnds) override;
    bool Failed() const { return failed_; }
    // Flushes and closes; false when anything written was lost.
    bool Close();

    // The writer sends its buffer to the file whenever it holds 64 KB, and a failed write shows
    // in the next call that tests it: that decides where a full disk stops a run. Many such
    // writes of a size that is no multiple of the page cost the system far more than a few
    // large ones, so a batch keeps in memory what Write would have sent (Write then cannot
    // fail) and EndBatch sends it in one write. Where that write fails, the writes of the batch
    // have to be made again, from the same calls: the writer then takes their bytes as written
    // up to where the file took no more, and fails the first write that would have sent more.
    //
    // False where the file is no plain file or a write past the file size limit would end the
    // process: the caller writes as usual then.
    bool BeginBatch() override;
    std::size_t BatchedBytes() const { return buffer_.size(); }
    // Writes of about this size cost the system least.
    static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
    bool BatchFull() const override { return BatchedBytes() >= kBatchBytes; }
    // False when the calls of the batch are to be made again.
    bool EndBatch() override;
    // Forgets the batch, for calls that are to be made again as they are.
    void AbandonBatch() override;

  private:
    friend class StagedOutput;
    explicit DosTextWriter(std::FILE* file);
    // What Write does with a full buffer, in each mode.
    void SendBuffer();
    void WriteToFile(std::string_view bytes);
    std::size_t Buffered() const { return buffer_.size() - held_; }

    enum class Mode { Direct, Batch, Repeat };

    std::FILE* file_;
    bool batchesPossible_ = false;
    Mode mode_ = Mode::Direct;
    // Bytes on their way to the file, line ends already CR LF; in a batch those before held_
    // are the ones Write has sent already.
    std::string buffer_;
    std::size_t held_ = 0;
    bool failed_ = false;
    long long sent_ = 0;  // bytes sent to the file so far, as Write sends them
    // Where the batch began, and where its write stopped when the file took no more.
    std::size_t batchStartBuffered_ = 0;
    long long batchStartSent_ = 0;
    long long fileTookUpTo_ = 0;
};

// The text with every newline as CR LF, as DosTextWriter::Write puts it into the file.
std::string WithDosLineEnds(std::string_view text);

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
    bool committed_ = false;
};

bool RemoveFile(const std::string& name);
bool RenameFile(const std::string& from, const std::string& to);
bool FileExists(const std::string& name);

// True when the two names lead to the same file as the DOS file system sees them: both taken
// from the root with "." and ".." folded, ignoring the case of the letters a to z, whether
// the files exist yet or not. Two names of one existing file (a link, a hard link, a short
// 8.3 name on Windows) count as the same too, also under another case of the link's name.
bool SameFileName(const std::string& first, const std::string& second);

}  // namespace kopa::platform
