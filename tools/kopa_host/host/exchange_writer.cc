#include "kopa_host/host/exchange_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

#include "base/element_capacity.h"
#include "exchange/exchange_records.h"
#include "kopa_host/host/converter_file_names.h"
#include "platform/dos_text_reader.h"
#include "text/text_encoding.h"

namespace kopa::tools {

namespace {

constexpr int kTextTypes = 10;
constexpr int kLayerGroups = 16;
// The converter keeps every number in a 32-bit float.
constexpr double kLargestNumber = std::numeric_limits<float>::max();
// A text's numbers follow its key and a blank, as the host writes them.
constexpr int kTextFieldStart = 3;
// What a report shows of a changed text.
constexpr std::size_t kQuotedCharacters = 40;

std::string Padded(std::string_view key, int fieldStart) {
    std::string record(key);
    record.resize(static_cast<std::size_t>(fieldStart), ' ');
    return record;
}

std::string Repeated(const std::string& value, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (i == 0 ? "" : " ") + value;
    return out;
}

std::string Quoted(const std::string& utf8) {
    std::string quoted;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
        if (!continuation && ++characters > kQuotedCharacters) return "\"" + quoted + "...\"";
        quoted += utf8[i];
    }
    return "\"" + quoted + "\"";
}

// The run of a text along its base line, the way the host measures it: half the character
// width per Shift-JIS byte.
Point TextRun(std::size_t bytes, double height, double angleDegrees) {
    const double width = static_cast<double>(bytes) * height / 2.0;
    const double radians = angleDegrees * kPi / 180.0;
    return {width * std::cos(radians), width * std::sin(radians)};
}

class RecordWriter {
  public:
    explicit RecordWriter(ExchangeFile& file) : file_(file) {}

    // Records of numbers fit a line whenever the numbers fit the converter's floats; a
    // longer record would be read as several, so it is refused rather than written.
    void Line(const std::string& record) {
        if (record.size() > platform::kLinePieceLimit) {
            file_.errors.push_back("a record of " + std::to_string(record.size()) +
                                   " characters does not fit the converter's lines of " +
                                   std::to_string(platform::kLinePieceLimit));
            return;
        }
        file_.bytes += record + "\r\n";
    }

    // The numbers, blank-separated; `what` names their figure when one is out of range.
    std::string Numbers(std::initializer_list<double> values, const char* what) {
        for (double value : values) {
            if (std::fabs(value) <= kLargestNumber) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%g", value);
            const std::string error = std::string("the ") + what + " has the number " + text +
                                      ", which the converter cannot take (its numbers are "
                                      "32-bit floats)";
            if (std::find(file_.errors.begin(), file_.errors.end(), error) == file_.errors.end()) {
                file_.errors.push_back(error);
            }
        }
        return Unchecked(values);
    }

    // "key x y dx dy \"text": the text in Shift-JIS, on one line, cut where the line ends.
    void Text(std::string_view key, int fieldStart, Point at, double height, double angle,
              const std::string& utf8, const char* what) {
        const ConversionResult converted = ConvertText(utf8, "UTF-8", kShiftJisEncoding);
        file_.replacedCharacters += converted.replacedCharacters;
        std::string shiftJis = converted.text;
        // No Shift-JIS trail byte is a control character, so the bytes can be replaced.
        bool lineBreaks = false;
        for (char& byte : shiftJis) {
            if (byte == '\n' || byte == '\r' || byte == '\0') {
                byte = ' ';
                lineBreaks = true;
            }
        }
        const std::size_t whole = shiftJis.size();
        const Point run = TextRun(whole, height, angle);
        std::string head = Padded(key, fieldStart) + Numbers({at.x, at.y, run.x, run.y}, what);
        // A shorter text has a shorter run, whose number may still take more digits: cut
        // until the record fits.
        while (head.size() + 2 + shiftJis.size() > platform::kLinePieceLimit &&
               head.size() + 2 < platform::kLinePieceLimit && !shiftJis.empty()) {
            shiftJis.resize(ShiftJisCut(shiftJis, platform::kLinePieceLimit - head.size() - 2));
            const Point cutRun = TextRun(shiftJis.size(), height, angle);
            head = Padded(key, fieldStart) + Unchecked({at.x, at.y, cutRun.x, cutRun.y});
        }
        if (lineBreaks) {
            file_.changedTexts.push_back("a text held a line break, written as a blank: " +
                                         Quoted(utf8));
        }
        if (shiftJis.size() < whole) {
            file_.changedTexts.push_back(
                "a text was cut to its first " + std::to_string(shiftJis.size()) + " of " +
                std::to_string(whole) + " Shift-JIS bytes to fit the converter's lines of " +
                std::to_string(platform::kLinePieceLimit) + " characters: " + Quoted(utf8));
        }
        Line(head + " \"" + shiftJis);
    }

