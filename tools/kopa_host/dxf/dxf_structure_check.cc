#include "kopa_host/dxf/dxf_structure_check.h"

#include <algorithm>
#include <limits>
#include <string>

#include "cli/command_line.h"

namespace kopa::tools {

namespace {

// dxflib reads a line with fgets into 1024 bytes: a longer line comes in two pieces, and every
// group after it is read with its code and value swapped.
constexpr std::size_t kLongestLine = 1022;
constexpr int kLargestGroupCode = 1071;
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The counts dxflib allocates its vertex, knot and loop arrays by, before it has seen what
// they count.
struct CountGroup {
    std::string_view entity;
    int code;
    const char* counted;
};
constexpr CountGroup kCountGroups[] = {
    {"LWPOLYLINE", 90, "vertices"}, {"SPLINE", 72, "knots"},    {"SPLINE", 73, "control points"},
    {"SPLINE", 74, "fit points"},   {"LEADER", 76, "vertices"}, {"HATCH", 91, "boundary paths"},
    {"HATCH", 93, "edges"},
};

std::string_view Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::optional<int> GroupCode(std::string_view line) {
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.size() > 4) return std::nullopt;
    int code = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
    }
    if (code > kLargestGroupCode) return std::nullopt;
    return code;
}

// The count as dxflib reads it (strtol: blanks, a sign, digits, anything after ignored), held
// in a wider type so that no count overflows.
long long CountValue(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long long count = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        if (count < std::numeric_limits<long long>::max() / 100)
            count = count * 10 + (value[i] - '0');
    }
    return negative ? -count : count;
}

std::string LineText(std::size_t number) { return "line " + std::to_string(number); }

// The group codes whose values are real numbers: coordinates, distances, angles, scales,
// extrusions and the extended data's reals.
bool RealGroup(int code) {
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
           (code >= 210 && code <= 239) || (code >= 460 && code <= 469) ||
           (code >= 1010 && code <= 1059);
}

// A decimal number as a CAD program writes it; dxflib also takes a comma for the point. Its
// own reading takes nan, inf, hexadecimal numbers and leading digits without a word, so that
// a broken value would be cut as 0 or as a part of itself.
bool DecimalNumber(std::string_view text) {
    std::string withPoint(text);
    std::replace(withPoint.begin(), withPoint.end(), ',', '.');
    return IsDecimalNumber(withPoint);
}

class StructureReader {
  public:
    explicit StructureReader(std::string_view bytes) : bytes_(bytes) {
        if (bytes_.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
            position_ = kUtf8ByteOrderMark.size();
        }
    }

    std::optional<std::string> Fault() {
        if (bytes_.find_first_not_of(" \t\r\n\x1a", position_) == std::string_view::npos) {
            return "the file is empty";
        }
        if (bytes_.substr(position_, kBinarySentinel.size()) == kBinarySentinel) {
            return "it is a binary DXF file, which kopa-host does not read: save the drawing as "
                   "a DXF text file (ASCII DXF)";
        }
        std::string_view codeLine;
        std::string_view value;
        while (NextLine(codeLine)) {
            if (fault_) return fault_;
            const std::optional<int> code = GroupCode(codeLine);
            if (!code) {
                if (lineNumber_ == 1) return "it is not a DXF file: line 1 holds no group code";
                return LineText(lineNumber_) +
                       " should hold a group code (a whole number from 0 to 1071)";
            }
            if (!NextLine(value)) return EndedEarly();
            if (fault_) return fault_;
            if (std::optional<std::string> fault = Pair(*code, value)) return fault;
            if (ended_) return AfterEnd();
        }
        if (fault_) return fault_;
        return EndedEarly();
    }

