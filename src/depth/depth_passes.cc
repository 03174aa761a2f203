#include "depth/depth_passes.h"

#include <cmath>
#include <cstring>
#include <optional>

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
};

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

// One pass over the contour's lines, from the remembered position to the depth line.
// A pass writes as many blocks as the contour has lines, so each block is put together
// before it is written, and the progress marks of a pass are shown together.
void CutContour(Run& run, const PassTexts& texts, float straightDepth, char progressMark) {
    platform::DosTextWriter& output = *run.files.output;
    const std::string straightDepthWord = ZWord(run, straightDepth);
    std::string_view line;
    std::string storage;
    std::string block;
    std::string progress;
    while (run.files.intermediateInput->ReadLine(line, storage)) {
        progress += progressMark;
        const path_file::LineKind kind = path_file::KindOfLine(line);
        if (kind == path_file::LineKind::Depth) break;
        if (kind != path_file::LineKind::Motion) continue;
        block.clear();
        if (run.options.sequenceNumber != 0) block += NWord(run);
        block += path_file::BlockWords(line);
        // Arc blocks carry no Z word.
        if (path_file::IsStraightMotion(line)) block += straightDepthWord;
        block += texts.tail;
        if (!output.Write(block)) FailWithError(run, kErrorFile);
    }
    run.console.Write(progress);
}

void WriteRapidHeightBlock(Run& run) {
    WriteNumbered(run, "G00");
    WriteZ(run, *run.files.output, run.state.rapidHeight);
    run.files.output->Write("\n");
}

void WriteReturnBlock(Run& run, const ReaderState& reader) {
    const path_file::LinePoint point = path_file::ReadLinePoint(reader.contourStartLine);
    WriteNumbered(run, "G00");
    WriteXY(run, *run.files.output, point.x, point.y);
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

void WriteContourPasses(Run& run, const ReaderState& reader) {
    ConversionState& state = run.state;
    const PassTexts texts = FetchPassTexts(run, state.currentPen);
    // A step of 0 would never reach the depth.
    if (texts.step >= 0.0f) FailWithError(run, kErrorConfigContent);
    if (!(state.startHeight > state.zDepth)) FailWithError(run, kErrorDepthNotBelowStart);

    const double distance = static_cast<double>(state.zDepth) - state.startHeight;
    const double quotient = std::fabs(std::trunc(distance / texts.step));
    if (!(quotient <= kMostPasses)) FailWithError(run, kErrorTooManyPasses);
    const int passCount = static_cast<int>(quotient);
    const float remainder = NarrowToFloat(distance - passCount * static_cast<double>(texts.step));
    const float approachHeight = state.startHeight + state.approachOffset;

    float passDepth = state.startHeight;
    for (int pass = 1; pass <= passCount; ++pass) {
        ReturnTo(run, reader.contourStartPos);
        passDepth += texts.step;
        WriteApproachBlock(run, approachHeight);
        WriteZBlockWithText(run, passDepth, texts.plunge);
        CutContour(run, texts, passDepth, '.');
        WriteZBlockWithText(run, approachHeight, texts.retract);
        WriteRapidHeightBlock(run);
        if (pass != passCount) WriteReturnBlock(run, reader);
    }
    if (remainder != 0.0f) {
        ReturnTo(run, reader.contourStartPos);
        passDepth += remainder;
        WriteReturnBlock(run, reader);
        WriteApproachBlock(run, approachHeight);
        WriteZBlockWithText(run, passDepth, texts.plunge);
        // The last pass cuts exactly at the depth, whatever the sum of the steps gave.
        CutContour(run, texts, state.zDepth, ',');
        WriteZBlockWithText(run, approachHeight, texts.retract);
    }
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
        switch (path_file::KindOfLine(line)) {
            case path_file::LineKind::Start:
                reader.contourStartPos = RememberPosition(run);
                // The start line read as the rapid line to the start point.
                reader.contourStartLine = "G0" + line.substr(2);
                WriteRapidBlock(run, line);
                reader.rapidSeen = true;
                break;
            case path_file::LineKind::Pen:
                reader.contourStartPos = RememberPosition(run);
                state.currentPen = static_cast<std::int16_t>(path_file::PenOfLine(line));
                WritePenChange(run);
                state.previousPen = state.currentPen;
                break;
            case path_file::LineKind::Rapid:
                reader.contourStartLine = line;
                WriteRapidBlock(run, line);
                reader.contourStartPos = RememberPosition(run);
                reader.rapidSeen = true;
                break;
            case path_file::LineKind::Motion:
                reader.lastMotionLine = line;
                break;
            case path_file::LineKind::StartHeight:
                state.startHeight = path_file::ValueOfMarkerLine(line);
                break;
            case path_file::LineKind::Depth:
                state.zDepth = path_file::ValueOfMarkerLine(line);
                // "\n開始高さ: %.3f      深さ :%.3f\n"
                run.console.Write(platform::FormatText(
                    "\n\x8AJ\x8En\x8D\x82\x82\xB3: %.3f      \x90[\x82\xB3 :%.3f\n",
                    static_cast<double>(state.startHeight), static_cast<double>(state.zDepth)));
                // A contour that follows the previous one directly starts where that one ended.
                if (!reader.rapidSeen) {
                    reader.contourStartLine = ToRapidLine(run, reader.previousMotionLine);
                }
                WriteContourPasses(run, reader);
                reader.previousMotionLine = reader.lastMotionLine;
                reader.rapidSeen = false;
                reader.contourStartPos = RememberPosition(run);
                break;
            case path_file::LineKind::Other:  // the end line among them
                break;
        }
    }
    run.files.intermediateInput.reset();
}

}  // namespace kopa
