/*
 * Checks how a motion line is turned into a rapid line: the exact text that results, and the stop
 * with status 99 for text that is no motion line.
 */
#include "depth/depth_passes.h"

#include <gtest/gtest.h>

#include "base/stop.h"
#include "platform/console.h"

namespace kopa {
namespace {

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
