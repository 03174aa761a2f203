/*
 * Pins down the profile line's reading, the choice of the travel pen, the exact text put in for it
 * and the pen 9 rule. Inputs are literal file texts and small paths built by Cut and Rapid, so
 * these tests open no profile on disk. Messages are compared word for word in the profile line
 * cases, so a change of wording or of the list of dialects has to be made here too.
 */
#include "kopa_host/host/machine_profile.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

TEST(MachineProfile, TheProfileLineAmongTheFirstComments) {
    struct Case {
        const char* file;
        bool found;
        MachineDialect dialect;
        std::vector<std::string> switches;
        std::string error;
    };
    // Holds the dialect names in the order DialectNamesInWords gives them; a new dialect changes
    // this text and the "haas" message below.
    const std::string form =
        "the profile line needs the form ' kopa-host: dialect=grbl, linuxcnc, mach3, fanuc, "
        "laser or plasma switches=SWITCHES";
    const Case cases[] = {
        {"KOPA\r\n' kopa-host: dialect=grbl switches=-J\r\n##1##\r\n",
         true,
         MachineDialect::Grbl,
         {"-J"},
         ""},
        {"KOPA\r\n' a comment\r\n' kopa-host: dialect=fanuc switches=\r\n",
         true,
         MachineDialect::Fanuc,
         {},
         ""},
        // The keys in any order; the switches end at the next key.
        {"KOPA\n' kopa-host: switches=-J -N dialect=plasma\n",
         true,
         MachineDialect::Plasma,
         {"-J", "-N"},
         ""},
        {"KOPA\r\n' kopa-host: dialect=laser switches= -J -E\r\n",
         true,
         MachineDialect::Laser,
         {"-J", "-E"},
         ""},
        // Only the comments before the first section count.
        {"KOPA\r\n##1##\r\n' kopa-host: dialect=grbl switches=-J\r\n",
         false,
         MachineDialect::Grbl,
         {},
         ""},
        {"KOPA\r\n' kopa-host: dialect=haas switches=-J\r\n",
         true,
         MachineDialect::Grbl,
         {},
         "the profile line names the dialect \"haas\", which is none of grbl, linuxcnc, mach3, "
         "fanuc, laser or plasma"},
        {"KOPA\r\n' kopa-host: switches=-J\r\n", true, MachineDialect::Grbl, {}, form},
        // A key of a later version is passed over.
        {"KOPA\r\n' kopa-host: dialect=grbl speed=3\r\n", true, MachineDialect::Grbl, {}, ""},
        {"KOPA\r\n' kopa-host: dialect=grbl switches=-Cother.cfg\r\n",
         true,
         MachineDialect::Grbl,
         {},
         "the profile line's switches hold -Cother.cfg: the profile is the machining "
         "information file, it names no other"},
    };
    for (const Case& c : cases) {
        // Names the file text in a failure, since the cases share the same expectations in one
        // loop.
        SCOPED_TRACE(c.file);
        const ProfileLine line = ReadProfileLine(c.file);
        EXPECT_EQ(line.found, c.found);
        EXPECT_EQ(line.error, c.error);
        // With an error the dialect is only the struct's default, so the Grbl and the empty
        // switches in those rows are fillers and are not compared.
        if (c.error.empty()) {
            EXPECT_EQ(line.dialect, c.dialect);
            EXPECT_EQ(line.switches, c.switches);
        }
    }
}

// The shape keeps its default values; the functions under test are given only a pen and a role to
// go by.
PathShape Cut(int pen) { return {{}, pen, PathRole::Cutting}; }
PathShape Rapid(int pen) { return {{}, pen, PathRole::Rapid}; }

TEST(MachineProfile, TheTravelPenIsTheHighestPenThatDoesNotCut) {
    // Pen 8 appears in the path, but only for a rapid move, so it is still the highest free one.
    EXPECT_EQ(FreeTravelPen({Cut(1), Rapid(8), Cut(2)}), 8);
    // 8 and 7 cut, so the search going down stops at 6; the cut on pen 1 is never reached.
    EXPECT_EQ(FreeTravelPen({Cut(8), Cut(7), Cut(1)}), 6);
    std::vector<PathShape> all;
    for (int pen = 1; pen <= 8; ++pen) all.push_back(Cut(pen));
    EXPECT_EQ(FreeTravelPen(all), std::nullopt);
}

// The converter takes the first section of a code: the travel pen's come before the file's.
TEST(MachineProfile, TheTravelPenSectionsComeFirst) {
    // The file brings its own section 81, the very code the travel pen 8 writes, so the order of
    // the two can be seen in the result.
    const std::string file = "KOPA x\r\n##81##\r\n{\r\nT8 M06\r\n}\r\n";
    // Start and end (81, 88) are empty without -N, while tail, plunge and retract (83 to 85) hold
    // one line end each.
    const std::string sections =
        "##81##\r\n{\r\n}\r\n##83##\r\n{\r\n\r\n}\r\n##84##\r\n{\r\n\r\n}\r\n"
        "##85##\r\n{\r\n\r\n}\r\n##86##\r\n{\r\n-1\r\n}\r\n##88##\r\n{\r\n}\r\n";
    EXPECT_EQ(WithTravelPen(file, 8, false),
              "KOPA x\r\n' pen 8 carries kopa-host's rapid moves, with empty start and end "
              "texts\r\n" +
                  sections + "##81##\r\n{\r\nT8 M06\r\n}\r\n");
    // Covers two cases at once: a signature without a line end, and -N, which puts the comment
    // line into the start and end texts, 51 and 58 for pen 5.
    const std::string numbered = WithTravelPen("KOPA", 5, true);
    EXPECT_NE(numbered.find("##51##\r\n{\r\n(rapid move)\r\n}\r\n"), std::string::npos);
    EXPECT_NE(numbered.find("##58##\r\n{\r\n(rapid move)\r\n}\r\n"), std::string::npos);
}

TEST(MachineProfile, PenNineMustBeTheLastPen) {
    // Rapid moves on pen 9 itself do not leave it, so several contours on pen 9 pass as long as no
    // other pen comes between them.
    EXPECT_EQ(PenNineNotLast({Cut(1), Rapid(1), Cut(9), Rapid(9), Cut(9)}, std::nullopt),
              std::nullopt);
    const auto refusal = PenNineNotLast({Cut(9), Rapid(8), Cut(9)}, 8);
    // ASSERT ends the test here when there is no refusal, before the optional is dereferenced
    // below.
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->starts_with(
        "the path leaves pen 9 for pen 8, which carries the rapid moves between contours: "))
        << *refusal;
}

}  // namespace
}  // namespace kopa::tools
