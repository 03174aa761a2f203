#include "depth/depth_passes.h"

#include <cmath>
#include <optional>
#include <vector>

#include "depth/contour_blocks.h"
#include "depth/intermediate_file.h"
#include "driver/errors.h"
#include "exchange/numbers.h"
#include "machining_info/machining_info_file.h"
#include "nc/motion_block.h"
#include "nc/nc_words.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

// The pen tail, plunge and retract texts of depth mode are 50-byte buffers.
constexpr std::size_t kPassTextLimit = 49;
constexpr int kMostPasses = 32767;

struct ReaderState {
    platform::FilePosition contourStartPos = 0;
    std::string contourStartLine;
    std::string lastMotionLine;
    std::string previousMotionLine;
    bool rapidSeen = false;
    // What every pass reads from contourStartPos on: the motion lines, and how many lines there
    // are up to the depth line, which a pass counts in its progress marks.
    std::vector<ContourBlocks::Line> contourLines;
    std::size_t contourLinesRead = 0;
};

// The lines from here on are those of the next contour.
void StartContourAfterThisLine(ReaderState& reader) {
    reader.contourLines.clear();
    reader.contourLinesRead = 0;
}

platform::FilePosition RememberPosition(Run& run) {
    const std::optional<platform::FilePosition> position = run.files.intermediateInput->Tell();
    if (!position) FailWithError(run, kErrorFile);
    return *position;
}

void ReturnTo(Run& run, platform::FilePosition position) {
    if (!run.files.intermediateInput->Seek(position)) FailWithError(run, kErrorFile);
}

// "G00" and the X/Y words of a start line or rapid line.
void WriteRapidBlock(Run& run, std::string_view line) {
    platform::DosTextWriter& output = *run.files.output;
    WriteNumbered(run, "G00");
    const path_file::NumberField xField = path_file::ReadNumberField(line, path_file::kCodeBytes);
    const path_file::NumberField yField = path_file::ReadNumberField(line, xField.stop + 1);
    float x = NarrowToFloat(ConvertDecimal(xField.field));
    float y = NarrowToFloat(ConvertDecimal(yField.field));
    if (run.options.decimalPoint == 0) {
        x /= 1000.0f;
        y /= 1000.0f;
    }
    WriteXY(run, output, x, y);
    output.Write("\n");
}

// Every line of the pen texts gets its own N word here.
void WritePenChange(Run& run) { WritePenChangeTexts(run, WriteTextLines); }

struct PassTexts {
    std::string tail;
    std::string plunge;
    std::string retract;
    float step = 0.0f;
};

std::string PassText(Run& run, int code) {
    FetchSection(run, code);
    if (run.info.sectionText.size() > kPassTextLimit) FailOnSection(run, code);
    return run.info.sectionText;
}

PassTexts FetchPassTexts(Run& run, int pen) {
    PassTexts texts;
    // Pen 0's tail code would be section 3; its blocks end their lines instead.
    texts.tail = pen == 0 ? std::string("\n") : PassText(run, pen * 10 + 3);
    texts.plunge = PassText(run, pen * 10 + 4);
    texts.retract = PassText(run, pen * 10 + 5);
    const int stepCode = pen * 10 + 6;
    FetchSection(run, stepCode);
    texts.step = NarrowToFloat(SectionNumber(run.info.sectionText));
    if (!std::isfinite(texts.step)) FailOnSection(run, stepCode);
    return texts;
}

// Everything the passes of one contour repeat.
struct ContourPasses {
    PassTexts texts;
    int passCount = 0;
    float remainder = 0.0f;  // the depth of a last, shorter pass; 0: none
    float approachHeight = 0.0f;
    platform::FilePosition start = 0;             // where the contour's lines begin in the file
    path_file::LinePoint startPoint{0.0f, 0.0f};  // where the tool returns for every pass
    ContourBlocks blocks;
    std::string dots;    // the progress marks of a pass, one for every line it reads
    std::string commas;  // those of the last, shorter pass

    // Passes 1 to passCount, then the shorter one.
    int LastPass() const { return passCount + (remainder != 0.0f ? 1 : 0); }
};

// The motion blocks of one pass. progress: where the progress marks go, the console when null.
void CutContour(Run& run, ContourBlocks& blocks, float straightDepth, const std::string& marks,
                std::string* progress) {
    const std::string straightDepthWord = ZWord(run, straightDepth);
    std::int32_t& sequenceNumber = run.options.sequenceNumber;
    const std::string_view text = blocks.Compose(straightDepthWord, sequenceNumber);
    const std::size_t written = run.files.output->WritePieces(text, blocks.BlockEnds());
    const std::size_t numbered = written < blocks.BlockCount() ? written + 1 : written;
    if (sequenceNumber != 0) sequenceNumber += static_cast<std::int32_t>(2 * numbered);
    if (written < blocks.BlockCount()) FailWithError(run, kErrorFile);
    if (progress != nullptr) {
        *progress += marks;
    } else {
        run.console.Write(marks);
    }
}

