#include "nc/nc_writer.h"

#include <cmath>

#include "base/numbers.h"
#include "base/stop.h"
#include "machining_info/sections.h"
#include "platform/format.h"

namespace kopa {

// The settings are copied, but the stream and the console are held by reference and must outlive
// the writer.
NcWriter::NcWriter(platform::TextSink& stream, platform::Console& console,
                   const NcSettings& settings)
    : stream_(stream),
      console_(console),
      settings_(settings),
      sequenceNumber_(settings.firstSequenceNumber) {}

// The 32-bit value of a word. Every value read is finite, but a difference, a sum or a doubled
// lathe X of two huge ones can overflow; "Xinf" is no word a control can take, so the run stops
// as for a drawing value that does not fit.
float NcWriter::WordValue(double value) {
    const float word = NarrowToFloat(value);
    if (!std::isfinite(word)) StopWithError(console_, kErrorInputFormat);
    return word;
}

void NcWriter::WriteIntegerWords(platform::TextSink& target, const std::string& words) {
    if (!target.Write(words)) StopWithError(console_, kErrorFile);
}

void NcWriter::WriteWordPair(platform::TextSink& target, char first, float firstValue, char second,
                             float secondValue) {
    const NumberForm form = settings_.numberForm;
    if (form == NumberForm::DecimalPoint) {
        target.Write(Word(first, firstValue, form));
        target.Write(Word(second, secondValue, form));
    } else {
        // Joined first, so that the result of a single write covers both words.
        WriteIntegerWords(target, Word(first, firstValue, form) + Word(second, secondValue, form));
    }
}

std::string NcWriter::NWord() {
    // 0 means numbering is off, and it stays off because the counter is not advanced.
    if (sequenceNumber_ == 0) return std::string();
    std::string word = NWordOf(sequenceNumber_);
    sequenceNumber_ += 2;
    return word;
}

void NcWriter::CountNumberedBlocks(std::size_t blocks) {
    // Keeps the step of 2 used by NWord: three blocks move the counter from 10 to 16.
    if (sequenceNumber_ != 0) sequenceNumber_ += static_cast<std::int32_t>(2 * blocks);
}

std::string NcWriter::ZWord(double z) { return Word('Z', WordValue(z), settings_.numberForm); }

void NcWriter::WriteNumbered(std::string_view text) {
    if (sequenceNumber_ != 0) stream_.Write(NWord());
    stream_.Write(text);
}

void NcWriter::WriteTextLines(std::string_view text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            WriteNumbered(text.substr(start));  // the open last line, possibly empty
            return;
        }
        // The piece keeps its line feed, so the next N word begins a new line.
        WriteNumbered(text.substr(start, newline + 1 - start));
        start = newline + 1;
        // A text that ends with a line feed is finished here; another round would write an N word
        // with nothing after it.
        if (start == text.size()) return;
    }
}

void NcWriter::WriteXY(platform::TextSink& target, double x, double y) {
    const float absoluteX = WordValue(x);
    const float absoluteY = WordValue(y);
    float wordX = absoluteX;
    float wordY = absoluteY;
    // From (10, 0) to (12.5, -3) the words become 2.5 and -3. The differences go through WordValue
    // again because two finite floats can differ by more than a float holds.
    if (settings_.incremental) {
        wordX = WordValue(absoluteX - lastAbsolute_.x);
        wordY = WordValue(absoluteY - lastAbsolute_.y);
    }
    WriteWordPair(target, 'X', wordX, 'Y', wordY);
    // Remembered after the pair is written, whichever sink took it. For a lathe this X is already
    // doubled by the caller, unlike the one in previousBlockEnd_.
    if (settings_.incremental) {
        lastAbsolute_.x = absoluteX;
        lastAbsolute_.y = absoluteY;
    }
}

void NcWriter::WriteZ(platform::TextSink& target, double z) {
    if (settings_.numberForm == NumberForm::DecimalPoint) {
        target.Write(ZWord(z));
    } else {
        WriteIntegerWords(target, ZWord(z));
    }
}

void NcWriter::WriteIJ(platform::TextSink& target, double i, double j) {
    const float wordI = WordValue(i);
    const float wordJ = WordValue(j);
    WriteWordPair(target, 'I', wordI, 'J', wordJ);
}

void NcWriter::WriteStartBlock(Point startOffset) {
    // Lathe X words carry diameters.
    const double xScale = settings_.lathe ? 2.0 : 1.0;
    WriteXY(stream_, startOffset.x * xScale, startOffset.y);
    stream_.Write("\n");
    previousBlockEnd_ = startOffset;
}

void NcWriter::WriteRapidTo(double x, double y) {
    WriteNumbered("G00");
    WriteXY(stream_, x, y);
    stream_.Write("\n");
}

void NcWriter::WriteZMove(std::string_view code, double z, std::string_view text) {
    WriteNumbered(code);
    WriteZ(stream_, z);
    stream_.Write(text);
}

