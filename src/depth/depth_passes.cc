#include "depth/depth_passes.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "base/numbers.h"
#include "base/stop.h"
#include "base/texts.h"
#include "depth/path_recorder.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/format.h"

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

platform::FilePosition RememberPosition(PassExpansion& expansion) {
    const std::optional<platform::FilePosition> position = expansion.intermediateInput->Tell();
    if (!position) StopWithError(expansion.console, kErrorFile);
    return *position;
}

void ReturnTo(PassExpansion& expansion, platform::FilePosition position) {
    if (!expansion.intermediateInput->Seek(position)) StopWithError(expansion.console, kErrorFile);
}

// "G00" and the X/Y words of a start line or rapid line.
void WriteRapidBlock(PassExpansion& expansion, std::string_view line) {
    platform::TextSink& output = expansion.nc.Stream();
    expansion.nc.WriteNumbered("G00");
    const NumberField xField = ReadNumberField(line, 3);
    const NumberField yField = ReadNumberField(line, xField.stop + 1);
    float x = NarrowToFloat(ConvertDecimal(xField.field));
    float y = NarrowToFloat(ConvertDecimal(yField.field));
    if (expansion.nc.Form() == NumberForm::Thousandths) {
        x /= 1000.0f;
        y /= 1000.0f;
    }
    expansion.nc.WriteXY(output, x, y);
    output.Write("\n");
}

// Every line of the pen texts gets its own N word here.
void WritePenChange(PassExpansion& expansion) {
    expansion.nc.WritePenChangeTexts(expansion.info, expansion.currentPen,
                                     &NcWriter::WriteTextLines);
}

struct PassTexts {
    std::string tail;
    std::string plunge;
    std::string retract;
    float step = 0.0f;
};

std::string PassText(PassExpansion& expansion, int code) {
    FetchSection(expansion.info, code);
    if (expansion.info.sectionText.size() > kPassTextLimit) FailOnSection(expansion.info, code);
    return expansion.info.sectionText;
}

PassTexts FetchPassTexts(PassExpansion& expansion, int pen) {
    PassTexts texts;
    // Pen 0's tail code would be section 3; its blocks end their lines instead.
    texts.tail = pen == 0 ? std::string("\n") : PassText(expansion, pen * 10 + 3);
    texts.plunge = PassText(expansion, pen * 10 + 4);
    texts.retract = PassText(expansion, pen * 10 + 5);
    const int stepCode = pen * 10 + 6;
    FetchSection(expansion.info, stepCode);
    texts.step = NarrowToFloat(SectionNumber(expansion.info.sectionText));
    if (!std::isfinite(texts.step)) FailOnSection(expansion.info, stepCode);
    return texts;
}

// One pass over the contour's lines, from the remembered position to the depth line.
// A pass writes as many blocks as the contour has lines, so each block is put together
// before it is written, and the progress marks of a pass are shown together.
void CutContour(PassExpansion& expansion, const PassTexts& texts, float straightDepth,
                char progressMark) {
    platform::TextSink& output = expansion.nc.Stream();
    const std::string straightDepthWord = expansion.nc.ZWord(straightDepth);
    std::string_view line;
    std::string storage;
    std::string block;
    std::string progress;
    while (expansion.intermediateInput->ReadLine(line, storage)) {
        progress += progressMark;
        if (line.starts_with("##3")) break;
        if (!IsMotionLine(line)) continue;
        block.clear();
        if (expansion.nc.Numbering()) block += expansion.nc.NWord();
        block += BlockWords(line);
        // Arc blocks carry no Z word.
        if (line.starts_with("G01")) block += straightDepthWord;
        block += texts.tail;
        if (!output.Write(block)) StopWithError(expansion.console, kErrorFile);
    }
    expansion.console.Write(progress);
}

void WriteRapidHeightBlock(PassExpansion& expansion) {
    expansion.nc.WriteNumbered("G00");
    expansion.nc.WriteZ(expansion.nc.Stream(), expansion.info.rapidHeight);
    expansion.nc.Stream().Write("\n");
}

void WriteReturnBlock(PassExpansion& expansion, const ReaderState& reader) {
    const LinePoint point = ReadLinePoint(reader.contourStartLine);
    expansion.nc.WriteNumbered("G00");
    expansion.nc.WriteXY(expansion.nc.Stream(), point.x, point.y);
    expansion.nc.Stream().Write("\n");
}

void WriteApproachBlock(PassExpansion& expansion, float approachHeight) {
    expansion.nc.WriteNumbered("G00");
    expansion.nc.WriteZ(expansion.nc.Stream(), approachHeight);
    expansion.nc.Stream().Write("\n");
}

