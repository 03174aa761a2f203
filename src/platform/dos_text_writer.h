// DOS text files written: one newline inside the program, CR LF on disk.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace kopa::platform {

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
    // The writer's buffer, sent to the file whenever it holds this much.
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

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

}  // namespace kopa::platform
