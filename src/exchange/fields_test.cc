/*
 * Pins down the number and field rules that the exchange reader builds on, using texts short
 * enough to count by hand. Conversion never fails on odd text: it takes what prefix it can and
 * otherwise gives 0. The field tests follow positions through a line, including the restart at its
 * beginning.
 */
#include "exchange/fields.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numbers.h"

namespace kopa {
namespace {

TEST(ConvertDecimal, TakesTheLongestDecimalPrefixOnly) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"0.01\n", 0.01}, {"  -1.5e3x", -1500.0}, {"12.", 12.0}, {".5", 0.5},
        {"1e", 1.0},      {"1e+", 1.0},           {"-", 0.0},    {"", 0.0},
        {"inf", 0.0},     {"nan", 0.0},           {"0x10", 0.0}, {"+7", 7.0},
        {"1,5", 1.0},     {"F300", 0.0},          {"\t 3", 3.0}, {"2.5E-1", 0.25},
    };
    // The comparison is exact, so 0.01 must convert to the very double that the literal stands
    // for.
    for (const Case& c : cases) EXPECT_EQ(ConvertDecimal(c.text), c.value) << c.text;
}

TEST(NarrowToFloat, OverflowBecomesInfiniteInsteadOfUndefined) {
    EXPECT_TRUE(std::isinf(NarrowToFloat(1e39)));
    EXPECT_TRUE(std::isinf(NarrowToFloat(-1e39)));
    // Just below the largest float, so this one must stay finite.
    EXPECT_EQ(NarrowToFloat(3.4028234e38), 3.4028234e38f);
    EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
}

TEST(NextField, RestartsAtTheBeginningOfTheLineAfterTheLineEnd) {
    // An "hs" record with two numbers read for layer group 3: 1, 2, the key itself, 1 again.
    const std::string line = "hs 1 2\n";
    FieldResult first = NextField(line, 3);
    EXPECT_EQ(first.field, "1");
    EXPECT_EQ(first.stop, 4);
    FieldResult second = NextField(line, first.stop + 1);
    EXPECT_EQ(second.field, "2");
    EXPECT_EQ(second.stop, -1);
    FieldResult third = NextField(line, second.stop + 1);
    EXPECT_EQ(third.field, "hs");
    FieldResult fourth = NextField(line, third.stop + 1);
    EXPECT_EQ(fourth.field, "1");
}

TEST(NextField, SkipsBlanksAndCommasButNotTabs) {
    EXPECT_EQ(NextField(" ,, 5\t6 7", 0).field, "5\t6");
    // Neither loop of NextField runs here, so the field stays empty.
    FieldResult atEnd = NextField("ab", 5);  // past the end of a short record
    EXPECT_EQ(atEnd.field, "");
    EXPECT_EQ(atEnd.stop, -1);
}

TEST(FindMarker, GivesThePositionAfterTheFirstOccurrence) {
    // "FG=" begins at character 14, so 17 is the first character of the name.
    EXPECT_EQ(FindMarker("ch 1 2 3 0 \"_CFG=my.cfg", 'F', 'G', '='), 17);
    EXPECT_EQ(FindMarker("no marker", 'F', 'G', '='), 0);
}

TEST(HexadecimalWholeNumber, ReadsLayerGroupsAsTheHostWritesThem) {
    EXPECT_EQ(HexadecimalWholeNumber("3"), 3);
    EXPECT_EQ(HexadecimalWholeNumber("b"), 11);
    EXPECT_EQ(HexadecimalWholeNumber("F"), 15);
    EXPECT_EQ(HexadecimalWholeNumber("x1"), 0);
    // The fourth f makes 65535, which is over the limit, so the remaining digits are not read.
    EXPECT_EQ(HexadecimalWholeNumber("ffffffff"), 32767);
}

}  // namespace
}  // namespace kopa
