/*
 * Works out from the switches what the intermediate file holds and whether it is deleted, and
 * turns path lines into text and back. An element line is put together as code, words and absolute
 * part, in that order. A reader asks for the kind of a line first, then calls the parser that fits
 * it. The functions share no state and report no errors: unusable text yields 0, an empty field or
 * no result.
 */
#include "depth/intermediate_file.h"

#include <cstring>

#include "base/numbers.h"
#include "platform/format.h"

namespace kopa {

IntermediateFileLife::IntermediateFileLife(bool lathe, bool blockDelimiters, bool depthMode,
                                           bool testMode)
    : holdsProgram_(lathe || blockDelimiters),
      holdsPath_(depthMode),
      deletedAtEnd_((lathe || depthMode) && !testMode) {}

namespace path_file {

namespace {

// A line is read in pieces of at most this many characters.
constexpr std::size_t kFieldLimit = 399;

}  // namespace

std::string MotionCode(int motionType) { return platform::FormatText("G0%d", motionType); }

std::string AbsolutePart(double x, double y) {
    return std::string(kAbsoluteTag) + platform::FormatText("%f,%f\n", x, y);
}

std::string PenLine(int pen) { return platform::FormatText(texts::kPenChangeMarker, pen); }

std::string StartHeightLine(float startHeight) {
    return platform::FormatText(texts::kStartHeightMarker, static_cast<double>(startHeight));
}

std::string DepthLine(float depth) {
    return platform::FormatText(texts::kDepthMarker, static_cast<double>(depth));
}

LineKind KindOfLine(std::string_view line) {
    if (line.starts_with(kStartCode)) return LineKind::Start;
    if (line.starts_with(kPenCode)) return LineKind::Pen;
    if (line.starts_with(kRapidCode)) return LineKind::Rapid;
    if (line.size() >= 3 && line[0] == 'G' && line[1] == '0' && line[2] >= '1' && line[2] <= '3') {
        return LineKind::Motion;
    }
    if (line.starts_with(kStartHeightCode)) return LineKind::StartHeight;
    if (line.starts_with(kDepthCode)) return LineKind::Depth;
    return LineKind::Other;
}

bool IsStraightMotion(std::string_view line) { return line.starts_with(kStraightCode); }

int PenOfLine(std::string_view line) {
    const char digit = line.size() > kLabelBytes ? line[kLabelBytes] : '\0';
    return (digit >= '0' && digit <= '9') ? digit - '0' : 0;
}

float ValueOfMarkerLine(std::string_view line) {
    const std::string_view value =
        line.size() > kLabelBytes ? line.substr(kLabelBytes) : std::string_view();
    return NarrowToFloat(ConvertDecimal(value));
}

NumberField ReadNumberField(std::string_view text, std::size_t position) {
    NumberField result;
    std::size_t i = position;
    // The limit is a position in the text, not a count: from position 3 at most 396 characters are
    // looked at. A position beyond the text skips the loop and comes back as stop, so compare stop
    // with the length before indexing.
    const std::size_t limit = text.size() < kFieldLimit ? text.size() : kFieldLimit;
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
    const std::size_t mark = text.find(kAbsoluteMark);
    // substr throws when its start lies past the end, so a line cut off right after ABS gives the
    // point 0,0 instead.
    if (mark == std::string_view::npos || mark + kAbsoluteValuesOffset > text.size()) return point;
    const std::string_view values = text.substr(mark + kAbsoluteValuesOffset);
    point.x = NarrowToFloat(ConvertDecimal(values));
    const std::size_t comma = values.find(',');
    if (comma != std::string_view::npos) {
        point.y = NarrowToFloat(ConvertDecimal(values.substr(comma + 1)));
    }
    return point;
}

std::string_view BlockWords(std::string_view line) {
    // A line written by the recorder has its tab; the end of the line bounds any other.
    const void* tab = std::memchr(line.data(), '\t', line.size());
    const std::size_t end =
        tab != nullptr ? static_cast<std::size_t>(static_cast<const char*>(tab) - line.data())
                       : line.size();
    // Only the part before the tab is searched. The result is a view into the caller's line and
    // becomes invalid when that buffer changes.
    const void* newline = std::memchr(line.data(), '\n', end);
    return line.substr(0, newline != nullptr ? static_cast<std::size_t>(
                                                   static_cast<const char*>(newline) - line.data())
                                             : end);
}

std::optional<std::string> RapidLineTo(std::string_view motionLine) {
    if (!(motionLine.size() >= 3 && motionLine.starts_with("G0") && motionLine[2] >= '0' &&
          motionLine[2] <= '3')) {
        return std::nullopt;
    }
    std::string rapid(motionLine.substr(0, motionLine.find_first_of("I\t\n")));
    rapid[2] = '0';
    const std::size_t tab = motionLine.find('\t');
    std::string_view absolutePart;
    if (tab != std::string_view::npos) {
        absolutePart = motionLine.substr(tab + 1);
        // The old line end goes because one is added below. Without a tab the absolute part stays
        // empty, and the point reads back as 0,0.
        absolutePart = absolutePart.substr(0, absolutePart.find('\n'));
    }
    rapid += '\t';
    rapid += absolutePart;
    rapid += '\n';
    return rapid;
}

}  // namespace path_file

}  // namespace kopa