void WriteRapidHeightBlock(Run& run) {
    WriteNumbered(run, "G00");
    WriteZ(run, *run.files.output, run.state.rapidHeight);
    run.files.output->Write("\n");
}

void WriteReturnBlock(Run& run, const ContourPasses& contour) {
    WriteNumbered(run, "G00");
    WriteXY(run, *run.files.output, contour.startPoint.x, contour.startPoint.y);
    run.files.output->Write("\n");
}

void WriteApproachBlock(Run& run, float approachHeight) {
    WriteNumbered(run, "G00");
    WriteZ(run, *run.files.output, approachHeight);
    run.files.output->Write("\n");
}

void WriteZBlockWithText(Run& run, float z, const std::string& text) {
    WriteNumbered(run, "G01");
    WriteZ(run, *run.files.output, z);
    run.files.output->Write(text);
}

// The depth a pass cuts at, from that of the pass before.
float DepthOfPass(const ContourPasses& contour, int pass, float depthBefore) {
    return depthBefore + (pass <= contour.passCount ? contour.texts.step : contour.remainder);
}

// One pass, from the return to the contour's start in the file to the retract. In a batch
// (progress not null) a failed return stops nothing: the pass answers false.
bool WritePass(Run& run, ContourPasses& contour, int pass, float& passDepth,
               std::string* progress) {
    if (progress != nullptr) {
        if (!run.files.intermediateInput->Seek(contour.start)) return false;
    } else {
        ReturnTo(run, contour.start);
    }
    passDepth = DepthOfPass(contour, pass, passDepth);
    if (pass <= contour.passCount) {
        WriteApproachBlock(run, contour.approachHeight);
        WriteZBlockWithText(run, passDepth, contour.texts.plunge);
        CutContour(run, contour.blocks, passDepth, contour.dots, progress);
        WriteZBlockWithText(run, contour.approachHeight, contour.texts.retract);
        WriteRapidHeightBlock(run);
        if (pass != contour.passCount) WriteReturnBlock(run, contour);
    } else {
        WriteReturnBlock(run, contour);
        WriteApproachBlock(run, contour.approachHeight);
        WriteZBlockWithText(run, passDepth, contour.texts.plunge);
        // The last pass cuts exactly at the depth, whatever the sum of the steps gave.
        CutContour(run, contour.blocks, run.state.zDepth, contour.commas, progress);
        WriteZBlockWithText(run, contour.approachHeight, contour.texts.retract);
    }
    return true;
}

// A pass in a batch must not stop the run: every word it writes has to fit its 32 bits.
bool WordsOfPassFit(const Run& run, const ContourPasses& contour, int pass, float passDepth) {
    return std::isfinite(contour.approachHeight) && std::isfinite(run.state.rapidHeight) &&
           std::isfinite(contour.startPoint.x) && std::isfinite(contour.startPoint.y) &&
           std::isfinite(DepthOfPass(contour, pass, passDepth)) &&
           std::isfinite(run.state.zDepth) && run.options.incremental == 0;
}

// The passes in batches: the program reaches the file in large writes, with every failure
// where the writes of the single blocks would have met it (DosTextWriter::BeginBatch).
void WritePasses(Run& run, ContourPasses& contour) {
    platform::DosTextWriter& output = *run.files.output;
    float passDepth = run.state.startHeight;
    int pass = 1;
    while (pass <= contour.LastPass()) {
        if (!output.BeginBatch()) {
            WritePass(run, contour, pass++, passDepth, nullptr);
            continue;
        }
        const ConversionState stateBefore = run.state;
        const std::int32_t sequenceNumberBefore = run.options.sequenceNumber;
        const float depthBefore = passDepth;
        const int firstPass = pass;
        std::string progress;
        bool returned = true;
        while (pass <= contour.LastPass() &&
               output.BatchedBytes() < platform::DosTextWriter::kBatchBytes &&
               WordsOfPassFit(run, contour, pass, passDepth)) {
            returned = WritePass(run, contour, pass, passDepth, &progress);
            if (!returned) break;
            ++pass;
        }
        if (returned && output.EndBatch()) {
            run.console.Write(progress);
            // A pass whose words do not fit stops the run where it always did.
            if (pass == firstPass) WritePass(run, contour, pass++, passDepth, nullptr);
            continue;
        }
        if (!returned) {
            output.AbandonBatch();
            ++pass;  // the pass that could not return is made again too
        }
        // The passes once more as they are: the writes that failed and the return that did
        // not succeed stop the run where they always did.
        run.state = stateBefore;
        run.options.sequenceNumber = sequenceNumberBefore;
        passDepth = depthBefore;
        for (int again = firstPass; again < pass; ++again) {
            WritePass(run, contour, again, passDepth, nullptr);
        }
    }
}

