/*
 * Checks how section texts are found, closed and limited, when tail texts are fetched, and which
 * sections the opening demands. The tests put a small file into a RunFixture, call the function
 * under StopStatusOf and compare the status: 20 for a refused file, -1 for a call that returned.
 * Where the run stops, the console bytes, converted from Shift_JIS, show what was reported.
 */
#include "machining_info/machining_info_file.h"

#include <gtest/gtest.h>

#include "support/run_fixture.h"

namespace kopa {
namespace {

using testing::RunFixture;
using testing::StopStatusOf;

struct SectionCase {
    const char* name;
    const char* file;
    int code;
    const char* text;  // nullptr: the fetch stops with error 20
};

TEST(SectionText, HeadersTextsAndClosings) {
    // The rows pin down the search rules: four header characters decide, the brace may come lines
    // later, and a text has to be closed. Code 993 is pen 99's tail text, 99 * 10 + 3, and its key
    // "##993##" is cut to "##99".
    const SectionCase cases[] = {
        {"plain", "KOPA\n##13##\n{\nF300\n}\n", 13, "F300\n"},
        {"closing brace ends the text without its line end", "KOPA\n##4##\n{\nG00}rest\n", 4,
         "G00"},
        {"empty text", "KOPA\n##8##\n{\n}\n", 8, ""},
        {"several lines, comment left out", "KOPA\n##98##\n{\nM05\n' note\nM30\n}\n", 98,
         "M05\nM30\n"},
        {"lines between header and brace are skipped", "KOPA\n##11##\nfree\n{ignored\nS1\n}\n", 11,
         "S1\n"},
        {"four characters decide: ##13 whatever", "KOPA\n##13 pen one\n{\nA\n}\n", 13, "A\n"},
        {"##1 and a blank is not section 1", "KOPA\n##1 \n{\nA\n}\n", 1, nullptr},
        {"##13## is not section 1", "KOPA\n##13##\n{\nA\n}\n", 1, nullptr},
        {"##1## is not section 13", "KOPA\n##1##\n{\nA\n}\n", 13, nullptr},
        {"a later section's text answers a header without brace", "KOPA\n##13##\n##23##\n{\nB\n}\n",
         13, "B\n"},
        {"never closed", "KOPA\n##13##\n{\nF300\n", 13, nullptr},
        {"order in the file does not matter", "KOPA\n##98##\n{\nM30\n}\n##4##\n{\n%\n}\n", 4,
         "%\n"},
        {"pen 99 shares the header ##99", "KOPA\n##99##\n{\nP\n}\n", 993, "P\n"},
    };
    for (const SectionCase& c : cases) {
        // A new fixture per row keeps the console output of one failure out of the next
        // comparison.
        RunFixture fixture;
        fixture.UseMachiningInfo(c.file);
        std::string text;
        const int status = StopStatusOf([&] { text = SectionText(fixture.info(), c.code); });
        if (c.text == nullptr) {
            EXPECT_EQ(status, 20) << c.name;
            EXPECT_EQ(testing::FromShiftJis(fixture.console().Bytes()).substr(0, 2), "\a\n")
                << c.name;
        } else {
            EXPECT_EQ(status, -1) << c.name;
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
}

// The search for "}" goes byte by byte, so the lead byte 0x81 stays in the text without its
// partner. The literal is split after \x7D because the B would otherwise be read as part of the
// hexadecimal escape.
TEST(SectionText, AClosingByteInsideAShiftJisCharacterStillCloses) {
    RunFixture fixture;
    // 0x7D is the second byte of this double-byte character.
    fixture.host().WriteFile("kopa.cfg",
                             "KOPA\r\n##13##\r\n{\r\nA\x81\x7D"
                             "B\r\n}\r\n");
    fixture.info().file = platform::DosTextReader::Open(fixture.host().Folder() + "/kopa.cfg");
    EXPECT_EQ(SectionText(fixture.info(), 13), "A\x81");
}

TEST(SectionText, TextsOver399CharactersAreRefusedNotCut) {
    for (const std::size_t length : {398u, 399u}) {
        RunFixture fixture;
        fixture.UseMachiningInfo("KOPA\n##13##\n{\n" + std::string(length, 'x') + "\n}\n");
        // 398 characters and the line end make 399, the longest text allowed; 399 and the line end
        // make 400 and are refused.
        const int status = StopStatusOf([&] { SectionText(fixture.info(), 13); });
        // With its line end the text holds length + 1 characters.
        EXPECT_EQ(status, length + 1 > 399 ? 20 : -1) << length;
        if (status == 20) {
            EXPECT_NE(testing::FromShiftJis(fixture.console().Bytes()).find("cfg コードは13です\n"),
                      std::string::npos);
        }
    }
}

TEST(PenTailText, PenZeroEndsTheLineAndOtherPensAreFetchedWhenNeeded) {
    RunFixture fixture;
    // Section 73 is enough for pens 0 and 7: pen 0 needs no section at all. Pen 8 asks for section
    // 83, which is absent, and the stop comes at that call.
    fixture.UseMachiningInfo("KOPA\n##73##\n{\nF70\n}\n");
    EXPECT_EQ(PenTailText(fixture.info(), 0), "\n");
    EXPECT_EQ(PenTailText(fixture.info(), 7), "F70\n");
    EXPECT_EQ(StopStatusOf([&] { PenTailText(fixture.info(), 8); }), 20);
}

struct OpeningCase {
    bool depthMachining;
    int leftOut;  // the section the file lacks
    bool stops;   // with error 20 and that section's code
};

// What the opening reads decides which sections every run needs, whatever its drawing holds.
TEST(OpenMachiningInfo, ReadsTheToleranceTheDepthValuesAndTheFirstSixTailTexts) {
    // Sections 5 and 6 appear with both settings, since they are needed in depth machining alone.
    // Pen 6's section 63 is demanded but pen 7's 73 is not, which marks the end of the tail texts
    // read at the start. Sections 14 and 16 may be absent even with -Z, as the opening does not
    // read them.
    const OpeningCase cases[] = {
        {false, 1, true},   {false, 13, true},  {false, 63, true}, {false, 5, false},
        {false, 6, false},  {false, 73, false}, {false, 4, false}, {false, 98, false},
        {false, 11, false}, {false, 8, false},  {true, 5, true},   {true, 6, true},
        {true, 33, true},   {true, 14, false},  {true, 16, false}, {true, 93, false},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "section " << c.leftOut << (c.depthMachining ? " -Z" : ""));
        std::string file = "KOPA\n";
        // A section that a case leaves out has to be in this list, or the file would lack nothing.
        for (int code : {1, 4, 5, 6, 8, 11, 13, 14, 16, 23, 33, 43, 53, 63, 73, 93, 98}) {
            if (code == c.leftOut) continue;
            // The tolerance gets 0.01 because 2 lies above its upper limit of 1.0 and would stop
            // the run by itself. The 2 serves as a height, an offset or a text, so the section
            // left out is the one possible cause of a stop.
            file += "##" + std::to_string(code) + "##\n{\n" + (code == 1 ? "0.01" : "2") + "\n}\n";
        }
        RunFixture fixture;
        fixture.host().WriteHostText("kopa.cfg", file);
        const int status = StopStatusOf([&] {
            OpenMachiningInfo(fixture.info(), fixture.host().Folder() + "/kopa.cfg",
                              c.depthMachining);
        });
        if (c.stops) {
            EXPECT_EQ(status, 20);
            // Comparing the whole output also proves that the code reported is that of the absent
            // section.
            EXPECT_EQ(testing::FromShiftJis(fixture.console().Bytes()),
                      "\a\n ### エラー 20 ### \n\n加工情報ファイルに誤りがあります\ncfg コードは" +
                          std::to_string(c.leftOut) + "です\n");
        } else {
            EXPECT_EQ(status, -1);
            // A successful opening prints nothing.
            EXPECT_EQ(fixture.console().Bytes(), "");
        }
    }
}

}  // namespace
}  // namespace kopa
