#include "depth/depth_passes.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "base/numbers.h"
#include "base/stop.h"
#include "base/texts.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

// The pen tail, plunge and retract texts of depth mode are 50-byte buffers.
constexpr std::size_t kPassTextLimit = 49;
constexpr std::size_t kMarkerLabelBytes = 16;
constexpr int kMostPasses = 32767;

bool IsMotionLine(std::string_view line) {
    return line.size() >= 3 && line[0] == 'G' && line[1] == '0' && line[2] >= '1' && line[2] <= '3';
}

std::string_view AfterMarkerLabel(std::string_view line) {
    return line.size() > kMarkerLabelBytes ? line.substr(kMarkerLabelBytes) : std::string_view();
}

float MarkerValue(std::string_view line) {
    return NarrowToFloat(ConvertDecimal(AfterMarkerLabel(line)));
}

// The code and the words of a line, without what follows the first tab or line end.
std::string_view BlockWords(std::string_view line) {
    // A line written by the recorder has its tab; the end of the line bounds any other.
    const void* tab = std::memchr(line.data(), '\t', line.size());
    const std::size_t end =
        tab != nullptr ? static_cast<std::size_t>(static_cast<const char*>(tab) - line.data())
                       : line.size();
    const void* newline = std::memchr(line.data(), '\n', end);
    return line.substr(0, newline != nullptr ? static_cast<std::size_t>(
                                                   static_cast<const char*>(newline) - line.data())
                                             : end);
}

struct ReaderState {
    platform::FilePosition contourStartPos = 0;
    std::string contourStartLine;
    std::string lastMotionLine;
    std::string previousMotionLine;
    bool rapidSeen = false;
};

platform::FilePosition RememberPosition(Run& run) {
    const std::optional<platform::FilePosition> position = run.files.intermediateInput->Tell();
    if (!position) StopWithError(run.console, kErrorFile);
    return *position;
}

void ReturnTo(Run& run, platform::FilePosition position) {
    if (!run.files.intermediateInput->Seek(position)) StopWithError(run.console, kErrorFile);
}

// "G00" and the X/Y words of a start line or rapid line.
void WriteRapidBlock(Run& run, std::string_view line) {
    platform::TextSink& output = run.nc->Stream();
    run.nc->WriteNumbered("G00");
    const NumberField xField = ReadNumberField(line, 3);
    const NumberField yField = ReadNumberField(line, xField.stop + 1);
    float x = NarrowToFloat(ConvertDecimal(xField.field));
    float y = NarrowToFloat(ConvertDecimal(yField.field));
    if (run.nc->Form() == NumberForm::Thousandths) {
        x /= 1000.0f;
        y /= 1000.0f;
    }
    run.nc->WriteXY(output, x, y);
    output.Write("\n");
}

// Every line of the pen texts gets its own N word here.
void WritePenChange(Run& run) {
    run.nc->WritePenChangeTexts(run.info, run.state.currentPen, &NcWriter::WriteTextLines);
}

struct PassTexts {
    std::string tail;
    std::string plunge;
    std::string retract;
    float step = 0.0f;
};

std::string PassText(Run& run, int code) {
    FetchSection(run.info, code);
    if (run.info.sectionText.size() > kPassTextLimit) FailOnSection(run.info, code);
    return run.info.sectionText;
}

PassTexts FetchPassTexts(Run& run, int pen) {
    PassTexts texts;
    // Pen 0's tail code would be section 3; its blocks end their lines instead.
    texts.tail = pen == 0 ? std::string("\n") : PassText(run, pen * 10 + 3);
    texts.plunge = PassText(run, pen * 10 + 4);
    texts.retract = PassText(run, pen * 10 + 5);
    const int stepCode = pen * 10 + 6;
    FetchSection(run.info, stepCode);
    texts.step = NarrowToFloat(SectionNumber(run.info.sectionText));
    if (!std::isfinite(texts.step)) FailOnSection(run.info, stepCode);
    return texts;
}

// One pass over the contour's lines, from the remembered position to the depth line.
// A pass writes as many blocks as the contour has lines, so each block is put together
// before it is written, and the progress marks of a pass are shown together.
void CutContour(Run& run, const PassTexts& texts, float straightDepth, char progressMark) {
    platform::TextSink& output = run.nc->Stream();
    const std::string straightDepthWord = run.nc->ZWord(straightDepth);
    std::string_view line;
    std::string storage;
    std::string block;
    std::string progress;
    while (run.files.intermediateInput->ReadLine(line, storage)) {
        progress += progressMark;
        if (line.starts_with("##3")) break;
        if (!IsMotionLine(line)) continue;
        block.clear();
        if (run.nc->Numbering()) block += run.nc->NWord();
        block += BlockWords(line);
        // Arc blocks carry no Z word.
        if (line.starts_with("G01")) block += straightDepthWord;
        block += texts.tail;
        if (!output.Write(block)) StopWithError(run.console, kErrorFile);
    }
    run.console.Write(progress);
}

void WriteRapidHeightBlock(Run& run) {
    run.nc->WriteNumbered("G00");
    run.nc->WriteZ(run.nc->Stream(), run.info.rapidHeight);
    run.nc->Stream().Write("\n");
}

void WriteReturnBlock(Run& run, const ReaderState& reader) {
    const LinePoint point = ReadLinePoint(reader.contourStartLine);
    run.nc->WriteNumbered("G00");
    run.nc->WriteXY(run.nc->Stream(), point.x, point.y);
    run.nc->Stream().Write("\n");
}

