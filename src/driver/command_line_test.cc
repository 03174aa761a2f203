/*
 * Runs the parser on short argument lists and checks the options it fills in, the status it stops
 * with and what it has printed by then. Accepted lists go through one helper, which expects no
 * stop.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "support/run_fixture.h"

namespace kopa {
namespace {

using testing::StopStatusOf;

// Adds an output name because the parser leaves the last argument unread; without it the final
// switch of a list would go untested. A status of -1 stands for a run that did not stop.
RunOptions Parse(std::vector<std::string> switches) {
    platform::CapturingConsole console;
    RunOptions options;
    switches.push_back("out.nc");
    EXPECT_EQ(StopStatusOf([&] { ParseCommandLine(options, console, switches); }), -1);
    return options;
}

TEST(ParseCommandLine, SwitchValues) {
    EXPECT_TRUE(Parse({"-n"}).numbered);
    EXPECT_TRUE(Parse({"-Nxyz"}).numbered);
    EXPECT_EQ(Parse({}).mCode, MCode::None);
    EXPECT_EQ(Parse({"-M"}).mCode, MCode::M00);
    EXPECT_EQ(Parse({"-M7"}).mCode, MCode::M00);
    EXPECT_EQ(Parse({"-m2"}).mCode, MCode::M02);
    EXPECT_TRUE(Parse({"-S"}).forceJoin);
    EXPECT_TRUE(Parse({"-S5"}).forceJoin);
    EXPECT_FALSE(Parse({"-S2"}).forceJoin);        // 2 is off, as 0 is
    EXPECT_FALSE(Parse({"-S", "-S0"}).forceJoin);  // the last one wins
    EXPECT_EQ(DelimiterText(Parse({"-D2"}).delimiter), ";\n");
    EXPECT_EQ(DelimiterText(Parse({"-d1x"}).delimiter), ";");
    const RunOptions named = Parse({"-Cfoo.cfg"});
    EXPECT_EQ(named.configFileName, "foo.cfg");
    EXPECT_EQ(named.configSource, ConfigSource::Switch);
    // Of 40 characters the first 28 are kept.
    EXPECT_EQ(Parse({"-C" + std::string(40, 'a')}).configFileName, std::string(28, 'a'));
    EXPECT_EQ(Parse({"-C"}).configFileName, "");
    const RunOptions flags = Parse({"-e", "-K", "-z", "-j"});
    EXPECT_EQ(flags.noBreakMark + flags.noNotes + flags.depthMode + flags.decimalPoint, 4);
    EXPECT_TRUE(Parse({"-i", "-t"}).incremental);
}

TEST(ParseCommandLine, TheLastArgumentIsNeverASwitch) {
    EXPECT_EQ(Parse({"-N"}).outputFileName, "");
    platform::CapturingConsole console;
    RunOptions options;
    // An unknown letter is accepted here because, as the only argument, it is the output name.
    EXPECT_EQ(StopStatusOf([&] { ParseCommandLine(options, console, {"-Q"}); }), -1);
}

TEST(ParseCommandLine, AnArgumentWithoutDashStopsBeforeLaterOnesAreLookedAt) {
    platform::CapturingConsole console;
    RunOptions options;
    EXPECT_EQ(StopStatusOf([&] {
                  // Status 10 belongs to the x; had -Q been reached first, the status would be 11.
                  // The -T before it has already taken effect and printed its line.
                  ParseCommandLine(options, console, {"-T", "x", "-Q", "out.nc"});
              }),
              10);
    EXPECT_TRUE(options.testMode);
    EXPECT_EQ(testing::FromShiftJis(console.Bytes()).substr(0, 24), "\nTEST MODE  Ver0.40 -69\n");
}

}  // namespace
}  // namespace kopa
