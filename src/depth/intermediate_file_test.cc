/*
 * Pins the line format shared by the path recorder and the depth pass expansion, in which the
 * writing functions must give exactly what the reading functions take apart. The written lines are
 * first compared byte for byte with their expected text. A set of lines then goes through a real
 * file, from the text writer to the text reader, and is classified and decoded as the expansion
 * would do it. The remaining tests feed literal lines to the field, point and rapid line readers,
 * where stop positions and absent parts matter.
 */
#include "depth/intermediate_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos_text_reader.h"
#include "platform/dos_text_writer.h"
#include "support/test_host.h"

namespace kopa {
namespace {

using path_file::LineKind;
using testing::ToShiftJis;

// The labels are Shift-JIS, so the readable UTF-8 text is converted before comparing. In that
// encoding the start height label takes 4 + 8 + 4 = 16 bytes, the offset from which marker values
// are read; in UTF-8 it would take 20.
TEST(PathFile, LabelledLinesAsWritten) {
    struct Case {
        std::string written;
        const char* utf8;
    };
    const Case cases[] = {
        {path_file::PenLine(1), "##1 pen変更   : 1\n"},
        {path_file::PenLine(99), "##1 pen変更   : 99\n"},
        {path_file::StartHeightLine(0.0f), "##2 開始高さ  : 0.000000\n"},
        {path_file::DepthLine(-4.0f), "##3 Ｚ深さ    : -4.000000\n"},
        {std::string(path_file::kEndLine), "##8 終了 : \n"},
        {path_file::MotionCode(3) + path_file::AbsolutePart(12.5, -3),
         "G03\t||ABS||12.500000,-3.000000\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, ToShiftJis(c.utf8)) << c.utf8;
}

// Every kind of line written into a file as the recorder writes it (the words as the NC
// words give them) and read back as the expansion reads it.
TEST(PathFile, WhatIsWrittenReadsBack) {
    struct Line {
        std::string text;
        LineKind kind;
        std::string words;  // the block words, for element lines
        // Compared for exact equality later, so the samples are values such as 12.5 and 3.25 that
        // a float holds without rounding.
        float x, y;         // the point read back, for element lines
        float value;        // the pen or marker value, for marker lines
    };
    const std::vector<Line> lines = {
        {std::string(path_file::kStartCode) + "X0Y0Z10000" + path_file::AbsolutePart(0, 0),
         LineKind::Start, "##0X0Y0Z10000", 0, 0, 0},
        {path_file::PenLine(1), LineKind::Pen, "", 0, 0, 1},
        {path_file::MotionCode(1) + "X20000Y0" + path_file::AbsolutePart(20, 0), LineKind::Motion,
         "G01X20000Y0", 20, 0, 0},
        {path_file::MotionCode(3) + "X20000Y10000I0J5000" + path_file::AbsolutePart(20, 10),
         LineKind::Motion, "G03X20000Y10000I0J5000", 20, 10, 0},
        {path_file::MotionCode(2) + "X-12.5Y3.25I1.J0." + path_file::AbsolutePart(-12.5, 3.25),
         LineKind::Motion, "G02X-12.5Y3.25I1.J0.", -12.5f, 3.25f, 0},
        // The start height is written in "%f" form: what is below a millionth reads back as 0.
        {path_file::StartHeightLine(0.0000004f), LineKind::StartHeight, "", 0, 0, 0},
        {path_file::DepthLine(-4.5f), LineKind::Depth, "", 0, 0, -4.5f},
        {path_file::PenLine(99), LineKind::Pen, "", 0, 0, 9},
        {path_file::MotionCode(0) + "X100000Y-3000" + path_file::AbsolutePart(100, -3),
         LineKind::Rapid, "G00X100000Y-3000", 100, -3, 0},
        {std::string(path_file::kEndLine), LineKind::Other, "", 0, 0, 0},
    };
    testing::TestHost host;
    const std::string name = host.Folder() + "/" + kIntermediateFileName;
    {
        auto writer = platform::DosTextWriter::Create(name);
        for (const Line& line : lines) writer->Write(line.text);
        // The file has to be closed before it is opened for reading below; a failed close ends the
        // test here.
        ASSERT_TRUE(writer->Close());
    }
    auto reader = platform::DosTextReader::Open(name);
    std::string read;
    for (const Line& line : lines) {
        SCOPED_TRACE(testing::ReadableShiftJis(line.text));
        // An assertion, because after a missed line the rest would be compared out of step.
        ASSERT_TRUE(reader->ReadLine(read));
        EXPECT_EQ(read, line.text);
        EXPECT_EQ(path_file::KindOfLine(read), line.kind);
        switch (line.kind) {
            case LineKind::Start:
            case LineKind::Rapid:
            case LineKind::Motion: {
                EXPECT_EQ(path_file::BlockWords(read), line.words);
                const path_file::LinePoint point = path_file::ReadLinePoint(read);
                EXPECT_EQ(point.x, line.x);
                EXPECT_EQ(point.y, line.y);
                // Start and rapid lines and both arcs must answer false here, as their words begin
                // with another code.
                EXPECT_EQ(path_file::IsStraightMotion(read), line.words.starts_with("G01"));
                break;
            }
            case LineKind::Pen:
                EXPECT_EQ(path_file::PenOfLine(read), line.value);
                break;
            case LineKind::StartHeight:
            case LineKind::Depth:
                EXPECT_EQ(path_file::ValueOfMarkerLine(read), line.value);
                break;
            case LineKind::Other:
                break;
        }
    }
    // The line end of the last line must not yield a further, empty line.
    EXPECT_FALSE(reader->ReadLine(read));
}

TEST(PathFile, AMotionLineMadeIntoARapidLineKeepsItsEndPoint) {
    const std::string arc =
        path_file::MotionCode(2) + "X20000Y10000I0J5000" + path_file::AbsolutePart(20, 10);
    const std::optional<std::string> rapid = path_file::RapidLineTo(arc);
    ASSERT_TRUE(rapid);
    EXPECT_EQ(path_file::KindOfLine(*rapid), LineKind::Rapid);
    EXPECT_EQ(path_file::BlockWords(*rapid), "G00X20000Y10000");
    EXPECT_EQ(path_file::ReadLinePoint(*rapid).x, 20.0f);
    EXPECT_EQ(path_file::ReadLinePoint(*rapid).y, 10.0f);
    // The expansion can pass an empty text, since its previous motion line stays empty until a
    // first contour has been expanded.
    EXPECT_FALSE(path_file::RapidLineTo(""));
    EXPECT_FALSE(path_file::RapidLineTo(path_file::PenLine(1)));
}

TEST(ReadNumberField, CollectsSignDigitsAndPointUpToTheNextWord) {
    const std::string rapid = "G00X12500Y-3000\t||ABS||12.500000,-3.000000\n";
    const path_file::NumberField x = path_file::ReadNumberField(rapid, 3);
    EXPECT_EQ(x.field, "12500");
    EXPECT_EQ(rapid[x.stop], 'Y');
    // Reading resumes one past the stop: the Y at index 9 ends the first field and would end the
    // second at once.
    const path_file::NumberField y = path_file::ReadNumberField(rapid, x.stop + 1);
    EXPECT_EQ(y.field, "-3000");
    EXPECT_EQ(rapid[y.stop], '\t');
    const std::string start = "##0X0Y0Z10000\t||ABS||0.000000,0.000000\n";
    // The inner call stops at the Y (index 5), the outer at the Z (index 7), so the height never
    // runs into the Y value.
    EXPECT_EQ(start[path_file::ReadNumberField(start, path_file::ReadNumberField(start, 3).stop + 1)
                        .stop],
              'Z');
    // A position beyond the text gives an empty field.
    EXPECT_EQ(path_file::ReadNumberField("ab", 10).field, "");
}

TEST(ReadLinePoint, TakesTheAbsolutePart) {
    // The words and the ABS part differ on purpose (20000 against 20, 0 against -0.5), which shows
    // where the values come from.
    const path_file::LinePoint point =
        path_file::ReadLinePoint("G01X20000Y0\t||ABS||20.000000,-0.500000\n");
    EXPECT_EQ(point.x, 20.0f);
    EXPECT_EQ(point.y, -0.5f);
    // Without an ABS part x is 0, even though the line has an X word.
    const path_file::LinePoint none = path_file::ReadLinePoint("G01X20000Y0\n");
    EXPECT_EQ(none.x, 0.0f);
}

}  // namespace
}  // namespace kopa
