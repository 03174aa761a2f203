/*
 * Checks the section lists and the advice against fixed expectations, and the file reading against
 * a scratch file. The file tests start from a text that is complete for the pens they use and
 * rename or append section headings to make chosen sections unreadable. Codes and the fixture's
 * Missing reduce results to section numbers, so the expectations stay short.
 */
#include "kopa_host/machining_info_check.h"

#include <gtest/gtest.h>

#include "support/machining_info.h"
#include "support/scratch_folder.h"

namespace kopa::tools {
namespace {

// Drops the pen and the wording, so the tests that compare codes do not check those two fields.
std::vector<int> Codes(const std::vector<NeededSection>& sections) {
    std::vector<int> codes;
    for (const NeededSection& section : sections) codes.push_back(section.code);
    return codes;
}

TEST(SectionsOfRun, ThoseTheConverterFetchesForThePensOfThePath) {
    RunNeeds needs;
    // Without elements the program ends with the end text of pen 0.
    EXPECT_EQ(Codes(SectionsOfRun(needs)), (std::vector<int>{1, 4, 8, 13, 23, 33, 43, 53, 63, 98}));
    // Section 8 goes away once there is a pen. Pen 2 adds 21 and 28, its tail 23 being there
    // already, while pen 7 lies beyond the pens read at the start and brings its own tail 73.
    needs.pens = {{2, false}, {7, true}};
    EXPECT_EQ(Codes(SectionsOfRun(needs)),
              (std::vector<int>{1, 4, 13, 21, 23, 28, 33, 43, 53, 63, 71, 73, 78, 98}));
    // Depth passes: the program's heights, and the pass texts of the pens that cut only.
    needs.depthPasses = true;
    EXPECT_EQ(Codes(SectionsOfRun(needs)), (std::vector<int>{1, 4, 5, 6, 13, 21, 23, 28, 33, 43, 53,
                                                             63, 71, 73, 74, 75, 76, 78, 98}));
}

class MachiningInfoFile : public ::testing::Test {
  protected:
    // Overwrites kopa.cfg on each call, so one test can try several texts in turn. An empty
    // optional is passed on as it is, to stay distinct from an empty list.
    std::optional<std::vector<int>> Missing(const std::string& text, const RunNeeds& needs) {
        folder_.Write("kopa.cfg", text);
        const auto missing = MissingSections(folder_.PathOf("kopa.cfg"), SectionsOfRun(needs));
        if (!missing) return std::nullopt;
        return Codes(*missing);
    }

