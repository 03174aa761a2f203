/*
 * Runs short drawings through ReadExchangeFile and compares what lands in the element table, the
 * drawing data and the console with expected values. ReadDrawing writes the text into the test
 * host's folder, opens it and returns the stop status, where -1 means the reader came back without
 * stopping the run. The tests then look into the fixture. Where a test reads several drawings,
 * each gets a new fixture, so elements of one do not count in the next.
 */
#include "exchange/exchange_reader.h"

#include <gtest/gtest.h>

#include "exchange/drawing_data.h"
#include "exchange/element_table.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"
#include "support/run_fixture.h"

namespace kopa {
namespace {

using testing::StopStatusOf;

// What the reader fills, and the console it prints to.
struct ReadFixture {
    testing::TestHost host;
    platform::CapturingConsole console;
    ElementTable table;
    DrawingData drawing;
};

// Reads a drawing (UTF-8, LF; "hq" line already passed) into the fixture.
int ReadDrawing(ReadFixture& fixture, const std::string& drawing) {
    fixture.host.WriteHostText("jwc_temp.txt", drawing);
    const auto file = platform::DosTextReader::Open(fixture.host.Folder() + "/jwc_temp.txt");
    return StopStatusOf(
        [&] { ReadExchangeFile(*file, fixture.table, fixture.drawing, fixture.console); });
}

// The state is tested first, because a depth note is told by its slot state and not by its motion
// type. A motion type other than the three named comes out as a clockwise arc.
std::string KindOf(const ElementTable& table, int slot) {
    if (table.states[slot] == SlotState::DepthNote) return "depth note";
    switch (table.motions[slot]) {
        case MotionType::RapidLine:
            return "rapid line";
        case MotionType::CuttingLine:
            return "cutting line";
        case MotionType::ArcCcw:
            return "counter-clockwise arc";
        default:
            return "clockwise arc";
    }
}

TEST(ReadExchangeFile, LineTypesDecideWhatIsReadAndHow) {
    struct Case {
        const char* name;
        const char* drawing;
        int elements;
        const char* firstKind;  // of the first slot filled, as KindOf names it
    };
    // Rows that expect 0 elements still give a kind, but the loop does not compare it.
    const Case cases[] = {
        {"line type 1 cuts", "lt1\n 0 0 1 1\n", 1, "cutting line"},
        {"line type 3 is rapid", "lt3\n 0 0 1 1\n", 1, "rapid line"},
        {"before any lt record nothing is read", " 0 0 1 1\nci 0 0 5 0 90 1 0\n", 0, "rapid line"},
        {"line types 0, 5 and 9 are not read", "lt0\n 0 0 1 1\nlt5\n 0 0 1 1\nlt9\n 1 1 2 2\n", 0,
         "rapid line"},
        {"an arc of any line type is counter-clockwise", "lt2\nci 0 0 5 0 90 1 0\n", 1,
         "counter-clockwise arc"},
        {"a full circle is ignored", "lt1\nci 0 0 5\n", 0, "rapid line"},
        {"an ellipse is ignored", "lt1\nci 0 0 5 0 90 0.5 0\n", 0, "rapid line"},
        // The fields after the radius start again at the line's beginning: angles 0 and 0
        // (the key "ci"), then 1 for the flatness and 0 for the rotation.
        {"a blank after the radius is not a full circle", "lt1\nci 1 0 5 \n", 1,
         "counter-clockwise arc"},
        {"a depth note is read whatever the line type", "lt5\nc2 1 2 0 0 \"0,-4\n", 1,
         "depth note"},
    };
    for (const Case& c : cases) {
        ReadFixture fixture;
        ASSERT_EQ(ReadDrawing(fixture, c.drawing), -1) << c.name;
        const ElementTable& table = fixture.table;
        // Figures fill the table upwards from slot 0, depth notes downwards from FirstNoteSlot(),
        // so the distance to nextNoteSlot is the number of notes: one note without a figure gives
        // 0 + 1.
        const int elements = table.elementCount + (table.FirstNoteSlot() - table.nextNoteSlot);
        EXPECT_EQ(elements, c.elements) << c.name;
        if (c.elements > 0) {
            const int slot = table.elementCount > 0 ? 0 : table.FirstNoteSlot();
            EXPECT_EQ(KindOf(table, slot), c.firstKind) << c.name;
        }
    }
}

TEST(ReadExchangeFile, ArcsTakeTheirEndPointsFromAnglesAndRotation) {
    ReadFixture fixture;
    ASSERT_EQ(ReadDrawing(fixture, "lt1\nlc2\nci 0 0 5 0 90 1 90\n"), -1);
    // The tilt of 90 turns both angles: the start at 0 + 90 = 90 degrees gives (0, 5), the end at
    // 90 + 90 = 180 degrees gives (-5, 0). The zeros are compared with a margin, as floating-point
    // sine and cosine can leave a tiny remainder.
    const ElementRecord& arc = fixture.table.records[0];
    EXPECT_NEAR(arc.x1, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(arc.y1, 5.0f);
    EXPECT_FLOAT_EQ(arc.x2, -5.0f);
    EXPECT_NEAR(arc.y2, 0.0f, 1e-6);
    EXPECT_EQ(fixture.table.pens[0], 2);
}

TEST(ReadExchangeFile, StateRecordsAndIndicatedPoints) {
    ReadFixture fixture;
    ASSERT_EQ(ReadDrawing(fixture,
                          "hp2   110 50\nhp1-   100 40\nhp3   7 8\nlc1 2\nlt1\n 0 0 1 0\n"
                          "lcx\n 1 0 2 0\nlg3\nlg5\nhcw    1 2 3 4 5 6 7 8 9 10\n"
                          "hcd   ,0.5,0.25\n"),
              -1);
    const DrawingData& drawing = fixture.drawing;
    const ElementTable& table = fixture.table;
    // hp2 before hp1: the start offset is measured from the origin known then, (0, 0).
    EXPECT_EQ(drawing.startOffset.x, 110.0f);
    // The dash of "hp1-" stands at position 3, before the field start at 5, so it is not read as a
    // sign.
    EXPECT_EQ(drawing.origin.y, 40.0f);
    EXPECT_EQ(drawing.notePoint.x, 7.0f);
    EXPECT_EQ(table.pens[0], 1);
    EXPECT_EQ(table.pens[1], 0);  // a letter after lc is pen 0
    // The first "lg" record counts; the later lg5 leaves the 3 in place.
    EXPECT_EQ(drawing.layerGroup, 3);
    EXPECT_EQ(drawing.charWidths[2], 3.0f);
    // The comma at position 6, where the fields start, opens no empty field: 0.5 is value 0 and
    // 0.25 is value 1.
    EXPECT_EQ(drawing.charSpacings[1], 0.25f);
}

TEST(ReadExchangeFile, FileNameNotes) {
    ReadFixture fixture;
    ASSERT_EQ(ReadDrawing(fixture,
                          "ch 0 0 1 0 \"_CFG=mill.cfg _OUT=x.nc\nch 0 0 1 0 \"_out=a b.nc\n"
                          "ch 0 0 1 0 \"_OUT without its marker\n"),
              -1);
    const DrawingData& drawing = fixture.drawing;
    ASSERT_TRUE(drawing.configFileName);
    EXPECT_EQ(*drawing.configFileName, "mill.cfg _OUT=x.nc");  // blanks belong to the name
    // Found through the small-letter marker "ut=". The third text has the word but no marker, so
    // it neither replaces this name nor prints a message.
    EXPECT_EQ(drawing.outputFileName, "a b.nc");
    EXPECT_EQ(testing::FromShiftJis(fixture.console.Bytes()),
              "＊＊ しばらくお待ち下さい ＊＊\r   CFGファイルは mill.cfg _OUT=x.ncを使用します \n"
              "＊＊ しばらくお待ち下さい ＊＊\r  出力ファイル名を変更します： a b.nc \n");
}

TEST(ReadExchangeFile, ARecordShorterThanItsFirstFieldReadsZeros) {
    ReadFixture fixture;
    ASSERT_EQ(ReadDrawing(fixture, "hp1   3 4\nhp1\nhcw 5\nc2\n"), -1);
    // The second "hp1" ends before its field start at 5, yet it is not skipped: it overwrites the
    // 3 and 4 with zeros.
    EXPECT_EQ(fixture.drawing.origin.x, 0.0f);
    EXPECT_EQ(fixture.drawing.charWidths[1], 0.0f);  // not the 5 a restart would find
    EXPECT_EQ(fixture.table.records[fixture.table.FirstNoteSlot()].x1, 0.0f);
}

TEST(ReadExchangeFile, LongLinesAreReadAsSeveralRecords) {
    ReadFixture fixture;
    // 399 characters of blanks, then " 1 2 3 4" continues as a record of its own.
    ASSERT_EQ(ReadDrawing(fixture, "lt1\n" + std::string(399, ' ') + " 1 2 3 4\n"), -1);
    // The 399 blanks themselves open with a blank and so count as a line record without numbers,
    // which takes slot 0.
    EXPECT_EQ(fixture.table.elementCount, 2);
    EXPECT_EQ(fixture.table.records[1].x2, 3.0f);
}

TEST(ReadExchangeFile, ValuesBeyondTheFloatRangeStopTheRun) {
    // The largest float is about 3.4e38, so none of these values fits. They sit in a figure, an
    // indicated point and the depth of a note.
    for (const char* drawing : {"lt1\n 0 0 1e39 0\n", "hp1   -1e39 0\n", "c2 0 0 0 0 \"0,1e40\n"}) {
        ReadFixture fixture;
        EXPECT_EQ(ReadDrawing(fixture, drawing), 3) << drawing;
    }
}

}  // namespace
}  // namespace kopa
