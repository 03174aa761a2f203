/*
 * Runs small machining information files through the edit and compares the whole result, so a byte
 * changed outside the intended place fails as well. The table writes its files with plain line
 * ends; DosText turns both the input and the expected text into CR LF, and the signature goes in
 * front of both. Values and Edit build the request for a case. Two shorter tests cover an edit
 * without values and the reading of a section's number.
 */
#include "kopa_host/host/machining_info_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace kopa::tools {
namespace {

// The file's lines written with "\n", as the DOS text file holds them: CR LF.
std::string DosText(const std::string& lines) {
    std::string text;
    for (const char c : lines) {
        // Only an existing line end gains its CR, so a case that ends in "}" stays a file whose
        // last line is open.
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

const std::string kSignature = "KOPA test\n";

// The values of a case, named as they are set.
struct Values : MachiningValues {
    Values& SafeHeight(double value) { return Set(safeHeight, value); }
    Values& DepthStep(double value) { return Set(depthStep, value); }
    Values& Feed(double value) { return Set(feed, value); }
    Values& PlungeFeed(double value) { return Set(plungeFeed, value); }
    Values& Spindle(double value) { return Set(spindle, value); }

  private:
    // Works on a reference to one of the object's own fields, so a field without a setter call
    // stays empty and asks for no edit.
    Values& Set(std::optional<double>& field, double value) {
        field = value;
        return *this;
    }
};

struct EditCase {
    const char* name;
    std::string file;  // after the signature line
    MachiningInfoEdit edit;
    std::string expected;
};

// The defaults are the plainest run: pen 1 cuts, without depth passes, and words are in
// thousandths.
MachiningInfoEdit Edit(MachiningValues values, std::set<int> pens = {1}, bool depthPasses = false,
                       kopa::NumberForm form = kopa::NumberForm::Thousandths) {
    MachiningInfoEdit edit;
    edit.values = values;
    edit.pens = std::move(pens);
    edit.depthPasses = depthPasses;
    edit.wordForm = form;
    return edit;
}

TEST(EditMachiningInfo, WritesTheValuesWhereTheConverterReadsThem) {
    // The same height is written in two forms: 12.5 becomes Z12500 in section 4 under thousandths,
    // but 12.5 as the text of section 5. In the step case pens 1, 3 and 4 cut, so 16 and 36
    // change, 26 stays and 46 is added, after a line end that the open last line needs first. In
    // the feed case F9 stands in parentheses and is no word, and "f 150" keeps its small letter
    // and its blank.
    const EditCase cases[] = {
        {"the safe height: section 5's number, section 4's move in the run's word form",
         "##4##\n{\n%\nG00Z5000\nG00}\n##5##\n{\n' above the stock\n10\n}\n",
         Edit(Values().SafeHeight(12.5)),
         "##4##\n{\n%\nG00Z12500\nG00}\n##5##\n{\n' above the stock\n12.5\n}\n"},
        {"a move with blanks and a point, under -J", "##4##\n{\nG90 G00 Z5.\nG00}\n##5##\n{\n10}\n",
         Edit(Values().SafeHeight(8), {1}, true, kopa::NumberForm::DecimalPoint),
         "##4##\n{\nG90 G00 Z8.\nG00}\n##5##\n{\n8\n}\n"},
        {"depth passes: a start text without a move gets one before the line the first move "
         "continues, at section 5's height",
         "##4##\n{\n%\nO0001\nG00}\n##5##\n{\n10\n}\n", Edit(Values(), {1}, true),
         "##4##\n{\n%\nO0001\nG00Z10000\nG00}\n##5##\n{\n10\n}\n"},
        {"depth passes: a start text of whole lines gets the move at its end",
         "##4##\n{\nG21 G90\n}\n", Edit(Values().SafeHeight(3), {1}, true),
         "##4##\n{\nG21 G90\nG00Z3000\n}\n##5##\n{\n3\n}\n"},
        {"a move to X and Y is no safe-height move; a run without passes adds none",
         "##4##\n{\nG00X0Y0Z5\n}\n##5##\n{\n1\n}\n", Edit(Values().SafeHeight(20)),
         "##4##\n{\nG00X0Y0Z5\n}\n##5##\n{\n20\n}\n"},
        {"without --safe-z the move the file has stays",
         "##4##\n{\nG00Z50000\nG00}\n##5##\n{\n10\n}\n", Edit(Values(), {1}, true),
         "##4##\n{\nG00Z50000\nG00}\n##5##\n{\n10\n}\n"},
        {"the step of every pen that cuts, negated; a missing one added at the end",
         "##16##\n{\n-1.0\n}\n##26##\n{\n-0.5\n}\n##36##\n{\n-1\n}",
         Edit(Values().DepthStep(0.75), {1, 3, 4}),
         "##16##\n{\n-0.75\n}\n##26##\n{\n-0.5\n}\n##36##\n{\n-0.75\n}\n##46##\n{\n-0.75\n}\n"},
        {"only the first section of a code, by its first four characters, as the converter "
         "takes it",
         "##16 pen 1\n{\n-1\n}\n##16##\n{\n-2\n}\n", Edit(Values().DepthStep(3)),
         "##16 pen 1\n{\n-3\n}\n##16##\n{\n-2\n}\n"},
        {"the feed: the F of the tail text, the rest of it kept; added where it has none",
         "##13##\n{\n F300 (F9)\n}\n##23##\n{\nf 150\n}\n##33##\n{\n\n}\n##43##\n{\nM08}\n",
         Edit(Values().Feed(1200), {1, 2, 3, 4}),
         "##13##\n{\n F1200 (F9)\n}\n##23##\n{\nf 1200\n}\n##33##\n{\n F1200\n}\n##43##\n{\nM08 "
         "F1200}\n"},
        {"the plunge feed: the F of the plunge text", "##13##\n{\n F300\n}\n##14##\n{\n F100\n}\n",
         Edit(Values().PlungeFeed(60.5)), "##13##\n{\n F300\n}\n##14##\n{\n F60.5\n}\n"},
        {"the spindle: the S of the start text, else before its spindle start, else first",
         "##11##\n{\nS1000M03\n}\n##21##\n{\nT02\nM3\n}\n##31##\n{\nT03\n}\n##41##\n{\n}\n",
         Edit(Values().Spindle(18000), {1, 2, 3, 4}),
         "##11##\n{\nS18000M03\n}\n##21##\n{\nT02\nS18000M3\n}\n##31##\n{\nS18000T03\n}\n##41##"
         "\n{\nS18000\n}\n"},
        {"texts the file lacks stay missing, for the check to name; other pens untouched",
         "##11##\n{\nM03\n}\n##21##\n{\nM03\n}\n",
         Edit(Values().Feed(500).PlungeFeed(50).Spindle(9000), {1, 7}),
         "##11##\n{\nS9000M03\n}\n##21##\n{\nM03\n}\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides pass through DosText, so line ends that the edit adds must be CR LF too.
        EXPECT_EQ(EditMachiningInfo(DosText(kSignature + c.file), c.edit),
                  DosText(kSignature + c.expected));
    }
}

TEST(EditMachiningInfo, NothingGivenLeavesTheFileByteForByte) {
    // Line ends are mixed and the last one is absent, so DosText is left out: a rewrite that
    // evened them out would fail here.
    const std::string file = "KOPA\n##5##\r\n{\n10\r\n}";
    EXPECT_EQ(EditMachiningInfo(file, Edit(Values(), {1, 2})), file);
}

TEST(SectionNumberIn, ReadsTheNumberTheConverterReads) {
    // Section 6 stands before 5, so the code decides and not the place. The line with the
    // apostrophe is skipped, the blank before 2.5 and the "mm" after it do no harm, and the text
    // of section 5 ends at the "}" on its own line, which gives -3.
    const std::string file = DosText("KOPA\n##6##\n{\n' approach\n 2.5 mm\n}\n##5##\n{\n-3}\n");
    EXPECT_EQ(SectionNumberIn(file, 6), 2.5);
    EXPECT_EQ(SectionNumberIn(file, 5), -3);
    // Neither header matches code 16; a section the file lacks gives no value rather than 0.
    EXPECT_EQ(SectionNumberIn(file, 16), std::nullopt);
}

}  // namespace
}  // namespace kopa::tools
