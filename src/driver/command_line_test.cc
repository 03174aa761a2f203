/*
 * Checks ParseCommandLine by the options it leaves and the status it stops with. Parse covers the
 * accepted switches, so those tests list only the switches they are about. The tests of a lone
 * argument and of a stop call ParseCommandLine directly, because they need their own last argument
 * or the console output. StopStatusOf gives -1 here when nothing stopped the run.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/run_fixture.h"

namespace kopa {
namespace {

using testing::StopStatusOf;

RunOptions Parse(std::vector<std::string> switches) {
    platform::CapturingConsole console;
    RunOptions options;
    // Fills the last place, which is not read as a switch; without it the last switch under test
    // would be skipped.
    switches.push_back("out.nc");
    EXPECT_EQ(StopStatusOf([&] { ParseCommandLine(options, console, switches); }), -1);
    return options;
}

TEST(ParseCommandLine, SwitchValues) {
    EXPECT_EQ(Parse({}).mCode, MCode::None);
    EXPECT_EQ(Parse({"-M"}).mCode, MCode::M00);
    EXPECT_EQ(Parse({"-M7"}).mCode, MCode::M00);
    EXPECT_EQ(Parse({"-m2"}).mCode, MCode::M02);
    EXPECT_EQ(DelimiterText(Parse({"-D2"}).delimiter), ";\n");
    // Only the character right after the letter counts, so the x is ignored.
    EXPECT_EQ(DelimiterText(Parse({"-d1x"}).delimiter), ";");
    const RunOptions named = Parse({"-Cfoo.cfg"});
    EXPECT_EQ(named.configFileName, "foo.cfg");
    EXPECT_EQ(named.configSource, ConfigSource::Switch);
    EXPECT_EQ(Parse({"-C" + std::string(40, 'a')}).configFileName, std::string(28, 'a'));
    EXPECT_EQ(Parse({"-C"}).configFileName, "");
}

// A switch of a setting that is on or off turns on its own setting and no other.
TEST(ParseCommandLine, EachFlagSwitchTurnsOnItsOwnSetting) {
    using Flag = bool RunOptions::*;
    const std::pair<const char*, Flag> flags[] = {
        {"numbered", &RunOptions::numbered},
        {"forceJoin", &RunOptions::forceJoin},
        {"incremental", &RunOptions::incremental},
        {"decimalPoint", &RunOptions::decimalPoint},
        {"lathe", &RunOptions::lathe},
        {"testMode", &RunOptions::testMode},
        {"depthMode", &RunOptions::depthMode},
        {"noNotes", &RunOptions::noNotes},
        {"noBreakMark", &RunOptions::noBreakMark},
    };
    // The second member is the complete set of flags expected to be true; a flag left out must be
    // false.
    const struct {
        std::vector<std::string> switches;
        std::vector<Flag> on;
    } cases[] = {
        {{"-n"}, {&RunOptions::numbered}},
        {{"-Nxyz"}, {&RunOptions::numbered}},
        {{"-S"}, {&RunOptions::forceJoin}},
        {{"-S5"}, {&RunOptions::forceJoin}},
        {{"-S2"}, {}},        // 2 is off, as 0 is
        {{"-S", "-S0"}, {}},  // the last one wins
        {{"-i", "-t"}, {&RunOptions::incremental, &RunOptions::testMode}},
        {{"-j"}, {&RunOptions::decimalPoint}},
        {{"-g"}, {&RunOptions::lathe}},
        {{"-z"}, {&RunOptions::depthMode}},
        {{"-K"}, {&RunOptions::noNotes}},
        {{"-e"}, {&RunOptions::noBreakMark}},
        {{"-e", "-K", "-z", "-j"},
         {&RunOptions::noBreakMark, &RunOptions::noNotes, &RunOptions::depthMode,
          &RunOptions::decimalPoint}},
    };
    for (const auto& c : cases) {
        std::string switches;
        for (const std::string& argument : c.switches) switches += argument + " ";
        // All cases share one EXPECT line, so a failure needs the switches to show which case it
        // was.
        SCOPED_TRACE(switches);
        const RunOptions options = Parse(c.switches);
        // Compares all the flags, not just the expected ones: for -K, noNotes must be true and the
        // eight others false.
        for (const auto& [name, flag] : flags) {
            const bool expected = std::find(c.on.begin(), c.on.end(), flag) != c.on.end();
            EXPECT_EQ(options.*flag, expected) << name;
        }
    }
}

TEST(ParseCommandLine, TheLastArgumentIsNeverASwitch) {
    EXPECT_EQ(Parse({"-N"}).outputFileName, "");
    platform::CapturingConsole console;
    RunOptions options;
    // As a switch -Q would stop with 11; alone it is the last argument and is not looked at.
    EXPECT_EQ(StopStatusOf([&] { ParseCommandLine(options, console, {"-Q"}); }), -1);
}

TEST(ParseCommandLine, AnArgumentWithoutDashStopsBeforeLaterOnesAreLookedAt) {
    platform::CapturingConsole console;
    RunOptions options;
    EXPECT_EQ(StopStatusOf([&] {
                  ParseCommandLine(options, console, {"-T", "x", "-Q", "out.nc"});
              }),
              10);
    // The setting of -T stays because it was applied before x stopped the run; status 10 instead
    // of 11 shows that -Q was not reached.
    EXPECT_TRUE(options.testMode);
    // The first 24 characters are the line -T prints, line ends included; the error text comes
    // after it.
    EXPECT_EQ(testing::FromShiftJis(console.Bytes()).substr(0, 24), "\nTEST MODE  Ver0.40 -69\n");
}

}  // namespace
}  // namespace kopa