    testing::ScratchFolder folder_;
};

TEST_F(MachiningInfoFile, FindsTheSectionsItLacksByTheConvertersReading) {
    const std::string complete = testing::MachiningInformationFile();
    RunNeeds needs;
    needs.pens = {{1, true}, {2, true}};
    EXPECT_EQ(Missing(complete, needs), std::vector<int>{});
    needs.depthPasses = true;
    EXPECT_EQ(Missing(complete, needs), std::vector<int>{});

    // Depth passes are still on from the step above, so pen 7, entered as cutting, lacks all six
    // of its sections.
    needs.pens[7] = true;
    EXPECT_EQ(Missing(complete, needs), (std::vector<int>{71, 73, 74, 75, 76, 78}));
    // A text longer than the converter takes stops it as surely as a missing one; a section
    // that is never closed too.
    needs = RunNeeds{};
    needs.pens = {{1, true}};
    std::string longTail = complete;
    // Renaming the heading to 19, a code these needs do not ask for, takes the original tail text
    // of pen 1 out of the way, so the section 13 appended below is the one that counts. The
    // heading must occur in the text, or replace throws.
    longTail.replace(longTail.find("##13##"), 6, "##19##");
    EXPECT_EQ(Missing(longTail + "##13##\r\n{\r\n" + std::string(400, 'x') + "\r\n}\r\n", needs),
              std::vector<int>{13});
    // The appended section has no closing brace before the end of the file.
    EXPECT_EQ(Missing(longTail + "##13##\r\n{\r\nF100\r\n", needs), std::vector<int>{13});

    // What the converter reports itself: no file, no signature.
    EXPECT_EQ(MissingSections(folder_.PathOf("none.cfg"), SectionsOfRun(needs)), std::nullopt);
    // Section 1 is there, but the first line lacks the signature, so the result is no list at all
    // rather than a list of the other sections.
    EXPECT_EQ(Missing("machining data\r\n##1##\r\n{\r\n0.01\r\n}\r\n", needs), std::nullopt);
}

TEST_F(MachiningInfoFile, CompletePenIsTheLowestWithAllItsTexts) {
    std::string text = testing::MachiningInformationFile();
    folder_.Write("kopa.cfg", text);
    EXPECT_EQ(CompletePen(folder_.PathOf("kopa.cfg"), false), 1);
    // Without its start text pen 1 is no longer complete, and the search moves on to pen 2.
    text.replace(text.find("##11##"), 6, "##19##");
    folder_.Write("kopa.cfg", text);
    EXPECT_EQ(CompletePen(folder_.PathOf("kopa.cfg"), true), 2);
    // The edits add up: pen 1 still lacks section 11, and now pen 2 lacks its depth step 26.
    text.replace(text.find("##26##"), 6, "##29##");
    folder_.Write("kopa.cfg", text);
    EXPECT_EQ(CompletePen(folder_.PathOf("kopa.cfg"), false), 2);  // the step is for -Z only
    // Under depth passes pen 2 drops out as well, and no higher pen in this file has its texts.
    EXPECT_EQ(CompletePen(folder_.PathOf("kopa.cfg"), true), std::nullopt);
}

// The missing sections are made by hand and no file is read; kopa.cfg is just the name the
// sentences quote.
TEST(DescribeMissingSections, NamesTheColoursOrLayersAndAPenThatHasItsTexts) {
    const NeededSection start71{71, 7, "its start text"};
    const NeededSection tail73{73, 7, "its tail text"};
    const NeededSection end78{78, 7, "its end text"};
    PenSources colours;
    // Two colours share pen 8, which brings out the plural wording and one option per colour.
    colours.names = {{7, {"7"}}, {8, {"8", "250"}}};
    PenSources layers;
    layers.fromLayers = true;
    layers.names = {{7, {"Cut"}}};
    // The last row lists the pen's section before the program's, yet expects the program's
    // sentence first. The row's name is printed on a failure to tell which case it was.
    const struct {
        const char* name;
        std::vector<NeededSection> missing;
        const PenSources* sources;
        std::optional<int> completePen;
        std::vector<std::string> sentences;
    } cases[] = {
        {"one colour, one section",
         {start71},
         &colours,
         1,
         {"colour 7 becomes pen 7, and kopa.cfg has no section 71: give --colour-pen 7=1"}},
        {"two colours, three sections",
         {{81, 8, ""}, {83, 8, ""}, {88, 8, ""}},
         &colours,
         2,
         {"colours 8 and 250 become pen 8, and kopa.cfg has no sections 81, 83 and 88: give "
          "--colour-pen 8=2 --colour-pen 250=2"}},
        {"a layer",
         {start71, tail73},
         &layers,
         1,
         {"layer Cut becomes pen 7, and kopa.cfg has no sections 71 and 73: give --layer-pen "
          "Cut=1"}},
        {"no pen has all its texts",
         {start71, tail73, end78},
         &colours,
         std::nullopt,
         {"colour 7 becomes pen 7, and kopa.cfg has no sections 71, 73 and 78: add them"}},
        {"the program's own, and the tail of a pen the drawing does not use",
         {{33, 3, "its tail text"}, {98, 0, "the end of the program"}},
         &colours,
         1,
         {"kopa.cfg has no section 98, the end of the program: add it",
          "kopa.cfg has no section 33, the tail text of pen 3, which kopa reads at its start "
          "even when nothing has pen 3: add it (an empty text will do)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeMissingSections(c.missing, "kopa.cfg", *c.sources, c.completePen),
                  c.sentences)
            << c.name;
    }
}

}  // namespace
}  // namespace kopa::tools