void WriteZBlockWithText(PassExpansion& expansion, float z, const std::string& text) {
    expansion.nc.WriteNumbered("G01");
    expansion.nc.WriteZ(expansion.nc.Stream(), z);
    expansion.nc.Stream().Write(text);
}

void WriteContourPasses(PassExpansion& expansion, const ReaderState& reader) {
    const PassTexts texts = FetchPassTexts(expansion, expansion.currentPen);
    // A step of 0 would never reach the depth.
    if (texts.step >= 0.0f) StopWithError(expansion.console, kErrorConfigContent);
    if (!(expansion.startHeight > expansion.zDepth))
        StopWithError(expansion.console, kErrorDepthNotBelowStart);

    const double distance = static_cast<double>(expansion.zDepth) - expansion.startHeight;
    const double quotient = std::fabs(std::trunc(distance / texts.step));
    if (!(quotient <= kMostPasses)) StopWithError(expansion.console, kErrorTooManyPasses);
    const int passCount = static_cast<int>(quotient);
    const float remainder = NarrowToFloat(distance - passCount * static_cast<double>(texts.step));
    const float approachHeight = expansion.startHeight + expansion.info.approachOffset;

    float passDepth = expansion.startHeight;
    for (int pass = 1; pass <= passCount; ++pass) {
        ReturnTo(expansion, reader.contourStartPos);
        passDepth += texts.step;
        WriteApproachBlock(expansion, approachHeight);
        WriteZBlockWithText(expansion, passDepth, texts.plunge);
        CutContour(expansion, texts, passDepth, '.');
        WriteZBlockWithText(expansion, approachHeight, texts.retract);
        WriteRapidHeightBlock(expansion);
        if (pass != passCount) WriteReturnBlock(expansion, reader);
    }
    if (remainder != 0.0f) {
        ReturnTo(expansion, reader.contourStartPos);
        passDepth += remainder;
        WriteReturnBlock(expansion, reader);
        WriteApproachBlock(expansion, approachHeight);
        WriteZBlockWithText(expansion, passDepth, texts.plunge);
        // The last pass cuts exactly at the depth, whatever the sum of the steps gave.
        CutContour(expansion, texts, expansion.zDepth, ',');
        WriteZBlockWithText(expansion, approachHeight, texts.retract);
    }
    WriteRapidHeightBlock(expansion);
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

std::string ToRapidLine(platform::Console& console, std::string_view text) {
    if (!(text.size() >= 3 && text.starts_with("G0") && text[2] >= '0' && text[2] <= '3')) {
        console.Write(
            platform::FormatText(texts::kUnknownIntermediateLine, std::string(text).c_str()));
        StopWithError(console, kErrorIntermediateLine);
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

void ExpandDepthPasses(PassExpansion& expansion) {
    expansion.intermediateInput = platform::DosTextReader::Open(kIntermediateFileName);
    if (!expansion.intermediateInput) StopWithError(expansion.console, kErrorTemporaryFile);
    ReaderState reader;
    std::string line;
    while (expansion.intermediateInput->ReadLine(line)) {
        if (line.starts_with("##0")) {
            reader.contourStartPos = RememberPosition(expansion);
            reader.contourStartLine = "G0" + line.substr(2);
            WriteRapidBlock(expansion, line);
            reader.rapidSeen = true;
        } else if (line.starts_with("##1")) {
            reader.contourStartPos = RememberPosition(expansion);
            // The pen is the one character at byte 16: pen 99 reads back as pen 9.
            const char digit = line.size() > kMarkerLabelBytes ? line[kMarkerLabelBytes] : '\0';
            expansion.currentPen = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
            WritePenChange(expansion);
        } else if (line.starts_with("G00")) {
            reader.contourStartLine = line;
            WriteRapidBlock(expansion, line);
            reader.contourStartPos = RememberPosition(expansion);
            reader.rapidSeen = true;
        } else if (IsMotionLine(line)) {
            reader.lastMotionLine = line;
        } else if (line.starts_with("##2")) {
            expansion.startHeight = MarkerValue(line);
        } else if (line.starts_with("##3")) {
            expansion.zDepth = MarkerValue(line);
            expansion.console.Write(platform::FormatText(texts::kContourDepths,
                                                         static_cast<double>(expansion.startHeight),
                                                         static_cast<double>(expansion.zDepth)));
            // A contour that follows the previous one directly starts where that one ended.
            if (!reader.rapidSeen) {
                reader.contourStartLine = ToRapidLine(expansion.console, reader.previousMotionLine);
            }
            WriteContourPasses(expansion, reader);
            reader.previousMotionLine = reader.lastMotionLine;
            reader.rapidSeen = false;
            reader.contourStartPos = RememberPosition(expansion);
        }
    }
    expansion.intermediateInput.reset();
}

}  // namespace kopa
