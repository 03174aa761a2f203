/*
 * Checks the substitutions on single lines, with the toggle handed in and inspected afterwards,
 * and the copy of a whole file into a memory sink.
 */
#include "rewrite/rewrite_output.h"

#include <gtest/gtest.h>

#include "support/memory_sink.h"
#include "support/test_host.h"

namespace kopa {
namespace {

TEST(RewriteLine, LatheCodesAndArcPairs) {
    RewriteRules lathe{true, false, ""};
    struct Case {
        const char* line;
        const char* rewritten;
    };
    // The last two rows show what stays: "G0" is too short for a code, G05 is not among the
    // replaced ones, and a lower-case y is no axis letter.
    const Case cases[] = {
        {"G00X20000Y0\n", "G600X20000Z0\n"},
        {"G03X120000Y10000I100000J10000I100000J0F300\n",
         "G602X120000Z10000I100000K10000U100000W0F300\n"},
        {"G02X180000Y20000I200000J20000I200000J10000F150\n",
         "G603X180000Z20000I200000K20000U200000W10000F150\n"},
        {"G0\n", "G0\n"},
        {"G05 y G01\n", "G05 y G601\n"},
    };
    for (const Case& c : cases) {
        bool toggle = false;
        EXPECT_EQ(RewriteLine(c.line, lathe, toggle), c.rewritten) << c.line;
        // Each of these lines has either no J or two, so the toggle must be back at false.
        EXPECT_FALSE(toggle) << c.line;
    }
}

TEST(RewriteLine, AStrayJFlipsThePairsOfLaterArcs) {
    RewriteRules lathe{true, false, ""};
    bool toggle = false;
    // The J of the comment is replaced like an axis letter and leaves the toggle true. The next
    // line therefore starts with U/W and goes on with I/K, and its two flips end at true again.
    EXPECT_EQ(RewriteLine("(JOB)\n", lathe, toggle), "(KOB)\n");
    EXPECT_TRUE(toggle);
    EXPECT_EQ(RewriteLine("G03X1Y2I3J4I5J6\n", lathe, toggle), "G602X1Z2U3W4I5K6\n");
    EXPECT_TRUE(toggle);
}

TEST(RewriteLine, DelimitersReplaceTheLineEnd) {
    bool toggle = false;
    RewriteRules one{false, true, ";"};
    EXPECT_EQ(RewriteLine("G01X0Y0\n", one, toggle), "G01X0Y0;");
    EXPECT_EQ(RewriteLine("M30", one, toggle), "M30");  // a last line without its line end
    // The delimiter text is added as it stands and may hold a newline of its own, which is not
    // replaced again.
    RewriteRules two{true, true, ";\n"};
    EXPECT_EQ(RewriteLine("G01X0Y0\n", two, toggle), "G601X0Z0;\n");
}

TEST(RewriteOutput, AnEmptyIntermediateFileGivesAnEmptyOutputFile) {
    testing::TestHost host;
    host.WriteFile("kopa_tmp.$$$", "");
    const auto intermediate = platform::DosTextReader::Open(host.Folder() + "/kopa_tmp.$$$");
    ASSERT_TRUE(intermediate);
    testing::MemorySink output;
    // No piece is read, so not even a delimiter is written.
    RewriteOutput(*intermediate, output, RewriteRules{true, true, ";\n"});
    EXPECT_EQ(output.Text(), "");
}

}  // namespace
}  // namespace kopa