void WriteApproachBlock(Run& run, float approachHeight) {
    run.nc->WriteNumbered("G00");
    run.nc->WriteZ(run.nc->Stream(), approachHeight);
    run.nc->Stream().Write("\n");
}

void WriteZBlockWithText(Run& run, float z, const std::string& text) {
    run.nc->WriteNumbered("G01");
    run.nc->WriteZ(run.nc->Stream(), z);
    run.nc->Stream().Write(text);
}

void WriteContourPasses(Run& run, const ReaderState& reader) {
    ConversionState& state = run.state;
    const PassTexts texts = FetchPassTexts(run, state.currentPen);
    // A step of 0 would never reach the depth.
    if (texts.step >= 0.0f) StopWithError(run.console, kErrorConfigContent);
    if (!(state.startHeight > state.zDepth)) StopWithError(run.console, kErrorDepthNotBelowStart);

    const double distance = static_cast<double>(state.zDepth) - state.startHeight;
    const double quotient = std::fabs(std::trunc(distance / texts.step));
    if (!(quotient <= kMostPasses)) StopWithError(run.console, kErrorTooManyPasses);
    const int passCount = static_cast<int>(quotient);
    const float remainder = NarrowToFloat(distance - passCount * static_cast<double>(texts.step));
    const float approachHeight = state.startHeight + run.info.approachOffset;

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

NumberField ReadNumberField(std::string_view text, std::size_t position) {
    NumberField result;
    std::size_t i = position;
    const std::size_t limit = text.size() < 399 ? text.size() : 399;
    for (; i < limit; ++i) {
        const char c = text[i];
        if (c == '\n' || c == ',' || c == ';' || c == 'Y' || c == 'Z' || c == 'I' || c == '\t') {
            break;
        }
        if (c == '-' || c == '.' || (c >= '0' && c <= '9')) result.field.push_back(c);
    }
    result.stop = i;
    return result;
}

LinePoint ReadLinePoint(std::string_view text) {
    LinePoint point{0.0f, 0.0f};
    const std::size_t abs = text.find("ABS");
    if (abs == std::string_view::npos || abs + 5 > text.size()) return point;
    const std::string_view values = text.substr(abs + 5);
    point.x = NarrowToFloat(ConvertDecimal(values));
    const std::size_t comma = values.find(',');
    if (comma != std::string_view::npos) {
        point.y = NarrowToFloat(ConvertDecimal(values.substr(comma + 1)));
    }
    return point;
}

std::string ToRapidLine(Run& run, std::string_view text) {
    if (!(text.size() >= 3 && text.starts_with("G0") && text[2] >= '0' && text[2] <= '3')) {
        run.console.Write(
            platform::FormatText(texts::kUnknownIntermediateLine, std::string(text).c_str()));
        StopWithError(run.console, kErrorIntermediateLine);
    }
    std::string rapid(text.substr(0, text.find_first_of("I\t\n")));
    rapid[2] = '0';
    const std::size_t tab = text.find('\t');
    std::string_view absolutePart;
    if (tab != std::string_view::npos) {
        absolutePart = text.substr(tab + 1);
        absolutePart = absolutePart.substr(0, absolutePart.find('\n'));
    }
    rapid += '\t';
    rapid += absolutePart;
    rapid += '\n';
    return rapid;
}

void ExpandDepthPasses(Run& run) {
    ConversionState& state = run.state;
    run.files.intermediateInput = platform::DosTextReader::Open(kIntermediateFileName);
    if (!run.files.intermediateInput) StopWithError(run.console, kErrorTemporaryFile);
    ReaderState reader;
    std::string line;
    while (run.files.intermediateInput->ReadLine(line)) {
        if (line.starts_with("##0")) {
            reader.contourStartPos = RememberPosition(run);
            reader.contourStartLine = "G0" + line.substr(2);
            WriteRapidBlock(run, line);
            reader.rapidSeen = true;
        } else if (line.starts_with("##1")) {
            reader.contourStartPos = RememberPosition(run);
            // The pen is the one character at byte 16: pen 99 reads back as pen 9.
            const char digit = line.size() > kMarkerLabelBytes ? line[kMarkerLabelBytes] : '\0';
            state.currentPen = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
            WritePenChange(run);
        } else if (line.starts_with("G00")) {
            reader.contourStartLine = line;
            WriteRapidBlock(run, line);
            reader.contourStartPos = RememberPosition(run);
            reader.rapidSeen = true;
        } else if (IsMotionLine(line)) {
            reader.lastMotionLine = line;
        } else if (line.starts_with("##2")) {
            state.startHeight = MarkerValue(line);
        } else if (line.starts_with("##3")) {
            state.zDepth = MarkerValue(line);
            run.console.Write(platform::FormatText(texts::kContourDepths,
                                                   static_cast<double>(state.startHeight),
                                                   static_cast<double>(state.zDepth)));
            // A contour that follows the previous one directly starts where that one ended.
            if (!reader.rapidSeen) {
                reader.contourStartLine = ToRapidLine(run, reader.previousMotionLine);
            }
            WriteContourPasses(run, reader);
            reader.previousMotionLine = reader.lastMotionLine;
            reader.rapidSeen = false;
            reader.contourStartPos = RememberPosition(run);
        }
    }
    run.files.intermediateInput.reset();
}

}  // namespace kopa
