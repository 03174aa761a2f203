#include "exchange/exchange_reader.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/stop.h"
#include "base/texts.h"
#include "exchange/drawing_data.h"
#include "exchange/element_table.h"
#include "exchange/exchange_records.h"
#include "exchange/fields.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"
#include "platform/format.h"

namespace kopa {

namespace {

// Pens as "lc" records set them; before any, elements carry pen 99.
constexpr std::int16_t kPenBeforeAnyLcRecord = 99;

// Where one pass of the reader stores what it reads, and its cursor: the pen and the line
// type the figures that follow are read with (1 cutting, 0 rapid, 5 other: elements are read
// for 0 and 1).
struct Reading {
    ElementTable& table;
    DrawingData& drawing;
    platform::Console& console;
    std::int16_t currentPen = kPenBeforeAnyLcRecord;
    std::int16_t currentLineType = 99;
};

bool Contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

// A value stored as a 32-bit float must be finite, or the NC words would read "Xinf".
float StoredFloat(platform::Console& console, double value) {
    const float stored = NarrowToFloat(value);
    if (!std::isfinite(stored)) StopWithError(console, kErrorInputFormat);
    return stored;
}

// Reads fields one after another, each from the character after the previous separator.
// A record shorter than the position of its first field reads empty fields only; otherwise
// a field asked for after the line end starts again at the beginning of the line.
class FieldCursor {
  public:
    FieldCursor(std::string_view line, int position)
        : line_(line), position_(position), shortRecord_(position > TextLength(line)) {}
    FieldResult Next() {
        if (shortRecord_) return FieldResult{};
        FieldResult result = NextField(line_, position_);
        position_ = result.stop + 1;
        return result;
    }
    double NextNumber() { return ConvertDecimal(Next().field); }

