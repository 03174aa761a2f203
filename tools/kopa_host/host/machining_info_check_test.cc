/*
 * Compares what a run needs from a machining information file with what the file holds: the
 * sections fetched for a path, those that are missing, the pens that are fully defined, the lines
 * shown to the user and the faults in a pen's tool. The fixture writes a text as kopa.cfg into a
 * scratch folder and the functions read it from there, so a changed text counts only once it has
 * been written. Variants come from one complete text whose sections are renamed, replaced or added
 * to. The message test needs no file, since its missing sections and defined pens are given by
 * hand.
 */
#include "kopa_host/host/machining_info_check.h"

#include <gtest/gtest.h>

#include "support/machining_info.h"
#include "support/scratch_folder.h"

namespace kopa::tools {
namespace {

// Drops pen and wording but keeps the order, so the expected lists also fix the order of the
// sections, lowest code first.
std::vector<int> Codes(const std::vector<NeededSection>& sections) {
    std::vector<int> codes;
    for (const NeededSection& section : sections) codes.push_back(section.code);
    return codes;
}

TEST(SectionsOfRun, ThoseTheConverterFetchesForThePensOfThePath) {
    RunNeeds needs;
    // Without elements the program ends with the end text of pen 0.
    EXPECT_EQ(Codes(SectionsOfRun(needs)), (std::vector<int>{1, 4, 8, 13, 23, 33, 43, 53, 63, 98}));
    // A pen's code is ten times the pen plus the digit of the text, so pen 2 asks for 21, 23 and
    // 28 and pen 7 for 71, 73 and 78. The tails 13 to 63 are wanted whatever the path holds; 23 is
    // wanted on both grounds and must still come once. With pens on the path, section 8 is no
    // longer fetched.
    needs.pens = {{2, false}, {7, true}};
    EXPECT_EQ(Codes(SectionsOfRun(needs)),
              (std::vector<int>{1, 4, 13, 21, 23, 28, 33, 43, 53, 63, 71, 73, 78, 98}));
    // Depth passes: the program's heights, and the pass texts of the pens that cut only.
    needs.depthPasses = true;
    // The whole program adds 5 and 6, and pen 7 adds 74, 75 and 76. Pen 2 does not cut, so 24, 25
    // and 26 must stay out.
    EXPECT_EQ(Codes(SectionsOfRun(needs)), (std::vector<int>{1, 4, 5, 6, 13, 21, 23, 28, 33, 43, 53,
                                                             63, 71, 73, 74, 75, 76, 78, 98}));
}

// GoogleTest builds a new fixture for every test, so no test sees the kopa.cfg of another.
class MachiningInfoFile : public ::testing::Test {
  protected:
    // Keeps two answers apart: an empty list means that the file was read and lacks nothing, no
    // value that it could not be read as a machining information file. The path alone makes a
    // MachiningInfoText without bytes, so the text has to be on disk before the call.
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

    // Depth passes are still on from the step before, so pen 7 lacks six texts and not three. Its
    // tool sections 72 and 77 are not reported, because a run does not fetch them.
    needs.pens[7] = true;
    EXPECT_EQ(Missing(complete, needs), (std::vector<int>{71, 73, 74, 75, 76, 78}));
    // A text longer than the converter takes stops it as surely as a missing one; a section
    // that is never closed too.
    needs = RunNeeds{};
    needs.pens = {{1, true}};
    // The first section with a code is the one that counts, so the good section 13 is renamed
    // before a bad one is added at the end; otherwise the good one would be found and hide it. The
    // new header is as long as the old one, and 19 is a code this run does not ask for.
    std::string longTail = complete;
    longTail.replace(longTail.find("##13##"), 6, "##19##");
    EXPECT_EQ(Missing(longTail + "##13##\r\n{\r\n" + std::string(400, 'x') + "\r\n}\r\n", needs),
              std::vector<int>{13});
    // The file ends before a "}" closes the text, so section 13 counts as missing although its
    // header and first line are there.
    EXPECT_EQ(Missing(longTail + "##13##\r\n{\r\nF100\r\n", needs), std::vector<int>{13});

