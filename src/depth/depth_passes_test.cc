#include "depth/depth_passes.h"

#include <gtest/gtest.h>

#include "base/stop.h"
#include "platform/console.h"

namespace kopa {
namespace {

TEST(ReadNumberField, CollectsSignDigitsAndPointUpToTheNextWord) {
    const std::string rapid = "G00X12500Y-3000\t||ABS||12.500000,-3.000000\n";
    const NumberField x = ReadNumberField(rapid, 3);
    EXPECT_EQ(x.field, "12500");
    EXPECT_EQ(rapid[x.stop], 'Y');
    const NumberField y = ReadNumberField(rapid, x.stop + 1);
    EXPECT_EQ(y.field, "-3000");
    EXPECT_EQ(rapid[y.stop], '\t');
    const std::string start = "##0X0Y0Z10000\t||ABS||0.000000,0.000000\n";
    EXPECT_EQ(start[ReadNumberField(start, ReadNumberField(start, 3).stop + 1).stop], 'Z');
    EXPECT_EQ(ReadNumberField("ab", 10).field, "");
}

TEST(ReadLinePoint, TakesTheAbsolutePart) {
    const LinePoint point = ReadLinePoint("G01X20000Y0\t||ABS||20.000000,-0.500000\n");
    EXPECT_EQ(point.x, 20.0f);
    EXPECT_EQ(point.y, -0.5f);
    const LinePoint none = ReadLinePoint("G01X20000Y0\n");
    EXPECT_EQ(none.x, 0.0f);
}

TEST(ToRapidLine, KeepsTheEndPointAndDropsTheArcWords) {
    platform::CapturingConsole console;
    EXPECT_EQ(ToRapidLine(console, "G03X20000Y10000I0J5000\t||ABS||20.000000,10.000000\n"),
              "G00X20000Y10000\t||ABS||20.000000,10.000000\n");
    try {
        ToRapidLine(console, "");
        FAIL() << "an empty line is not a motion line";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.status, 99);
    }
}

}  // namespace
}  // namespace kopa
