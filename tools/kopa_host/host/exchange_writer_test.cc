// The exchange file as kopa-host writes it, read back by the converter's own reader: what
// the host means is what the converter takes.
#include "kopa_host/host/exchange_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "base/stop.h"
#include "exchange/drawing_data.h"
#include "exchange/element_table.h"
#include "exchange/exchange_reader.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"
#include "support/scratch_folder.h"
#include "text/text_encoding.h"

namespace kopa::tools {
namespace {

using testing::ScratchFolder;

// The role defaults to Cutting, so a test names it only for a rapid move. The pen has no default
// because the writer puts out a pen record wherever it differs from the shape before.
PathShape Path(const Shape& shape, int pen, PathRole role = PathRole::Cutting) {
    PathShape path;
    path.shape = shape;
    path.pen = pen;
    path.role = role;
    return path;
}

// All test texts share one place and height, which fixes the length of their records: the run is
// half the height per Shift-JIS byte, so "_CFG=mill.cfg" with 13 bytes runs 13 * 2.5 / 2 = 16.25.
DrawingText Text(const std::string& utf8) {
    DrawingText text;
    text.at = {10, 30};
    text.height = 2.5;
    text.utf8 = utf8;
    return text;
}

// The converter's run after it has read the file: the reading pass, then the scale pass
// over the same bytes, as a run reads the kept copy.
struct ReadBack {
    explicit ReadBack(const std::string& bytes) {
        folder.Write("jwc_temp.txt", bytes);
        const std::string path = folder.PathOf("jwc_temp.txt");
        auto file = platform::DosTextReader::Open(path);
        std::string first;
        // The first record is taken before ReadExchangeFile gets the reader, which therefore
        // starts at the second one. The writer ends it with CR LF, but the reader hands the line
        // back with a bare "\n".
        file->ReadLine(first);
        EXPECT_EQ(first, "hq\n");
        try {
            ReadExchangeFile(*file, table, drawing, console);
            // The first reader has already moved through the file, so the scale pass needs a new
            // one to begin at the first record again.
            file = platform::DosTextReader::Open(path);
            ScanDrawingScale(*file, drawing, console);
        } catch (const RunStop& stop) {
            stopStatus = stop.status;
        }
    }