  private:
    // The next line without its line end; false at the end of the data. Notes a fault of the
    // line itself.
    bool NextLine(std::string_view& line) {
        if (position_ >= bytes_.size()) return false;
        std::size_t end = bytes_.find('\n', position_);
        if (end == std::string_view::npos) end = bytes_.size();
        line = bytes_.substr(position_, end - position_);
        position_ = end + 1;
        ++lineNumber_;
        if (line.size() > kLongestLine) {
            fault_ = LineText(lineNumber_) + " is longer than " + std::to_string(kLongestLine) +
                     " characters, more than dxflib reads as one line";
        } else if (line.find('\0') != std::string_view::npos) {
            fault_ = LineText(lineNumber_) + " holds a NUL byte, which no DXF text file holds";
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

    std::optional<std::string> Pair(int code, std::string_view rawValue) {
        const std::string_view value = Trimmed(rawValue);
        const std::size_t line = lineNumber_ - 1;
        if (sectionNamePending_) {
            sectionNamePending_ = false;
            if (code != 2) {
                return LineText(line) + ": the section begun at line " +
                       std::to_string(sectionStart_) + " has no name";
            }
            section_ = value;
            sawEntities_ = sawEntities_ || section_ == "ENTITIES";
            return std::nullopt;
        }
        if (code == 999) return std::nullopt;  // a comment
        if (code == 0) {
            entity_ = value;
            if (value == "SECTION") {
                if (!section_.empty()) {
                    return LineText(line) + ": a SECTION inside the " + section_ +
                           " section, which has no ENDSEC";
                }
                sectionNamePending_ = true;
                sectionStart_ = line;
            } else if (value == "ENDSEC") {
                // Files written by dxflib 2 end their HEADER twice, with variables between:
                // harmless, and dxflib reads them.
                section_.clear();
            } else if (value == "EOF") {
                if (!section_.empty()) {
                    return LineText(line) + ": EOF inside the " + section_ +
                           " section, which has no ENDSEC";
                }
                if (!sawEntities_) return "the drawing has no ENTITIES section";
                ended_ = true;
            } else if (section_.empty()) {
                return LineText(line) + ": " + std::string(value) + " outside any section";
            }
            return std::nullopt;
        }
        for (const CountGroup& group : kCountGroups) {
            if (group.code != code || group.entity != entity_) continue;
            const long long count = CountValue(rawValue);
            // Every item counted needs a group of at least four bytes further on.
            const auto room = static_cast<long long>((bytes_.size() - position_) / 4);
            if (count < 0 || count > room) {
                return LineText(line + 1) + ": the " + std::string(entity_) + " counts " +
                       std::to_string(count) + " " + group.counted + " (group " +
                       std::to_string(code) + "), " +
                       (count < 0 ? "less than none" : "more than the rest of the file holds");
            }
        }
        // Only the figures' numbers are checked: the header and the tables hold views and
        // settings, which nothing cut depends on.
        if (RealGroup(code) && (section_ == "ENTITIES" || section_ == "BLOCKS") &&
            !DecimalNumber(value)) {
            return LineText(line + 1) + ": the " + std::string(entity_) + "'s group " +
                   std::to_string(code) + " holds \"" + std::string(value) +
                   "\", not a decimal number";
        }
        return std::nullopt;
    }

    // What stands after EOF must be blank: dxflib reads on, entities included.
    std::optional<std::string> AfterEnd() {
        const std::size_t more = bytes_.find_first_not_of(" \t\r\n\x1a", position_);
        if (more == std::string_view::npos) return std::nullopt;
        std::size_t line = lineNumber_ + 1;
        for (std::size_t i = position_; i < more; ++i) line += bytes_[i] == '\n' ? 1 : 0;
        return LineText(line) + ": more of the drawing follows its EOF record";
    }

    std::string EndedEarly() const {
        if (!section_.empty()) {
            return "the drawing ends inside its " + section_ + " section, at " +
                   LineText(lineNumber_);
        }
        if (sectionNamePending_) {
            return "the drawing ends in the section begun at " + LineText(sectionStart_);
        }
        if (!sawEntities_) return "the drawing has no ENTITIES section";
        return "the drawing ends at " + LineText(lineNumber_) + " without its EOF record";
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    std::size_t lineNumber_ = 0;
    std::optional<std::string> fault_;
    std::string section_;  // empty outside a section
    std::size_t sectionStart_ = 0;
    bool sectionNamePending_ = false;
    bool sawEntities_ = false;
    bool ended_ = false;
    std::string_view entity_;
};

}  // namespace

std::optional<std::string> DxfStructureFault(std::string_view bytes) {
    return StructureReader(bytes).Fault();
}

}  // namespace kopa::tools