  private:
    static std::string Unchecked(std::initializer_list<double> values) {
        std::string out;
        for (double value : values) {
            if (!out.empty()) out += ' ';
            out += ExchangeNumber(value);
        }
        return out;
    }

    ExchangeFile& file_;
};

}  // namespace

NamedFiles FilesNamedIn(const ExchangeFile& file) {
    NamedFiles named;
    for (FileNameNote& note : FileNameNotes(file.bytes)) {
        (note.kind == FileNameNote::Kind::Program ? named.program : named.machiningInfo) =
            std::move(note.name);
    }
    return named;
}

std::size_t ConverterElementLimit(bool linkedConverter) {
    return static_cast<std::size_t>(linkedConverter ? kLargestElementCapacity
                                                    : kProgramElementCapacity);
}

std::string ExchangeNumber(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.9f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

ExchangeFile WriteExchangeFile(const Drawing& drawing, const IndicatedPoints& points,
                               double noteSize) {
    ExchangeFile file;
    RecordWriter out(file);
    out.Line(std::string(kFirstRecord));
    out.Line("hk 0");
    // One to one in every layer group: the notes come out in drawing millimetres.
    out.Line(Padded(kScaleRecord, kScaleFieldStart) + Repeated("1", kLayerGroups));
    out.Line(std::string(kLayerGroupRecord) + "0");
    const std::string size = out.Numbers({noteSize}, "text size");
    out.Line(Padded(kCharWidthRecord, kTenValuesFieldStart) + Repeated(size, kTextTypes));
    out.Line(Padded("hch", kTenValuesFieldStart) + Repeated(size, kTextTypes));
    out.Line(Padded(kCharSpacingRecord, kTenValuesFieldStart) +
             Repeated(out.Numbers({noteSize / 5.0}, "text size"), kTextTypes));
    out.Line(Padded("hcc", kTenValuesFieldStart) + Repeated("1", kTextTypes));
    // The selection rectangle round everything handed over.
    const Bounds bounds = ShapeBounds(drawing.shapes);
    if (!bounds.empty) {
        out.Line("hn " + out.Numbers({bounds.minX, bounds.minY, bounds.maxX, bounds.maxY},
                                     "selection rectangle"));
    }
    // The host puts several blanks before the numbers of a point.
    auto point = [&](std::string_view key, Point p, const char* what) {
        out.Line(Padded(key, kPointFieldStart + 1) + out.Numbers({p.x, p.y}, what));
    };
    point(kOriginRecord, points.origin, "origin");
    point(kStartPointRecord, points.start, "start point");
    point(kNotePointRecord, points.note, "note point");

    int pen = -1;
    int lineType = -1;
    for (const PathShape& path : drawing.shapes) {
        if (path.pen != pen) {
            pen = path.pen;
            out.Line(std::string(kPenRecord) + std::to_string(pen));
        }
        const char wanted = path.role == PathRole::Cutting ? kCuttingLineType : kRapidLineType;
        if (wanted != lineType) {
            lineType = wanted;
            out.Line(std::string(kLineTypeRecord) + wanted);
        }
        const Segment& segment = path.shape.segment;
        if (path.shape.wholeCircle) {
            out.Line(Padded(kArcRecord, kArcFieldStart) +
                     out.Numbers({segment.centre.x, segment.centre.y, segment.radius}, "circle"));
        } else if (segment.kind == Segment::Kind::Line) {
            out.Line(Padded(kLineRecord, kLineFieldStart) +
                     out.Numbers({segment.start.x, segment.start.y, segment.end.x, segment.end.y},
                                 "line"));
        } else {
            const ArcDegrees degrees = CounterClockwiseDegrees(segment);
            // Flatness 1 (a circular arc) and no tilt.
            out.Line(Padded(kArcRecord, kArcFieldStart) +
                     out.Numbers({segment.centre.x, segment.centre.y, segment.radius, degrees.start,
                                  degrees.end},
                                 "arc") +
                     " 1 0");
        }
    }

    for (const DrawingText& text : drawing.texts) {
        out.Text(kTextRecord, kTextFieldStart, text.at, text.height, text.angleDegrees, text.utf8,
                 "text");
    }
    for (const DepthNote& note : drawing.depthNotes) {
        out.Text(kDepthNoteRecord, kDepthNoteFieldStart, note.at, noteSize, 0,
                 out.Numbers({note.startHeight}, "depth note") + "," +
                     out.Numbers({note.depth}, "depth note"),
                 "depth note");
    }
    return file;
}

}  // namespace kopa::tools
