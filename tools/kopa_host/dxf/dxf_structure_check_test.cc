/*
 * Runs DxfStructureFault over a table of small drawings held in memory and compares each answer
 * with the expected one, word for word. Lines and Entities build many of the inputs from lists of
 * lines, so that a case shows little more than the groups that matter to it; cases that need CR LF
 * or a byte order mark spell out their bytes. The answers quote line numbers, so the fixed layout
 * of Entities is part of what its cases expect: one more line at its start would move their
 * numbers.
 */
#include "kopa_host/dxf/dxf_structure_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace kopa::tools {
namespace {

// The lines of a file, each ended by a line feed.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets its line feed too, so that two texts can be joined with +: the second
    // starts on a line of its own.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const std::vector<std::string> kOneLine = {"0",  "LINE", "8",  "0", "10", "1",
                                           "20", "2",    "11", "3", "21", "4"};

std::string Entities(const std::vector<std::string>& entities,
                     const std::vector<std::string>& after = {"0", "ENDSEC", "0", "EOF"}) {
    std::vector<std::string> lines = {"0", "SECTION", "2", "ENTITIES"};
    lines.insert(lines.end(), entities.begin(), entities.end());
    lines.insert(lines.end(), after.begin(), after.end());
    return Lines(lines);
}

// One row of the table. The name takes no part in the check; it is printed when the row fails,
// because all rows share a single test.
struct StructureCase {
    const char* name;
    std::string bytes;
    // Holds no value for a drawing that must pass; otherwise the full message, so a change of
    // wording in the checker needs the same change here.
    std::optional<std::string> fault;
};

