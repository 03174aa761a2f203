/*
 * Feeds raw DXF texts to the three text functions and compares the plain UTF-8 they give back.
 * Each test is a table of cases walked by one loop, so a new rule needs just a new row. The rows
 * also pin down what happens to malformed input: codes that cannot be read stay in the text as
 * written.
 */
#include "kopa_host/dxf/dxf_text.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

// "日" in UTF-8 and in Shift-JIS; "°" and "é" in UTF-8.
const std::string kSunUtf8 = "\xE6\x97\xA5";
const std::string kSunShiftJis = "\x93\xFA";
const std::string kDegree = "\xC2\xB0";

// An escape needs exactly four hex digits, in upper or lower case. For 65e5 the bits 0110 010111
// 100101 become the UTF-8 bytes E6 97 A5, which is kSunUtf8.
TEST(DecodeDxfText, TakesTheFilesEncodingAndTheUnicodeEscapes) {
    struct Case {
        const char* name;
        std::string raw;
        const char* version;
        const char* codePage;
        std::string expected;
    };
    // The two kSunUtf8 rows show that the version decides before the code page does, and that
    // valid UTF-8 is kept even where the version calls for a code page.
    const Case cases[] = {
        {"plain ASCII", "Plate 4", "AC1015", "ANSI_1252", "Plate 4"},
        {"an older file in its code page", "caf\xE9", "AC1015", "ANSI_1252", "caf\xC3\xA9"},
        {"an older Japanese file", kSunShiftJis, "AC1015", "ANSI_932", kSunUtf8},
        {"no code page: Windows Latin", "\xB0", "AC1009", "", kDegree},
        {"an unknown code page: Windows Latin", "\xB0", "AC1015", "ANSI_99999", kDegree},
        {"a file of R2007 and later is UTF-8", kSunUtf8, "AC1021", "ANSI_932", kSunUtf8},
        {"UTF-8 in an older file stays", kSunUtf8, "AC1015", "ANSI_1252", kSunUtf8},
        {"an escape of two bytes", "45\\U+00B0", "AC1015", "ANSI_1252", "45" + kDegree},
        {"an escape of three bytes", "\\U+65e5!", "AC1021", "", kSunUtf8 + "!"},
        {"an escape of one byte", "\\U+0041", "AC1021", "", "A"},
        {"too few digits", "\\U+00B", "AC1021", "", "\\U+00B"},
        {"a sign is not a digit", "\\U+-001", "AC1021", "", "\\U+-001"},
        {"a blank is not a digit", "\\U+ 0B0", "AC1021", "", "\\U+ 0B0"},
        {"half of a surrogate pair has no character", "\\U+D800", "AC1021", "", "\\U+D800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeDxfText(c.raw, c.version, c.codePage), c.expected);
    }
}

TEST(TextSpecialCodes, TurnsThePercentCodesIntoCharacters) {
    struct Case {
        const char* raw;
        std::string expected;
    };
    // Some expected texts are split into two literals because a hex escape in C++ takes every hex
    // digit that follows: "\xB10.1" would read B10 as one character.
    const Case cases[] = {
        {"45%%d", "45" + kDegree},
        {"45%%D", "45" + kDegree},
        {"%%p0.1",
         "\xC2\xB1"
         "0.1"},
        // Shift-JIS has no diameter sign: the Greek phi stands for it, as in Japanese drawings.
        {"%%c10",
         "\xCF\x86"
         "10"},
        {"100%%%", "100%"},
        {"%%uunder%%u and %%oover%%O", "under and over"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"%%x", "%%x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TextSpecialCodes(c.raw), c.expected);
    }
}

TEST(MTextLines, KeepsThePlainTextLineByLine) {
    struct Case {
        const char* raw;
        std::vector<std::string> expected;
    };
    // A break at the end still opens a line, hence the empty third entry of the first row. A code
    // without its semicolon, as in \H3, takes the rest of the text, yet one empty line comes back.
    const Case cases[] = {
        {"one\\Ptwo\\P", {"one", "two", ""}},
        {"one\\Xtwo", {"one", "two"}},
        {"first column\\Nsecond column", {"first column", "second column"}},
        {"{\\fArial|b1|i0|c0|p34;bold} text", {"bold text"}},
        {"\\A1;\\H2.5x;\\C3;\\Q15;\\T1.2;\\W0.8;formatted", {"formatted"}},
        {"\\pxi-3,l3,t3;indented", {"indented"}},
        {"\\Lunder\\l, \\Oover\\o, \\Kstruck\\k", {"under, over, struck"}},
        {"a\\~b", {"a b"}},
        {"\\\\server\\{x\\}", {"\\server{x}"}},
        {"\\S1/2;\"", {"1/2\""}},
        {"\\S+0.1^-0.2;", {"+0.1/-0.2"}},
        {"\\S3#4;", {"3/4"}},
        {"\\S1/2", {"1/2"}},
        {"\\H3", {""}},
        {"ends with \\", {"ends with \\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(MTextLines(c.raw), c.expected);
    }
}

}  // namespace
}  // namespace kopa::tools
