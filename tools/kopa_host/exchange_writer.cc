/*
 * Writes a drawing as the text records of the exchange file: header records, the selection
 * rectangle, the indicated points, then shapes, texts and depth notes. RecordWriter gathers the
 * lines, and the number helpers give the values one common form. Pen and line type records hold
 * for the shapes after them, so the order of the records is part of their meaning. Texts are
 * converted to Shift-JIS on the way, and the characters that had to be replaced are counted in the
 * result.
 */
#include "kopa_host/exchange_writer.h"

#include <cmath>
#include <cstdio>

#include "common/text_encoding.h"

namespace kopa::tools {

namespace {

constexpr int kTextTypes = 10;
constexpr int kLayerGroups = 16;

class RecordWriter {
  public:
    void Line(const std::string& record) { bytes_ += record + "\r\n"; }
    std::string& Bytes() { return bytes_; }

  private:
    std::string bytes_;
};

// Puts a blank before every value, the first included: "1" three times gives " 1 1 1". Numbers,
// below, puts blanks only between values.
std::string Repeated(const std::string& value, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += " " + value;
    return out;
}

std::string Numbers(std::initializer_list<double> values) {
    std::string out;
    for (double value : values) {
        if (!out.empty()) out += ' ';
        out += ExchangeNumber(value);
    }
    return out;
}

// The run of a text along its base line, the way the host measures it: half the character
// width per Shift-JIS byte.
Point TextRun(std::size_t bytes, double height, double angleDegrees) {
    // Four bytes at height 5 run 10 long; a two-byte character is thus as wide as it is high.
    const double width = static_cast<double>(bytes) * height / 2.0;
    const double radians = angleDegrees * kPi / 180.0;
    return {width * std::cos(radians), width * std::sin(radians)};
}

}  // namespace

std::string ExchangeNumber(double value) {
    // Room enough for 1e30 with its sign: 31 digits, the point and 9 decimals make 42 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    // The point stops the stripping of zeros, so 10.000000000 becomes "10." and then "10", not
    // "1". A tiny negative value such as -1e-12 is rounded to "-0" and ends as "0".
    if (!out.empty() && out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

ExchangeFile WriteExchangeFile(const Drawing& drawing, const IndicatedPoints& points,
                               double noteSize) {
    ExchangeFile file;
    RecordWriter out;
    out.Line("hq");
    out.Line("hk 0");
    // One to one in every layer group: the notes come out in drawing millimetres.
    out.Line("hs" + Repeated("1", kLayerGroups));
    out.Line("lg0");
    // The field reader starts at the 7th character of these records and at the 6th of the
    // point records, so the numbers stand after three blanks.
    const std::string size = ExchangeNumber(noteSize);
    // Two blanks here and the one Repeated adds make the three, so the first number starts at the
    // 7th character.
    out.Line("hcw  " + Repeated(size, kTextTypes));
    out.Line("hch  " + Repeated(size, kTextTypes));
    out.Line("hcd  " + Repeated(ExchangeNumber(noteSize / 5.0), kTextTypes));
    out.Line("hcc  " + Repeated("1", kTextTypes));
    // The selection rectangle round everything handed over.
    const Bounds bounds = ShapeBounds(drawing.shapes);
    // Without shapes there is no rectangle, and the record is left out.
    if (!bounds.empty) {
        out.Line("hn " + Numbers({bounds.minX, bounds.minY, bounds.maxX, bounds.maxY}));
    }
    out.Line("hp1   " + Numbers({points.origin.x, points.origin.y}));
    out.Line("hp2   " + Numbers({points.start.x, points.start.y}));
    out.Line("hp3   " + Numbers({points.note.x, points.note.y}));

    // -1 means nothing written yet, so the first shape gets both records. After that they appear
    // only on a change: pens 1, 1, 2 give lc1 before the first shape and lc2 before the third.
    int pen = -1;
    int lineType = -1;
    for (const PathShape& path : drawing.shapes) {
        if (path.pen != pen) {
            pen = path.pen;
            out.Line("lc" + std::to_string(pen));
        }
        const int wanted = path.role == PathRole::Cutting ? 1 : 2;
        if (wanted != lineType) {
            lineType = wanted;
            out.Line("lt" + std::to_string(lineType));
        }
        const Shape& shape = path.shape;
        switch (shape.kind) {
            case Shape::Kind::Line:
                // A line has no key, only the leading blank before its two end points.
                out.Line(" " + Numbers({shape.from.x, shape.from.y, shape.to.x, shape.to.y}));
                break;
            case Shape::Kind::Arc:
                // Flatness 1 (a circular arc) and no tilt.
                out.Line("ci " + Numbers({shape.centre.x, shape.centre.y, shape.radius}) + " " +
                         Numbers({shape.startDegrees, shape.endDegrees}) + " 1 0");
                break;
            case Shape::Kind::Circle:
                // A full circle uses the key of an arc but stops after the radius.
                out.Line("ci " + Numbers({shape.centre.x, shape.centre.y, shape.radius}));
                break;
        }
    }

    auto textRecord = [&](const char* key, Point at, double height, double angle,
                          const std::string& utf8) {
        // Converted before it is measured, because the run depends on the number of Shift-JIS
        // bytes, not of UTF-8 bytes.
        ConversionResult shiftJis = ConvertText(utf8, "UTF-8", kShiftJisEncoding);
        file.replacedCharacters += shiftJis.replacedCharacters;
        const Point run = TextRun(shiftJis.text.size(), height, angle);
        out.Line(std::string(key) + " " + Numbers({at.x, at.y, run.x, run.y}) + " \"" +
                 shiftJis.text);
    };
    for (const DrawingText& text : drawing.texts) {
        textRecord("ch", text.at, text.height, text.angleDegrees, text.utf8);
    }
    for (const DepthNote& note : drawing.depthNotes) {
        // A note is written level at the note size, as start height and depth: 0 and 12.5 give
        // "0,12.5".
        textRecord("c2", note.at, noteSize, 0,
                   ExchangeNumber(note.startHeight) + "," + ExchangeNumber(note.depth));
    }
    file.bytes = std::move(out.Bytes());
    return file;
}

}  // namespace kopa::tools