// Sound drawings stand beside broken ones so that a stricter check can't start to refuse files
// dxflib reads, such as a header ended twice. Each broken row is meant to reach one fault, and the
// reader stops at the first it meets: the binary row also holds NUL bytes, but its opening words
// are compared before any line is read.
TEST(DxfStructureFault, TakesSoundDrawingsAndSaysWhatIsWrongWithBrokenOnes) {
    // One character above the limit of 1022, the shortest line that must be refused.
    const std::string longValue(1023, 'A');
    // A count may not exceed a quarter of the bytes left after its line. After 2000000000 there
    // are the 15 bytes of the ENDSEC and EOF records, room for 3 items; the sound polyline counts
    // 2 with 35 bytes left, room for 8. Strings with a NUL inside are given their length, since a
    // plain literal would end at the NUL.
    const StructureCase cases[] = {
        {"a line in its section", Entities(kOneLine), std::nullopt},
        {"CR LF, indented codes, comments, a byte order mark, blanks after EOF",
         "\xEF\xBB\xBF"
         "999\r\nmade by hand\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\n"
         "ENDSEC\r\n  0\r\nEOF\r\n\r\n\x1a",
         std::nullopt},
        {"a header ended twice, as dxflib 2 writes it",
         Lines({"0", "SECTION", "2", "HEADER", "0", "ENDSEC", "9", "$DIMASZ", "40", "2.5", "0",
                "ENDSEC"}) +
             Entities({}),
         std::nullopt},
        {"a polyline that counts its vertices",
         Entities({"0", "LWPOLYLINE", "90", "2", "10", "0", "20", "0", "10", "5", "20", "0"}),
         std::nullopt},
        {"nothing at all", "", "the file is empty"},
        {"blank lines only", "\r\n \n\t\n", "the file is empty"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0\x00\x00", 24),
         "it is a binary DXF file, which kopa-host does not read: save the drawing as a DXF "
         "text file (ASCII DXF)"},
        {"a text file", "part list\nbolt M6\n", "it is not a DXF file: line 1 holds no group code"},
        {"cut off inside ENTITIES",
         Lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1"}),
         "the drawing ends inside its ENTITIES section, at line 8"},
        {"cut off after a group code",
         Lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1", "20"}),
         "the drawing ends inside its ENTITIES section, at line 9"},
        {"cut off before the section's name", Lines({"0", "SECTION"}),
         "the drawing ends in the section begun at line 1"},
        {"no ENTITIES section", Lines({"0", "SECTION", "2", "HEADER", "0", "ENDSEC", "0", "EOF"}),
         "the drawing has no ENTITIES section"},
        {"no EOF", Entities(kOneLine, {"0", "ENDSEC"}),
         "the drawing ends at line 18 without its EOF record"},
        {"a section without its name", Lines({"0", "SECTION", "0", "ENDSEC", "0", "EOF"}),
         "line 3: the section begun at line 1 has no name"},
        {"a section inside another", Entities({"0", "SECTION", "2", "BLOCKS"}),
         "line 5: a SECTION inside the ENTITIES section, which has no ENDSEC"},
        {"EOF inside a section", Entities(kOneLine, {"0", "EOF"}),
         "line 17: EOF inside the ENTITIES section, which has no ENDSEC"},
        {"an entity outside any section", Lines(kOneLine) + Entities({}),
         "line 1: LINE outside any section"},
        {"a value where a group code belongs", Entities({"0", "LINE", "10", "1", "20.5", "2"}),
         "line 9 should hold a group code (a whole number from 0 to 1071)"},
        {"a group code DXF does not have", Entities({"0", "LINE", "1072", "1"}),
         "line 7 should hold a group code (a whole number from 0 to 1071)"},
        {"a line longer than dxflib reads", Entities({"0", "TEXT", "1", longValue}),
         "line 8 is longer than 1022 characters, more than dxflib reads as one line"},
        {"a NUL byte", Entities({"0", "TEXT", "1", std::string("a\0b", 3)}),
         "line 8 holds a NUL byte, which no DXF text file holds"},
        {"a vertex count far beyond the file", Entities({"0", "LWPOLYLINE", "90", "2000000000"}),
         "line 8: the LWPOLYLINE counts 2000000000 vertices (group 90), more than the rest of "
         "the file holds"},
        {"a negative knot count", Entities({"0", "SPLINE", "72", " -3"}),
         "line 8: the SPLINE counts -3 knots (group 72), less than none"},
        {"numbers as CAD programs write them",
         Entities({"0", "LINE", "10", "-1.5", "20", "+2.", "11", " .5 ", "21", "1E-3", "30", "2,5",
                   "31", "7e+2"}),
         std::nullopt},
        {"not a number", Entities({"0", "LINE", "10", "nan"}),
         "line 8: the LINE's group 10 holds \"nan\", not a decimal number"},
        {"infinity", Entities({"0", "CIRCLE", "40", "-inf"}),
         "line 8: the CIRCLE's group 40 holds \"-inf\", not a decimal number"},
        {"a hexadecimal number", Entities({"0", "LINE", "20", "0x10"}),
         "line 8: the LINE's group 20 holds \"0x10\", not a decimal number"},
        {"an empty coordinate", Entities({"0", "LINE", "11", ""}),
         "line 8: the LINE's group 11 holds \"\", not a decimal number"},
        {"a number with a word after it", Entities({"0", "ARC", "50", "5 junk"}),
         "line 8: the ARC's group 50 holds \"5 junk\", not a decimal number"},
        {"an exponent without digits", Entities({"0", "LINE", "10", "1e"}),
         "line 8: the LINE's group 10 holds \"1e\", not a decimal number"},
        {"a broken number in a block",
         Lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "10", "1..5", "0", "ENDBLK",
                "0", "ENDSEC"}) +
             Entities({}),
         "line 10: the BLOCK's group 10 holds \"1..5\", not a decimal number"},
        {"an entity after EOF", Entities({}) + Lines({"", "0", "LINE"}),
         "line 10: more of the drawing follows its EOF record"},
    };
    for (const StructureCase& c : cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ(DxfStructureFault(c.bytes), c.fault) << c.name;
    }
}

}  // namespace
}  // namespace kopa::tools
