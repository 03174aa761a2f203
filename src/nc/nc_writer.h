// The NC writer: the words and blocks of the NC program, and what only it changes. It owns
// the stream the program goes into while it is generated (the output file, or the
// intermediate file under -G and -D), the next N number, the last absolute point of -I,
// whether the first block (G90 or G91) is still to come, the pen whose texts are in force and
// where the last block ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/point.h"
#include "chaining/path_move.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_words.h"
#include "platform/console.h"
#include "platform/text_sink.h"

namespace kopa {

struct NcSettings {
    // The first N number, 0 for no N words (-N starts at 2). Wider than 16 bits so that long
    // programs keep counting past N32766 instead of wrapping.
    std::int32_t firstSequenceNumber = 0;
    NumberForm numberForm = NumberForm::Thousandths;
    bool incremental = false;   // -I
    MCode mCode = MCode::None;  // -M
    bool lathe = false;         // -G
    Point origin;               // the words measure from it
};

// The passes of one contour, as NcWriter::WritePasses writes them, numbered from 1.
class PassSequence {
  public:
    virtual ~PassSequence() = default;
    // True when every word of the pass fits its 32 bits, so that writing it cannot stop the run.
    virtual bool WordsFit(int pass) const = 0;
    // Writes the pass. In a batch (heldProgress not null) its progress marks go into
    // heldProgress instead of onto the console, and a failure that would stop the run (the
    // return to the contour's start in the file) stops nothing: the pass answers false.
    virtual bool Write(int pass, std::string* heldProgress) = 0;
    // The next pass begins a batch; a batch that is written once more starts from there again.
    virtual void RememberBatchStart() = 0;
    virtual void ReturnToBatchStart() = 0;
};

class NcWriter {
  public:
    // Words that do not fit or cannot be written stop the run; console takes the report.
    NcWriter(platform::TextSink& stream, platform::Console& console, const NcSettings& settings);
    NcWriter(const NcWriter&) = delete;
    NcWriter& operator=(const NcWriter&) = delete;

    NumberForm Form() const { return settings_.numberForm; }
    bool Numbering() const { return sequenceNumber_ != 0; }
    std::int32_t NextSequenceNumber() const { return sequenceNumber_; }
    Point LastAbsolute() const { return lastAbsolute_; }

    // The N word when numbering is on (the sequence number then grows by 2), else nothing.
    std::string NWord();
    // The Z word of a depth, in the number form of the run.
    std::string ZWord(double z);

    // The N word (when numbering is on) and then the text, unchanged, into the NC stream.
    void WriteNumbered(std::string_view text);
    // Every line of the text through WriteNumbered; a last line without its line end stays
    // open, so the next output continues it.
    void WriteTextLines(std::string_view text);

    // The X and Y words, absolute or (under -I) measured from the last absolute point written,
    // into the target: the NC stream, or the intermediate file of -Z.
    void WriteXY(platform::TextSink& target, double x, double y);
    void WriteZ(platform::TextSink& target, double z);
    // Never incremental.
    void WriteIJ(platform::TextSink& target, double i, double j);

    // The words of the first positioning block, to the start point (measured from the origin),
    // and its line end. A lathe program whose first block is an arc starts the arc there.
    void WriteStartBlock(Point startOffset);

    // A rapid block to the point: G00, its X and Y words and the line end.
    void WriteRapidTo(double x, double y);
    // A block of the code (G00, G01) and the Z word of the height, then the text: the line
    // end, or the plunge or retract text of a pen with its own.
    void WriteZMove(std::string_view code, double z, std::string_view text);
    // Blocks put together elsewhere in the bytes the stream stores, with the N words of the
    // sequence numbers from NextSequenceNumber() on when numbering is on: one write each, as
    // far as the stream takes them, the sequence number moved on past them. A stream that
    // failed stops the run.
    void WriteBlocks(std::string_view blocks, std::span<const std::size_t> blockEnds);
    // The passes 1 to lastPass. Where the stream has batches, the program reaches it in large
    // writes, with every failure where the writes of the single blocks would have met it:
    // a batch the stream did not take is written once more, pass by pass, and stops there.
    void WritePasses(PassSequence& passes, int lastPass);

    using TextWriter = void (NcWriter::*)(std::string_view);
    // The end text of the pen in force (when a pen was) and the start text of the new pen, each
    // through writeText; the new pen is then in force. Pen 0 has no start text: its start code
    // would be section 1, which holds the tolerance, not NC text.
    void WritePenChangeTexts(MachiningInfo& info, std::int16_t pen, TextWriter writeText);

    // One motion block with the pen texts it needs.
    void WriteMotionBlock(MachiningInfo& info, const PathMove& move);

  private:
    float WordValue(double value);
    void WriteIntegerWords(platform::TextSink& target, const std::string& words);
    // Under -J one word after the other; in thousandths the two in one piece, checked.
    void WriteWordPair(platform::TextSink& target, char first, float firstValue, char second,
                       float secondValue);
    void WriteMCodeLine();
    // The sequence number moves on past the N words of so many blocks when numbering is on.
    void CountNumberedBlocks(std::size_t blocks);

    platform::TextSink& stream_;
    platform::Console& console_;
    const NcSettings settings_;
    std::int32_t sequenceNumber_;  // the next N number, 0 for no N words
    Point lastAbsolute_;
    bool firstBlockPending_ = true;
    std::int16_t previousPen_ = 0;
    Point previousBlockEnd_;  // relative to the origin, X not doubled
};

}  // namespace kopa
