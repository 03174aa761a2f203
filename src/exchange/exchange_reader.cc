#include "exchange/exchange_reader.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/stop.h"
#include "base/texts.h"
#include "exchange/exchange_records.h"
#include "exchange/fields.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

bool Contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

// A value stored as a 32-bit float must be finite, or the NC words would read "Xinf".
float StoredFloat(Run& run, double value) {
    const float stored = NarrowToFloat(value);
    if (!std::isfinite(stored)) StopWithError(run.console, kErrorInputFormat);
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

void ReadLineRecord(Run& run, std::string_view line) {
    FieldCursor fields(line, kLineFieldStart);
    ElementRecord record;
    record.x1 = StoredFloat(run, fields.NextNumber());
    record.y1 = StoredFloat(run, fields.NextNumber());
    record.x2 = StoredFloat(run, fields.NextNumber());
    record.y2 = StoredFloat(run, fields.NextNumber());
    const ElementKind kind =
        run.state.currentLineType == 1 ? ElementKind::CuttingLine : ElementKind::RapidLine;
    AddPathElement(run.table, record, static_cast<std::uint8_t>(run.state.currentPen), kind);
}

// Returns false when the record is not an arc (a full circle, or an ellipse).
bool ReadArcRecord(Run& run, std::string_view line) {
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
    record.x1 = StoredFloat(run, points.x1);
    record.y1 = StoredFloat(run, points.y1);
    record.x2 = StoredFloat(run, points.x2);
    record.y2 = StoredFloat(run, points.y2);
    record.cx = StoredFloat(run, centreX);
    record.cy = StoredFloat(run, centreY);
    AddPathElement(run.table, record, static_cast<std::uint8_t>(run.state.currentPen),
                   ElementKind::ArcCcw);
    return true;
}

void ReadDepthNote(Run& run, std::string_view line) {
    FieldCursor position(line, kDepthNoteFieldStart);
    const float x = StoredFloat(run, position.NextNumber());
    const float y = StoredFloat(run, position.NextNumber());
    float startHeight = 0.0f;
    float depth = 0.0f;
    const std::size_t quote = line.find('"');
    if (quote != std::string_view::npos) {
        FieldCursor values(line, static_cast<int>(quote) + 1);
        startHeight = StoredFloat(run, values.NextNumber());
        depth = StoredFloat(run, values.NextNumber());
    }
    AddDepthNote(run.table, x, y, startHeight, depth);
}

Point ReadPoint(Run& run, std::string_view line) {
    FieldCursor fields(line, kPointFieldStart);
    Point point;
    point.x = StoredFloat(run, fields.NextNumber());
    point.y = StoredFloat(run, fields.NextNumber());
    return point;
}

void ReadTenValues(Run& run, std::string_view line, std::array<float, 10>& values) {
    FieldCursor fields(line, kTenValuesFieldStart);
    for (float& value : values) value = StoredFloat(run, fields.NextNumber());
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
[[noreturn]] void RefuseName(Run& run, const std::string& name) {
    StopWithError(run.console, kErrorFileName, platform::FormatText("%s\n", name.c_str()));
}

void ReadTextRecord(Run& run, std::string_view line) {
    const std::optional<TextFileName> named = FileNameOfText(line);
    if (!named) return;
    const std::string& name = named->name;
    if (named->file == NamedFile::MachiningInfo) {
        if (name.size() > kConfigNote.longestName) RefuseName(run, name);
        run.options.configFileName = name;
        run.options.configSource = 2;
        run.console.Write(texts::kWaitMessage);
        run.console.Write(platform::FormatText(texts::kConfigFromDrawing, name.c_str()));
    } else {
        if (name.size() > kOutputNote.longestName) RefuseName(run, name);
        run.options.outputFileName = name;
        run.console.Write(texts::kWaitMessage);
        run.console.Write(platform::FormatText(texts::kOutputNameFromDrawing, name.c_str()));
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

void ReadExchangeFile(Run& run) {
    ConversionState& state = run.state;
    std::string buffer;
    while (run.files.exchangeInput->ReadLine(buffer)) {
        const std::string_view line = buffer;
        const char third = line.size() > 2 ? line[2] : '\0';
        if (line.starts_with(kPenRecord)) {
            state.currentPen = (third >= '0' && third <= '9') ? third - '0' : 0;
            continue;
        }
        if (line.starts_with(kLineTypeRecord)) {
            state.currentLineType = LineTypeOf(third);
            continue;
        }
        const bool readingElements = state.currentLineType == 0 || state.currentLineType == 1;
        bool mayHaveStored = false;
        if (readingElements && line.starts_with(kLineRecord)) {
            ReadLineRecord(run, line);
            mayHaveStored = true;
        } else if (readingElements && line.starts_with(kArcRecord)) {
            if (!ReadArcRecord(run, line)) continue;
            mayHaveStored = true;
        } else if (line.starts_with(kDepthNoteRecord)) {
            ReadDepthNote(run, line);
            mayHaveStored = true;
        }
        if (mayHaveStored) {
            if (!HasElementCapacity(run.table)) StopWithError(run.console, kErrorTooManyElements);
            continue;
        }
        if (line.starts_with(kOriginRecord)) {
            state.origin = ReadPoint(run, line);
        } else if (line.starts_with(kStartPointRecord)) {
            state.currentPoint = ReadPoint(run, line);
            state.startOffset.x = StoredFloat(run, state.currentPoint.x - state.origin.x);
            state.startOffset.y = StoredFloat(run, state.currentPoint.y - state.origin.y);
        } else if (line.starts_with(kNotePointRecord)) {
            state.notePoint = ReadPoint(run, line);
        } else if (line.starts_with(kCharWidthRecord)) {
            ReadTenValues(run, line, state.charWidths);
        } else if (line.starts_with(kCharSpacingRecord)) {
            ReadTenValues(run, line, state.charSpacings);
        } else if (line.starts_with(kLayerGroupRecord)) {
            if (state.layerGroup < 0) {
                state.layerGroup = static_cast<std::int16_t>(
                    HexadecimalWholeNumber(NextField(line, kLayerGroupFieldStart).field));
            }
        } else if (line.starts_with(kTextRecord)) {
            ReadTextRecord(run, line);
        }
    }
}

void ScanDrawingScale(Run& run) {
    std::string buffer;
    while (run.files.exchangeInput->ReadLine(buffer)) {
        const std::string_view line = buffer;
        if (line.starts_with(kFirstRecord)) continue;
        if (line.starts_with("#")) break;
        if (!line.starts_with(kScaleRecord) || run.state.layerGroup < 0) continue;
        const std::string scale = FieldOfCall(line, kScaleFieldStart, run.state.layerGroup);
        const float drawingScale = NarrowToFloat(ConvertDecimal(scale));
        if (!std::isfinite(drawingScale)) StopWithError(run.console, kErrorInputFormat);
        run.state.drawingScale = drawingScale;
    }
}

}  // namespace kopa
