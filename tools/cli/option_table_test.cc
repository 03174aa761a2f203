#include "cli/option_table.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

// A row whose options fit beside the help column, one that just fits, one too wide, one
// without help and one that shows nothing.
TEST(UsageRows, PutsTheHelpBesideOrUnderTheOptions) {
    OptionTable table;
    table.helpColumn = 12;
    table.rows = {
        {"--a N", {"first", "second"}, {}},
        {"--bbbbbbb", {"fits"}, {}},
        {"--cccccccc", {"under", "again"}, {}},
        {"--d, --e", {}, {}},
        {"", {"not shown"}, {}},
    };
    EXPECT_EQ(UsageRows(table),
              "  --a N     first\n"
              "            second\n"
              "  --bbbbbbb fits\n"
              "  --cccccccc\n"
              "            under\n"
              "            again\n"
              "  --d, --e\n");
}

}  // namespace
}  // namespace kopa::tools