  private:
    static int TextLength(std::string_view line) {
        return static_cast<int>(line.substr(0, line.find('\n')).size());
    }
    std::string_view line_;
    int position_;
    bool shortRecord_;
};

// The field that call number `call` (from 0) of a cursor from `start` gives. Once a field has
// ended at the line end, the cursor reads the line again from its first character, so from then
// on the fields repeat: a layer group of up to 32767 then costs one pass over the line, not
// thousands.
std::string FieldOfCall(std::string_view line, int start, int call) {
    FieldCursor fields(line, start);
    std::vector<std::string> seen;  // the fields up to the first line end, then one whole round
    std::size_t firstRound = 0;
    for (int i = 0;; ++i) {
        FieldResult result = fields.Next();
        if (i == call) return result.field;
        seen.push_back(std::move(result.field));
        if (result.stop != -1) continue;
        if (firstRound == 0) {
            firstRound = seen.size();
            continue;
        }
        const std::size_t round = seen.size() - firstRound;
        return seen[firstRound + (static_cast<std::size_t>(call) - firstRound) % round];
    }
}

void ReadLineRecord(Reading& reading, std::string_view line) {
    FieldCursor fields(line, kLineFieldStart);
    ElementRecord record;
    record.x1 = StoredFloat(reading.console, fields.NextNumber());
    record.y1 = StoredFloat(reading.console, fields.NextNumber());
    record.x2 = StoredFloat(reading.console, fields.NextNumber());
    record.y2 = StoredFloat(reading.console, fields.NextNumber());
    const MotionType kind =
        reading.currentLineType == 1 ? MotionType::CuttingLine : MotionType::RapidLine;
    AddPathElement(reading.table, record, static_cast<std::uint8_t>(reading.currentPen), kind);
}

// Returns false when the record is not an arc (a full circle, or an ellipse).
bool ReadArcRecord(Reading& reading, std::string_view line) {
    FieldCursor fields(line, kArcFieldStart);
    const double centreX = fields.NextNumber();
    const double centreY = fields.NextNumber();
    const FieldResult radiusField = fields.Next();
    if (radiusField.stop == -1) return false;  // just centre and radius: a full circle
    const double radius = ConvertDecimal(radiusField.field);
    const double startAngle = fields.NextNumber();
    const double endAngle = fields.NextNumber();
    if (NarrowToFloat(fields.NextNumber()) != 1.0f) return false;  // flatness: an ellipse
    const float rotation = NarrowToFloat(fields.NextNumber());
    const ArcPoints points = ArcEndPoints(centreX, centreY, radius, startAngle, endAngle, rotation);
    ElementRecord record;
    record.x1 = StoredFloat(reading.console, points.x1);
    record.y1 = StoredFloat(reading.console, points.y1);
    record.x2 = StoredFloat(reading.console, points.x2);
    record.y2 = StoredFloat(reading.console, points.y2);
    record.cx = StoredFloat(reading.console, centreX);
    record.cy = StoredFloat(reading.console, centreY);
    AddPathElement(reading.table, record, static_cast<std::uint8_t>(reading.currentPen),
                   MotionType::ArcCcw);
    return true;
}

void ReadDepthNote(Reading& reading, std::string_view line) {
    FieldCursor position(line, kDepthNoteFieldStart);
    const float x = StoredFloat(reading.console, position.NextNumber());
    const float y = StoredFloat(reading.console, position.NextNumber());
    float startHeight = 0.0f;
    float depth = 0.0f;
    const std::size_t quote = line.find('"');
    if (quote != std::string_view::npos) {
        FieldCursor values(line, static_cast<int>(quote) + 1);
        startHeight = StoredFloat(reading.console, values.NextNumber());
        depth = StoredFloat(reading.console, values.NextNumber());
    }
    AddDepthNote(reading.table, x, y, startHeight, depth);
}

Point ReadPoint(Reading& reading, std::string_view line) {
    FieldCursor fields(line, kPointFieldStart);
    Point point;
    point.x = StoredFloat(reading.console, fields.NextNumber());
    point.y = StoredFloat(reading.console, fields.NextNumber());
    return point;
}

void ReadTenValues(Reading& reading, std::string_view line, std::array<float, 10>& values) {
    FieldCursor fields(line, kTenValuesFieldStart);
    for (float& value : values) value = StoredFloat(reading.console, fields.NextNumber());
}

// The name after the note's marker, up to the line end; nothing when there is no marker.
std::optional<std::string> NameAfterMarker(std::string_view line, const FileNameNote& note) {
    const std::string_view lower = note.lowerMarker;
    const std::string_view upper = note.upperMarker;
    int start = FindMarker(line, lower[0], lower[1], lower[2]);
    if (start == 0) start = FindMarker(line, upper[0], upper[1], upper[2]);
    if (start == 0) return std::nullopt;
    std::string_view rest = line.substr(static_cast<std::size_t>(start));
    const std::size_t end = rest.find('\n');
    return std::string(rest.substr(0, end));
}

bool HoldsNote(std::string_view line, const FileNameNote& note) {
    return Contains(line, note.word) || Contains(line, note.lowerWord);
}

// A name that does not fit its buffer stops the run before anything is written.
[[noreturn]] void RefuseName(Reading& reading, const std::string& name) {
    StopWithError(reading.console, kErrorFileName, platform::FormatText("%s\n", name.c_str()));
}

void ReadTextRecord(Reading& reading, std::string_view line) {
    const std::optional<TextFileName> named = FileNameOfText(line);
    if (!named) return;
    const std::string& name = named->name;
    if (named->file == NamedFile::MachiningInfo) {
        if (name.size() > kConfigNote.longestName) RefuseName(reading, name);
        reading.drawing.configFileName = name;
        reading.console.Write(texts::kWaitMessage);
        reading.console.Write(platform::FormatText(texts::kConfigFromDrawing,
                                                   reading.console.ShownAsText(name).c_str()));
    } else {
        if (name.size() > kOutputNote.longestName) RefuseName(reading, name);
        reading.drawing.outputFileName = name;
        reading.console.Write(texts::kWaitMessage);
        reading.console.Write(platform::FormatText(texts::kOutputNameFromDrawing,
                                                   reading.console.ShownAsText(name).c_str()));
    }
}

std::int16_t LineTypeOf(char c) {
    if (c == kCuttingLineType) return 1;
    if (c == kRapidLineType || c == '3' || c == '4') return 0;
    return 5;
}

}  // namespace

std::optional<TextFileName> FileNameOfText(std::string_view record) {
    // A text that holds both notes names the machining information file, or nothing.
    for (const auto& [note, file] : {std::pair{kConfigNote, NamedFile::MachiningInfo},
                                     std::pair{kOutputNote, NamedFile::Output}}) {
        if (!HoldsNote(record, note)) continue;
        std::optional<std::string> name = NameAfterMarker(record, note);
        if (!name) return std::nullopt;
        return TextFileName{file, std::move(*name)};
    }
    return std::nullopt;
}

void ReadExchangeFile(platform::DosTextReader& file, ElementTable& table, DrawingData& drawing,
                      platform::Console& console) {
    Reading reading{table, drawing, console};
    std::string buffer;
    while (file.ReadLine(buffer)) {
        const std::string_view line = buffer;
        const char third = line.size() > 2 ? line[2] : '\0';
        if (line.starts_with(kPenRecord)) {
            reading.currentPen = (third >= '0' && third <= '9') ? third - '0' : 0;
            continue;
        }
        if (line.starts_with(kLineTypeRecord)) {
            reading.currentLineType = LineTypeOf(third);
            continue;
        }
        const bool readingElements = reading.currentLineType == 0 || reading.currentLineType == 1;
        bool mayHaveStored = false;
        if (readingElements && line.starts_with(kLineRecord)) {
            ReadLineRecord(reading, line);
            mayHaveStored = true;
        } else if (readingElements && line.starts_with(kArcRecord)) {
            if (!ReadArcRecord(reading, line)) continue;
            mayHaveStored = true;
        } else if (line.starts_with(kDepthNoteRecord)) {
            ReadDepthNote(reading, line);
            mayHaveStored = true;
        }
        if (mayHaveStored) {
            if (!HasElementCapacity(table)) StopWithTooManyElements(console, table.capacity);
            continue;
        }
        if (line.starts_with(kOriginRecord)) {
            drawing.origin = ReadPoint(reading, line);
        } else if (line.starts_with(kStartPointRecord)) {
            drawing.startPoint = ReadPoint(reading, line);
            drawing.startOffset.x = StoredFloat(console, drawing.startPoint.x - drawing.origin.x);
            drawing.startOffset.y = StoredFloat(console, drawing.startPoint.y - drawing.origin.y);
        } else if (line.starts_with(kNotePointRecord)) {
            drawing.notePoint = ReadPoint(reading, line);
        } else if (line.starts_with(kCharWidthRecord)) {
            ReadTenValues(reading, line, drawing.charWidths);
        } else if (line.starts_with(kCharSpacingRecord)) {
            ReadTenValues(reading, line, drawing.charSpacings);
        } else if (line.starts_with(kLayerGroupRecord)) {
            if (drawing.layerGroup < 0) {
                drawing.layerGroup = static_cast<std::int16_t>(
                    HexadecimalWholeNumber(NextField(line, kLayerGroupFieldStart).field));
            }
        } else if (line.starts_with(kTextRecord)) {
            ReadTextRecord(reading, line);
        }
    }
}

void ScanDrawingScale(platform::DosTextReader& file, DrawingData& drawing,
                      platform::Console& console) {
    std::string buffer;
    while (file.ReadLine(buffer)) {
        const std::string_view line = buffer;
        if (line.starts_with(kFirstRecord)) continue;
        if (line.starts_with("#")) break;
        if (!line.starts_with(kScaleRecord) || drawing.layerGroup < 0) continue;
        const std::string scale = FieldOfCall(line, kScaleFieldStart, drawing.layerGroup);
        const float drawingScale = NarrowToFloat(ConvertDecimal(scale));
        if (!std::isfinite(drawingScale)) StopWithError(console, kErrorInputFormat);
        drawing.drawingScale = drawingScale;
    }
}

}  // namespace kopa
