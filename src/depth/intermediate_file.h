// kopa_tmp.$$$: when a run has one and what becomes of it, and under -Z the line format of the
// chained path, written by the path recorder and read back by the depth pass expansion.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/texts.h"

namespace kopa {

inline constexpr const char* kIntermediateFileName = "kopa_tmp.$$$";

// The one rule for the file's life, in the order of a run.
class IntermediateFileLife {
  public:
    // The switches -G, -D (any block delimiter but the line end), -Z and -T.
    IntermediateFileLife(bool lathe, bool blockDelimiters, bool depthMode, bool testMode);

    // Created empty before the exchange file is read: under -G, -D and -Z.
    bool Created() const { return holdsProgram_ || holdsPath_; }
    // Under -G and -D the NC program is generated into it and rewritten into the output file
    // at the end.
    bool HoldsProgram() const { return holdsProgram_; }
    // A path that broke off is neither read back nor deleted: the file shows what was written.
    bool ExpandedIntoPasses(bool pathBroken) const { return holdsPath_ && !pathBroken; }
    bool RewrittenIntoOutput(bool pathBroken) const { return holdsProgram_ && !pathBroken; }
    // Deleted at the end under -G and -Z unless -T; under -D alone it stays.
    bool DeletedAtEnd(bool pathBroken) const { return deletedAtEnd_ && !pathBroken; }

  private:
    bool holdsProgram_;
    bool holdsPath_;  // under -Z: the chained path, expanded into passes after chaining
    bool deletedAtEnd_;
};

// The lines of the chained path. Every element line ends with its end point, relative to the
// origin, in "%f" form after the ABS tag: the point the expansion reads back. The marker lines
// carry their value from byte 16 on.
namespace path_file {

inline constexpr std::string_view kStartCode = "##0";
inline constexpr std::string_view kPenCode = "##1";
inline constexpr std::string_view kStartHeightCode = "##2";
inline constexpr std::string_view kDepthCode = "##3";
inline constexpr std::string_view kRapidCode = "G00";
inline constexpr std::string_view kStraightCode = "G01";
// The words of a start line or rapid line begin after its code.
inline constexpr std::size_t kCodeBytes = 3;

// The labels, with their values after them, are the marker texts of base/texts.h.
inline constexpr std::size_t kLabelBytes = 16;
// A loop, not find: under the sanitizers find is no constant expression.
constexpr std::size_t LabelBytesOf(std::string_view marker) {
    std::size_t bytes = 0;
    while (bytes < marker.size() && marker[bytes] != '%') ++bytes;
    return bytes;
}
static_assert(LabelBytesOf(texts::kPenChangeMarker) == kLabelBytes &&
              LabelBytesOf(texts::kStartHeightMarker) == kLabelBytes &&
              LabelBytesOf(texts::kDepthMarker) == kLabelBytes);
inline constexpr std::string_view kEndLine = texts::kPathEndMarker;

// The reader finds "ABS" and takes the values from 5 bytes further on, after "ABS||".
inline constexpr std::string_view kAbsoluteTag = "\t||ABS||";
inline constexpr std::string_view kAbsoluteMark = "ABS";
inline constexpr std::size_t kAbsoluteValuesOffset = 5;

// Writing. The X/Y, Z and I/J words between the code and the ABS part are the NC words.
std::string MotionCode(int motionType);  // "G0" and the motion type 0 to 3
std::string AbsolutePart(double x, double y);
std::string PenLine(int pen);
std::string StartHeightLine(float startHeight);
std::string DepthLine(float depth);

// Reading.
enum class LineKind { Start, Pen, Rapid, Motion, StartHeight, Depth, Other };
LineKind KindOfLine(std::string_view line);
bool IsStraightMotion(std::string_view line);
// The pen is the one character at byte 16: pen 99 reads back as pen 9.
int PenOfLine(std::string_view line);
float ValueOfMarkerLine(std::string_view line);

struct NumberField {
    std::string field;
    std::size_t stop;  // position of the character that ended the field
};
// Collects '-', digits and '.' from the position on, passing over other characters, up to
// a line end, ',', ';', 'Y', 'Z', 'I' or a tab (at most up to character 399).
NumberField ReadNumberField(std::string_view text, std::size_t position);

struct LinePoint {
    float x;
    float y;
};
// The point of a line, from its ABS part.
LinePoint ReadLinePoint(std::string_view text);

// The code and the words of a line, without what follows the first tab or line end.
std::string_view BlockWords(std::string_view line);

// The motion line made into a rapid line to the same end point; nothing when the text does
// not begin with a motion code.
std::optional<std::string> RapidLineTo(std::string_view motionLine);

}  // namespace path_file

}  // namespace kopa
