/*
 * Checks which files a converter run opens and which names from a drawing are refused. The
 * exchange bytes go through FileNameNotes, and its notes, together with the arguments, through
 * FileNamesOfRun, so the reading of records and the precedence of names are tested as one chain.
 * StaysInFolder judges a name by its letters alone, while RefusedNoteName also follows links from
 * the current folder.
 */
#include "kopa_host/host/converter_file_names.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

using Kind = FileNameNote::Kind;

// Twelve characters stand before the text, the quote included; the long-record case counts on that
// number.
std::string Record(const std::string& text) { return "ch 0 0 5 0 \"" + text + "\r\n"; }

// `arguments` and `exchange` go in, the last two fields are the names expected back. An empty
// `exchange` gives no notes, so the arguments and defaults decide.
struct NamesCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string exchange;
    std::string program;
    std::string machiningInformation;
};

// The names the converter opens, from its arguments and the texts of the drawing.
TEST(FileNamesOfRun, FollowsTheConvertersRules) {
    // With 12 characters in front, 390 x's pass the limit of 399: the first piece ends after 387
    // of them and the next starts with "xxx" instead of "ch", so tail.nc is not found. The second
    // record has 12 + 370 + 10 = 392 characters before its line end and is read whole.
    const std::string longText(390, 'x');
    const NamesCase cases[] = {
        {"the last argument and kopa.cfg", {"-N", "part.nc"}, "hq\r\n", "part.nc", "kopa.cfg"},
        {"the last -C, cut to 28 characters",
         {"-Cfirst.cfg", "-cabcdefghijklmnopqrstuvwxyz0123.cfg", "part.nc"},
         "",
         "part.nc",
         "abcdefghijklmnopqrstuvwxyz01"},
        {"a lone argument is the program, never a switch", {"-Cx.cfg"}, "", "-Cx.cfg", "kopa.cfg"},
        {"the last _OUT text wins over the argument",
         {"part.nc"},
         Record("_OUT=first.nc") + Record("_out=second.nc"),
         "second.nc",
         "kopa.cfg"},
        {"a _CFG text wins over -C, the marker's case either way",
         {"-Cswitch.cfg", "part.nc"},
         Record("_CFG=mill.cfg") + Record("_cfg FG=lathe.cfg"),
         "part.nc",
         "lathe.cfg"},
        {"blanks belong to the name; a text with both names sets the machining information",
         {"part.nc"},
         Record("_CFG=a b.cfg _OUT=x.nc"),
         "part.nc",
         "a b.cfg _OUT=x.nc"},
        {"an empty _OUT name gives the argument back",
         {"part.nc"},
         Record("_OUT=first.nc") + Record("_OUT="),
         "part.nc",
         "kopa.cfg"},
        {"only ch records, only with their marker",
         {"part.nc"},
         "c2 0 0 5 0 \"_OUT=depth.nc\r\n" + Record("_OUT without its marker") +
             "cv 0 0 \"_OUT=v.nc\n",
         "part.nc",
         "kopa.cfg"},
        {"a record is read in pieces of 399 characters: the rest of a long one is no text",
         {"part.nc"},
         Record(longText + "ch _OUT=tail.nc") + Record(longText.substr(0, 370) + "_OUT=in.nc"),
         "in.nc",
         "kopa.cfg"},
    };
    for (const NamesCase& c : cases) {
        const ConverterFileNames names = FileNamesOfRun(c.arguments, FileNameNotes(c.exchange));
        EXPECT_EQ(names.program, c.program) << c.name;
        EXPECT_EQ(names.machiningInformation, c.machiningInformation) << c.name;
    }
}

TEST(StaysInFolder, RefusesAbsoluteNamesDrivesAndClimbing) {
    // Two dots climb only as a whole part between separators, so "a..b.nc" and "..nc" pass.
    for (const char* inside : {"part.nc", "sub/part.nc", "sub\\part.nc", "a..b.nc", "..nc", ""}) {
        EXPECT_TRUE(StaysInFolder(inside)) << inside;
    }
    // A ".." part is refused even where the path would come back inside, as in sub\..\part.nc, and
    // a drive letter counts without a slash after its colon.
    for (const char* outside : {"/tmp/part.nc", "\\part.nc", "C:part.nc", "c:\\jww\\part.nc",
                                "../part.nc", "sub/../../part.nc", "sub\\..\\part.nc", ".."}) {
        EXPECT_FALSE(StaysInFolder(outside)) << outside;
    }
}

TEST(RefusedNoteName, SaysWhichFileAndWhy) {
    EXPECT_EQ(RefusedNoteName({Kind::Program, "../x.nc"}, false),
              "a text of the drawing names the NC program \"../x.nc\", outside the working "
              "folder; nothing was written (--allow-text-paths lets a drawing name such files)");
    // Allowing outside names skips the folder and link checks but not the length check, which
    // comes first; the last case below relies on that.
    EXPECT_EQ(RefusedNoteName({Kind::Program, "../x.nc"}, true), std::nullopt);
    // A name of 49 bytes is still accepted for the program, though it would be too long for the
    // machining information file.
    EXPECT_EQ(RefusedNoteName({Kind::Program, std::string(49, 'p')}, false), std::nullopt);
    // "穴.cfg" in Shift-JIS is shown in UTF-8; 30 bytes are one more than the converter takes.
    EXPECT_EQ(
        RefusedNoteName({Kind::MachiningInformation, std::string(24, 'm') + "\x8C\x8A.cfg"}, true),
        "a text of the drawing names the machining information file \"" + std::string(24, 'm') +
            "\xE7\xA9\xB4.cfg\", longer than the 29 characters kopa takes; nothing was "
            "written");
}

}  // namespace
}  // namespace kopa::tools