    ScratchFolder folder;
    platform::CapturingConsole console;
    ElementTable table;
    kopa::DrawingData drawing;
    // Stays -1 when neither pass throws RunStop. Tests assert this before they look at the table,
    // since a stopped run may have filled it only in part.
    int stopStatus = -1;
};

// Splits at LF alone, so each line of the exchange file keeps its CR and is one character longer
// than its record.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream stream(bytes);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A path element of the motion, or with no motion a depth note.
void ExpectElement(const ElementTable& table, int slot, std::optional<MotionType> motion, int pen,
                   std::initializer_list<float> points) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    // The slot's state tells the two uses apart: a path element leaves it Unused and has its kind
    // in `motions`, while a note is marked DepthNote and its motion is not compared.
    EXPECT_EQ(table.states[slot], motion ? SlotState::Unused : SlotState::DepthNote);
    if (motion) {
        EXPECT_EQ(table.motions[slot], *motion);
    }
    EXPECT_EQ(table.pens[slot], pen);
    const ElementRecord& r = table.records[slot];
    // The last two of the six values depend on the use: the centre for a path element, the start
    // height and depth for a note.
    const float got[] = {
        r.x1, r.y1, r.x2, r.y2, motion ? r.cx : r.startHeight, motion ? r.cy : r.depth};
    // Compares just as many values as are given, at most six: a line passes four and leaves its
    // centre unchecked, an arc passes all six.
    std::size_t i = 0;
    for (float expected : points) {
        EXPECT_NEAR(got[i], expected, 1e-4f) << "value " << i;
        ++i;
    }
}

TEST(ExchangeFile, TheConverterReadsWhatTheHostWrote) {
    Drawing drawing;
    // The pens 1, 1, 2, 3, 1 and the roles change between shapes because the writer puts out a pen
    // or line-type record only on a change. The reader must carry the last one forward, as the
    // second shape has none of its own.
    drawing.shapes = {
        Path(LineShape({0, 0}, {40, 0}), 1),
        Path(ArcShape({40, 10}, 10, 270, 90), 1),
        Path(LineShape({40, 20}, {0, 20}), 2, PathRole::Rapid),
        Path(CircleShape({20, 10}, 5), 3),  // a full circle is not part of the path
        Path(LineShape({0, 20}, {0.000001, 0}), 1),
    };
    // "出力" in the name: the converter takes the last output note, in Shift-JIS bytes.
    drawing.texts = {Text("_CFG=mill.cfg"), Text("_OUT=first.nc"),
                     Text("_out=\xE5\x87\xBA\xE5\x8A\x9B.nc")};
    DepthNote note;
    note.at = {40, 0};
    note.startHeight = 1.25;
    note.depth = -4.5;
    drawing.depthNotes = {note};
    IndicatedPoints points;
    points.origin = {1.5, -2.25};
    points.start = {0, 0};
    points.note = {0, -10};

    const ExchangeFile file = WriteExchangeFile(drawing, points, 2.5);
    EXPECT_TRUE(file.errors.empty());
    EXPECT_TRUE(file.changedTexts.empty());
    const ReadBack read(file.bytes);
    ASSERT_EQ(read.stopStatus, -1) << read.console.Bytes();

    const ElementTable& table = read.table;
    // Five shapes were written and four come back as elements: the full circle takes no slot, so
    // the last line follows the rapid move directly.
    ASSERT_EQ(table.elementCount, 4);
    ExpectElement(table, 0, MotionType::CuttingLine, 1, {0, 0, 40, 0});
    // The record holds centre, radius and angles, and the reader works out the ends: centre 40,10
    // with radius 10 from 270 to 90 degrees starts at 40,0 and ends at 40,20.
    ExpectElement(table, 1, MotionType::ArcCcw, 1, {40, 0, 40, 20, 40, 10});
    ExpectElement(table, 2, MotionType::RapidLine, 2, {40, 20, 0, 20});
    ExpectElement(table, 3, MotionType::CuttingLine, 1, {0, 20, 0.000001f, 0});
    // Notes fill the table downward from FirstNoteSlot, so after one note the next free slot is
    // one lower.
    ASSERT_EQ(table.nextNoteSlot, table.FirstNoteSlot() - 1);
    ExpectElement(table, table.FirstNoteSlot(), std::nullopt, kDepthNotePen,
                  {40, 0, 0, 0, 1.25f, -4.5f});

    const kopa::DrawingData& state = read.drawing;
    EXPECT_EQ(state.origin.x, 1.5f);
    EXPECT_EQ(state.origin.y, -2.25f);
    // The reader keeps the start relative to the origin: 0 - 1.5 = -1.5 and 0 - (-2.25) = 2.25.
    EXPECT_EQ(state.startOffset.x, -1.5f);
    EXPECT_EQ(state.startOffset.y, 2.25f);
    EXPECT_EQ(state.notePoint.y, -10.0f);
    for (float width : state.charWidths) EXPECT_EQ(width, 2.5f);
    // The writer derives the spacing as a fifth of the note size: 2.5 / 5 = 0.5.
    for (float spacing : state.charSpacings) EXPECT_EQ(spacing, 0.5f);
    EXPECT_EQ(state.layerGroup, 0);
    EXPECT_EQ(state.drawingScale, 1.0f);

    const kopa::DrawingData& options = read.drawing;
    ASSERT_TRUE(options.configFileName);
    EXPECT_EQ(*options.configFileName, "mill.cfg");
    // The second byte of the first character is 0x6F, which is the letter "o" in the literal. The
    // lower-case "_out=" comes last and replaces "first.nc".
    EXPECT_EQ(options.outputFileName, "\x8Fo\x97\xCD.nc");
    // FilesNamedIn must name the same files as the converter's own reading, since it tells the
    // host beforehand what the run will use.
    const NamedFiles named = FilesNamedIn(file);
    EXPECT_EQ(named.program, options.outputFileName);
    EXPECT_EQ(named.machiningInfo, options.configFileName);
}

// A text longer than a line would go on as records of its own: a cutting move hidden in
// its tail, or behind a line break, must stay text.
TEST(ExchangeFile, EveryTextFitsOneOfTheConvertersLines) {
    const std::string move = " 0 0 -50 -50";
    const std::string sun = "\xE6\x97\xA5";  // "日", two bytes in Shift-JIS
    std::string kanji;
    // 250 characters of two bytes, with "x" before and the 12 bytes of the move behind, make 513
    // bytes. The single "x" puts the pairs at odd offsets, so a cut at an even length would split
    // one.
    for (int i = 0; i < 250; ++i) kanji += sun;
    Drawing drawing;
    drawing.shapes = {Path(LineShape({0, 0}, {10, 0}), 1)};
    // In the last text CR and LF each become a blank; with the blank that begins the move, three
    // stand before the first 0.
    drawing.texts = {Text(std::string(450, 'x') + move), Text("x" + kanji + move),
                     Text("first line\n" + move), Text("_OUT=a.nc\r\n" + move)};

    const ExchangeFile file = WriteExchangeFile(drawing, IndicatedPoints{}, 2.5);
    EXPECT_TRUE(file.errors.empty());
    for (const std::string& line : LinesOf(file.bytes)) {
        EXPECT_LE(line.size(), platform::kLinePieceLimit + 1) << line;  // with its CR
        if (line.rfind("ch ", 0) != 0) continue;
        const std::string text = line.substr(line.find('"') + 1, line.size() - 1);
        // A cut through the middle of a two-byte character would leave half of it at the end,
        // which shows as a replaced character on the way back.
        EXPECT_EQ(ConvertText(text, kShiftJisEncoding, "UTF-8").replacedCharacters, 0u) << line;
    }
    // The first text needs two cuts. Its run of 577.5 gives a head of 16 characters and leaves 399
    // - 16 - 2 = 381 bytes, but 381 bytes run 476.25, one digit more, so 380 remain. The second is
    // allowed 380 bytes and gets 379, because the 380th is the first half of a pair.
    const std::vector<std::string> expectedChanges = {
        "a text was cut to its first 380 of 462 Shift-JIS bytes to fit the converter's lines "
        "of 399 characters: \"" +
            std::string(40, 'x') + "...\"",
        "a text was cut to its first 379 of 513 Shift-JIS bytes to fit the converter's lines "
        "of 399 characters: \"x" +
            [&] {
                std::string first;
                // The quotation holds 40 characters, not bytes: the "x" and 39 of the two-byte
                // ones.
                for (int i = 0; i < 39; ++i) first += sun;
                return first;
            }() +
            "...\"",
        "a text held a line break, written as a blank: \"first line\n 0 0 -50 -50\"",
        "a text held a line break, written as a blank: \"_OUT=a.nc\r\n 0 0 -50 -50\"",
    };
    EXPECT_EQ(file.changedTexts, expectedChanges);

    const ReadBack read(file.bytes);
    ASSERT_EQ(read.stopStatus, -1) << read.console.Bytes();
    // Only the drawn line is an element; a move that escaped from one of the four texts would
    // raise the count.
    EXPECT_EQ(read.table.elementCount, 1);
    // The name runs to the end of the record, as it would in the host's one-line text.
    EXPECT_EQ(read.drawing.outputFileName, "a.nc   0 0 -50 -50");
    EXPECT_EQ(FilesNamedIn(file).program, read.drawing.outputFileName);
    EXPECT_EQ(FilesNamedIn(file).machiningInfo, std::nullopt);
}

TEST(ExchangeFile, NumbersBeyondTheConvertersFloatsAreRefused) {
    Drawing drawing;
    // NaN fails the writer's comparison with the largest float and so is refused like an infinity.
    // The last line stays just below that limit of about 3.4028e38 and must raise no error.
    drawing.shapes = {Path(LineShape({0, 0}, {1e39, 0}), 1), Path(LineShape({0, NAN}, {1, 1}), 1),
                      Path({ArcSegment({0, 0}, -INFINITY, {1, 0}, {0, 1}, false), false}, 1),
                      Path(LineShape({0, 0}, {3.4e38, -3.4e38}), 1)};
    DepthNote note;
    note.depth = -1e300;
    drawing.depthNotes = {note};
    const ExchangeFile file = WriteExchangeFile(drawing, IndicatedPoints{}, 2.5);
    // Each number once, though the arc's radius spoils two corners of the rectangle.
    const std::vector<std::string> expected = {
        "the selection rectangle has the number -inf, which the converter cannot take (its "
        "numbers are 32-bit floats)",
        "the selection rectangle has the number 1e+39, which the converter cannot take (its "
        "numbers are 32-bit floats)",
        "the line has the number 1e+39, which the converter cannot take (its numbers are "
        "32-bit floats)",
        "the line has the number nan, which the converter cannot take (its numbers are 32-bit "
        "floats)",
        "the arc has the number -inf, which the converter cannot take (its numbers are 32-bit "
        "floats)",
        "the depth note has the number -1e+300, which the converter cannot take (its numbers "
        "are 32-bit floats)",
    };
    // Errors stand in the order the numbers are written, the rectangle before the figures. Repeats
    // are dropped by whole sentence, so 1e+39 appears once for the rectangle and once for the
    // line.
    EXPECT_EQ(file.errors, expected);
}

}  // namespace
}  // namespace kopa::tools