void WriteContourPasses(Run& run, const ReaderState& reader) {
    ConversionState& state = run.state;
    PassTexts texts = FetchPassTexts(run, state.currentPen);
    // A step of 0 would never reach the depth.
    if (texts.step >= 0.0f) FailWithError(run, kErrorConfigContent);
    if (!(state.startHeight > state.zDepth)) FailWithError(run, kErrorDepthNotBelowStart);

    const double distance = static_cast<double>(state.zDepth) - state.startHeight;
    const double quotient = std::fabs(std::trunc(distance / texts.step));
    if (!(quotient <= kMostPasses)) FailWithError(run, kErrorTooManyPasses);
    const int passCount = static_cast<int>(quotient);
    const float remainder = NarrowToFloat(distance - passCount * static_cast<double>(texts.step));
    ContourBlocks blocks(reader.contourLines, texts.tail, run.options.sequenceNumber != 0);
    ContourPasses contour{std::move(texts),
                          passCount,
                          remainder,
                          state.startHeight + state.approachOffset,
                          reader.contourStartPos,
                          path_file::ReadLinePoint(reader.contourStartLine),
                          std::move(blocks),
                          std::string(reader.contourLinesRead, '.'),
                          std::string(reader.contourLinesRead, ',')};
    WritePasses(run, contour);
    WriteRapidHeightBlock(run);
}

}  // namespace

std::string ToRapidLine(Run& run, std::string_view text) {
    std::optional<std::string> rapid = path_file::RapidLineTo(text);
    if (!rapid) {
        run.console.Write(platform::FormatText("\n????? %s\n", std::string(text).c_str()));
        FailWithError(run, kErrorIntermediateLine);
    }
    return *std::move(rapid);
}

void ExpandDepthPasses(Run& run) {
    ConversionState& state = run.state;
    run.files.intermediateInput = platform::DosTextReader::Open(kIntermediateFileName);
    if (!run.files.intermediateInput) FailWithError(run, kErrorTemporaryFile);
    state.previousPen = 0;
    ReaderState reader;
    std::string line;
    while (run.files.intermediateInput->ReadLine(line)) {
        ++reader.contourLinesRead;
        switch (path_file::KindOfLine(line)) {
            case path_file::LineKind::Start:
                reader.contourStartPos = RememberPosition(run);
                StartContourAfterThisLine(reader);
                // The start line read as the rapid line to the start point.
                reader.contourStartLine = "G0" + line.substr(2);
                WriteRapidBlock(run, line);
                reader.rapidSeen = true;
                break;
            case path_file::LineKind::Pen:
                reader.contourStartPos = RememberPosition(run);
                StartContourAfterThisLine(reader);
                state.currentPen = static_cast<std::int16_t>(path_file::PenOfLine(line));
                WritePenChange(run);
                state.previousPen = state.currentPen;
                break;
            case path_file::LineKind::Rapid:
                reader.contourStartLine = line;
                WriteRapidBlock(run, line);
                reader.contourStartPos = RememberPosition(run);
                StartContourAfterThisLine(reader);
                reader.rapidSeen = true;
                break;
            case path_file::LineKind::Motion:
                reader.lastMotionLine = line;
                reader.contourLines.push_back(ContourBlocks::Line{
                    std::string(path_file::BlockWords(line)), path_file::IsStraightMotion(line)});
                break;
            case path_file::LineKind::StartHeight:
                state.startHeight = path_file::ValueOfMarkerLine(line);
                break;
            case path_file::LineKind::Depth: {
                state.zDepth = path_file::ValueOfMarkerLine(line);
                // "\n開始高さ: %.3f      深さ :%.3f\n"
                run.console.Write(platform::FormatText(
                    "\n\x8AJ\x8En\x8D\x82\x82\xB3: %.3f      \x90[\x82\xB3 :%.3f\n",
                    static_cast<double>(state.startHeight), static_cast<double>(state.zDepth)));
                // A contour that follows the previous one directly starts where that one ended.
                if (!reader.rapidSeen) {
                    reader.contourStartLine = ToRapidLine(run, reader.previousMotionLine);
                }
                const platform::FilePosition afterDepthLine = RememberPosition(run);
                WriteContourPasses(run, reader);
                // Every pass returned to the contour's start; the lines go on after this one.
                ReturnTo(run, afterDepthLine);
                reader.previousMotionLine = reader.lastMotionLine;
                reader.rapidSeen = false;
                reader.contourStartPos = RememberPosition(run);
                StartContourAfterThisLine(reader);
                break;
            }
            case path_file::LineKind::Other:  // the end line among them
                break;
        }
    }
    run.files.intermediateInput.reset();
}

}  // namespace kopa
