/*
 * Holds the wording helpers to exact strings at their edges: ties in rounding, counts of 0 and 1,
 * lists of none to three items, and bytes outside ASCII. The longer tables run in loops whose
 * SCOPED_TRACE tells which case failed.
 */
#include "text/wording.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

TEST(Wording, LengthsRoundToTheDecimalsAsked) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // 1.25 is exact in binary, a true tie, and goes to the even digit: "1.2". 0.0005 is stored
    // slightly above its decimal value and so rounds up to "0.001".
    const Case cases[] = {
        {12.5, 3, "12.500"},    {0.0005, 3, "0.001"},    {0.00049, 3, "0.000"},
        {-3.0, 3, "-3.000"},    {-0.0004, 3, "-0.000"},  {1.25, 1, "1.2"},
        {0.00005, 4, "0.0001"}, {1e6, 3, "1000000.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Millimetres(c.value, c.decimals), c.expected);
    }
    EXPECT_EQ(Millimetres(2.0), "2.000");
    EXPECT_EQ(PointText(1.0, -2.5), "(1.000, -2.500)");
    EXPECT_EQ(PointText(1.0, -2.5, 4), "(1.0000, -2.5000)");
}

TEST(Wording, CountsAndListsReadAsEnglish) {
    EXPECT_EQ(Counted(0, "figure", "figures"), "0 figures");
    EXPECT_EQ(Counted(1, "figure", "figures"), "1 figure");
    EXPECT_EQ(Counted(2, "entity", "entities"), "2 entities");
    // The word comes back just as given, with its leading blank and no count.
    EXPECT_EQ(NounFor(1, " text", " texts"), " text");

    struct Case {
        std::vector<std::string> items;
        const char* commas;
        const char* words;
    };
    const Case cases[] = {
        {{}, "", ""},
        {{"1"}, "1", "1"},
        {{"1", "2"}, "1, 2", "1 and 2"},
        {{"1", "2", "3"}, "1, 2, 3", "1, 2 and 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commas);
        EXPECT_EQ(JoinedWithCommas(c.items), c.commas);
        EXPECT_EQ(JoinedInWords(c.items), c.words);
    }
}

TEST(Wording, UpperCaseTouchesAsciiLettersOnly) {
    EXPECT_EQ(UpperCase("Layer-1_a"), "LAYER-1_A");
    // Bytes of other letters stay as they are, whatever the locale says of them.
    EXPECT_EQ(UpperCase("\xc3\xa9z\xe9"), "\xc3\xa9Z\xe9");
}

}  // namespace
}  // namespace kopa::tools