void NcWriter::WriteBlocks(std::string_view blocks, std::span<const std::size_t> blockEnds) {
    const std::size_t written = stream_.WritePieces(blocks, blockEnds);
    const bool failed = written < blockEnds.size();
    // The block the failure showed in was taken, with its N word.
    CountNumberedBlocks(failed ? written + 1 : written);
    if (failed) StopWithError(console_, kErrorFile);
}

void NcWriter::WritePasses(PassSequence& passes, int lastPass) {
    int pass = 1;
    while (pass <= lastPass) {
        if (!stream_.BeginBatch()) {
            passes.Write(pass++, nullptr);
            continue;
        }
        // The blocks of a pass move only the sequence number on; under -I they would move the
        // last point too, so those passes are written one by one.
        const std::int32_t sequenceNumberBefore = sequenceNumber_;
        passes.RememberBatchStart();
        const int firstPass = pass;
        std::string progress;
        bool returned = true;
        while (pass <= lastPass && !stream_.BatchFull() && !settings_.incremental &&
               passes.WordsFit(pass)) {
            returned = passes.Write(pass, &progress);
            if (!returned) break;
            ++pass;
        }
        if (returned && stream_.EndBatch()) {
            console_.Write(progress);
            // A pass whose words do not fit stops the run where it always did.
            if (pass == firstPass) passes.Write(pass++, nullptr);
            continue;
        }
        if (!returned) {
            stream_.AbandonBatch();
            ++pass;  // the pass that could not return is made again too
        }
        // The passes once more as they are: the writes that failed and the return that did
        // not succeed stop the run where they always did.
        sequenceNumber_ = sequenceNumberBefore;
        passes.ReturnToBatchStart();
        for (int again = firstPass; again < pass; ++again) passes.Write(again, nullptr);
    }
}

void NcWriter::WritePenChangeTexts(MachiningInfo& info, std::int16_t pen, TextWriter writeText) {
    if (previousPen_ != 0) {
        (this->*writeText)(
            SectionText(info, sections::PenSection(previousPen_, sections::PenText::End)));
    }
    if (pen != 0) {
        (this->*writeText)(SectionText(info, sections::PenSection(pen, sections::PenText::Start)));
    }
    previousPen_ = pen;
}

void NcWriter::WriteMCodeLine() {
    WriteNumbered("M0");
    stream_.Write(platform::FormatText("%d\n", static_cast<int>(settings_.mCode)));
}

void NcWriter::WriteMotionBlock(MachiningInfo& info, const PathMove& move) {
    const bool lathe = settings_.lathe;
    // Lathe X words carry diameters.
    const double xScale = lathe ? 2.0 : 1.0;
    const MotionType motionType = move.motionType;

    const float relativeX = move.end.x - settings_.origin.x;
    const float relativeY = move.end.y - settings_.origin.y;

    // Each text in one piece: with -N one N word before its first line only.
    if (move.pen != previousPen_) WritePenChangeTexts(info, move.pen, &NcWriter::WriteNumbered);
    const bool rapid = motionType == MotionType::RapidLine;
    if (settings_.mCode != MCode::None && rapid) WriteMCodeLine();
    // Written once per writer, after the pen texts and any M line. An absolute lathe program gets
    // neither code.
    if (firstBlockPending_) {
        firstBlockPending_ = false;
        if (settings_.incremental) {
            WriteNumbered("G91");
        } else if (!lathe) {
            WriteNumbered("G90");
        }
    }
    WriteNumbered("G0");
    // The number of the MotionType completes the G word, so the enum values are part of the
    // output.
    stream_.Write(platform::FormatText("%d", static_cast<int>(motionType)));
    WriteXY(stream_, relativeX * xScale, relativeY);

    if (motionType == MotionType::ArcCw || motionType == MotionType::ArcCcw) {
        const ElementRecord& arc = move.element;
        // Arc records run counterclockwise from point 1 to point 2; a clockwise move therefore
        // begins at point 2, and the centre offset is taken from there.
        const bool fromFirstPoint = motionType == MotionType::ArcCcw;
        const float startX = fromFirstPoint ? arc.x1 : arc.x2;
        const float startY = fromFirstPoint ? arc.y1 : arc.y2;
        if (!lathe) {
            WriteIJ(stream_, arc.cx - startX, arc.cy - startY);
        } else {
            // The centre and the arc's start, both from the origin; the rewrite makes them
            // I/K and U/W.
            WriteIJ(stream_, (arc.cx - settings_.origin.x) * 2.0, arc.cy - settings_.origin.y);
            WriteIJ(stream_, previousBlockEnd_.x * 2.0, previousBlockEnd_.y);
        }
    }
    // The tail text also brings the block's line end, just a line feed for pen 0, so the closing M
    // line must come after it.
    stream_.Write(PenTailText(info, move.pen));
    if (settings_.mCode != MCode::None && rapid) WriteMCodeLine();
    // Updated last: the lathe arc above reads the end of the block before as its own start.
    previousBlockEnd_ = Point{relativeX, relativeY};
}

}  // namespace kopa