    // What the converter reports itself: no file, no signature.
    EXPECT_EQ(MissingSections(folder_.PathOf("none.cfg"), SectionsOfRun(needs)), std::nullopt);
    // Section 1 is well formed here, yet the first line is no signature, so the answer is no value
    // and not a list of everything else.
    EXPECT_EQ(Missing("machining data\r\n##1##\r\n{\r\n0.01\r\n}\r\n", needs), std::nullopt);
}

TEST_F(MachiningInfoFile, DefinedPensAreThoseWithAllTheirTexts) {
    // Reads kopa.cfg anew at each call, so it answers for the text written last. The pairs give
    // the pens an equality that EXPECT_EQ can use.
    auto pens = [&](bool depthPasses) {
        std::vector<std::pair<int, std::string>> defined;
        for (const DefinedPen& pen : DefinedPens(folder_.PathOf("kopa.cfg"), depthPasses)) {
            defined.emplace_back(pen.pen, pen.startLine);
        }
        return defined;
    };
    using Pens = std::vector<std::pair<int, std::string>>;
    std::string text = testing::MachiningInformationFile();
    folder_.Write("kopa.cfg", text);
    EXPECT_EQ(pens(false), (Pens{{1, "S1000M03"}, {2, "T02"}}));
    // Without its start text pen 1 is not defined in either mode, while pen 2 still has its pass
    // texts and stays, even for a run in depth passes.
    text.replace(text.find("##11##"), 6, "##19##");
    folder_.Write("kopa.cfg", text);
    EXPECT_EQ(pens(true), (Pens{{2, "T02"}}));
    text.replace(text.find("##26##"), 6, "##29##");
    folder_.Write("kopa.cfg", text);
    EXPECT_EQ(pens(false), (Pens{{2, "T02"}}));  // the step is for -Z only
    EXPECT_EQ(pens(true), Pens{});
    // Only the first line of a start text of several: the tool change, as a rule.
    const std::string toolChange = "{\r\nT02\r\n";
    // The search starts at the header of section 21, so that it is pen 2's start text that
    // changes. Of its two new lines only T02M06 may be shown, not S8000M03.
    text.replace(text.find(toolChange, text.find("##21##")), toolChange.size(),
                 "{\r\nT02M06\r\nS8000M03\r\n");
    folder_.Write("kopa.cfg", text);
    EXPECT_EQ(pens(false), (Pens{{2, "T02M06"}}));
}

TEST(DescribeMissingSections, NamesTheColourItsPenAndOnlyPensTheFileDefines) {
    const NeededSection start71{71, 7, "its start text"};
    const NeededSection tail73{73, 7, "its tail text"};
    const NeededSection end78{78, 7, "its end text"};
    PenSources colours;
    // Two colours share pen 8, so one line must name both, and the advice must give a --colour-pen
    // for each.
    colours.names = {{7, {"7"}}, {8, {"8", "250"}}};
    PenSources layers;
    layers.fromLayers = true;
    layers.names = {{7, {"Cut"}}};
    const std::vector<DefinedPen> penOne = {{1, "T01M06 S8000M03"}};
    // An empty first line still belongs to a defined pen; the message has to say so in words
    // instead of showing nothing after the colon.
    const std::vector<DefinedPen> penOneAndTwo = {{1, "T01M06 S8000M03"}, {2, ""}};
    const std::vector<DefinedPen> none;
    // One situation and the exact lines it gives, in order. With one defined pen the advice names
    // it, as in 7=1; with two it says PEN and lists the choice.
    const struct {
        const char* name;
        std::vector<NeededSection> missing;
        std::vector<WithoutPen> withoutPen;
        const PenSources* sources;
        // An empty list says that the file was read and defines no pen; no value says that it was
        // not readable, and then the lines claim nothing about its pens and offer 1 to 9.
        std::optional<std::vector<DefinedPen>> definedPens;
        std::vector<std::string> lines;
    } cases[] = {
        {"one colour, one section, one pen defined",
         {start71},
         {},
         &colours,
         penOne,
         {"colour 7 becomes pen 7, and kopa.cfg has no section 71",
          "the pen chooses the tool, the feed and the depth step; kopa.cfg defines one pen:",
          "  pen 1: T01M06 S8000M03", "give --colour-pen 7=1, or add the sections"}},
        {"two colours, three sections, two pens defined",
         {{81, 8, ""}, {83, 8, ""}, {88, 8, ""}},
         {},
         &colours,
         penOneAndTwo,
         {"colours 8 and 250 become pen 8, and kopa.cfg has no sections 81, 83 and 88",
          "the pen chooses the tool, the feed and the depth step; kopa.cfg defines these pens:",
          "  pen 1: T01M06 S8000M03", "  pen 2: (its start text begins with an empty line)",
          "give --colour-pen 8=PEN --colour-pen 250=PEN with PEN one of 1 and 2, or add the "
          "sections"}},
        {"a layer",
         {start71, tail73},
         {},
         &layers,
         penOne,
         {"layer Cut becomes pen 7, and kopa.cfg has no sections 71 and 73",
          "the pen chooses the tool, the feed and the depth step; kopa.cfg defines one pen:",
          "  pen 1: T01M06 S8000M03", "give --layer-pen Cut=1, or add the sections"}},
        {"no pen has all its texts",
         {start71, tail73, end78},
         {},
         &colours,
         none,
         {"colour 7 becomes pen 7, and kopa.cfg has no sections 71, 73 and 78",
          "kopa.cfg defines no pen with all its texts: add the sections"}},
        {"a colour beyond 9, and one whose pen lacks its texts",
         {start71},
         {{"12", "0", 1}, {"250", "HOLES", 3}},
         &colours,
         penOneAndTwo,
         {"colour 7 becomes pen 7, and kopa.cfg has no section 71",
          "colour 12 (1 figure on layer 0) becomes no pen: kopa's pens are 1 to 9",
          "colour 250 (3 figures on layer HOLES) becomes no pen: kopa's pens are 1 to 9",
          "the pen chooses the tool, the feed and the depth step; kopa.cfg defines these pens:",
          "  pen 1: T01M06 S8000M03", "  pen 2: (its start text begins with an empty line)",
          "give --colour-pen 7=PEN --colour-pen 12=PEN --colour-pen 250=PEN with PEN one of 1 "
          "and 2, or add the sections"}},
        {"a colour beyond 9 and no pen defined",
         {},
         {{"12", "0", 2}},
         &colours,
         none,
         {"colour 12 (2 figures on layer 0) becomes no pen: kopa's pens are 1 to 9",
          "kopa.cfg defines no pen with all its texts: add the sections of one and give "
          "--colour-pen 12=PEN"}},
        {"a layer without a pen, the file unreadable",
         {},
         {{"Holes", "Holes", 1}},
         &layers,
         std::nullopt,
         {"layer Holes (1 figure) becomes no pen: only the layers 1 to 9 give their pen by name",
          "give --layer-pen Holes=PEN (1 to 9)"}},
        {"the program's own, and the tail of a pen the drawing does not use",
         {{33, 3, "its tail text"}, {98, 0, "the end of the program"}},
         {},
         &colours,
         penOne,
         {"kopa.cfg has no section 98, the end of the program: add it",
          "kopa.cfg has no section 33, the tail text of pen 3, which kopa reads at its start "
          "even when nothing has pen 3: add it (an empty text will do)"}},
    };
    // A failed EXPECT_EQ does not end the loop, so one run shows every case that differs, by its
    // name.
    for (const auto& c : cases) {
        EXPECT_EQ(
            DescribeMissingSections(c.missing, c.withoutPen, "kopa.cfg", *c.sources, c.definedPens),
            c.lines)
            << c.name;
    }
}

// Sections n2 and n7 give a pen's tool; only the pens of the path are looked at, and a file
// without them is sound.
TEST_F(MachiningInfoFile, PenToolsAreADiameterAboveZeroAndMillOrDrill) {
    struct Case {
        const char* sections;
        std::vector<std::string> problems;
    };
    // The blank before drill is accepted, while endmill is not taken for mill. One pen can give
    // two lines, the diameter before the kind.
    const Case cases[] = {
        {"", {}},
        {"##12##\r\n{\r\n6\r\n}\r\n##17##\r\n{\r\n drill\r\n}\r\n", {}},
        {"##12##\r\n{\r\nsix\r\n}\r\n",
         {"mill.cfg: section 12, pen 1's tool diameter, holds \"six\" where a diameter in "
          "millimetres above 0 belongs"}},
        {"##12##\r\n{\r\n0\r\n}\r\n##17##\r\n{\r\nendmill\r\n}\r\n",
         {"mill.cfg: section 12, pen 1's tool diameter, holds \"0\" where a diameter in "
          "millimetres above 0 belongs",
          "mill.cfg: section 17, pen 1's tool kind, holds \"endmill\" where mill or drill "
          "belongs"}},
        // Pen 3 is not on the path.
        {"##32##\r\n{\r\n-1\r\n}\r\n", {}},
    };
    RunNeeds needs;
    // Pen 2 is on the path but has no tool sections in these cases, which is no problem; pen 3's
    // -1 is passed over because pen 3 is not on the path.
    needs.pens = {{1, true}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sections);
        folder_.Write("kopa.cfg", testing::MachiningInformationFile() + c.sections);
        // The file is read as kopa.cfg but the lines must say mill.cfg: the name shown to the user
        // is given apart from the path that is opened.
        EXPECT_EQ(PenToolProblems(folder_.PathOf("kopa.cfg"), needs, "mill.cfg"), c.problems);
    }
}

}  // namespace
}  // namespace kopa::tools
