// kopa-host end to end, on what is handed over: the layers and colours the user selects, the
// listing that shows what there is to select, the pens that colours become, and what the
// converter could not take, told before it runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/dxf_builder.h"
#include "support/host_fixture.h"
#include "support/machining_info.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace kopa::tools::testing {
namespace {

// Runs the kopa-host binary as a child process on drawings built in memory and compares exit
// status, both output streams and the files left behind with exact expectations. A test describes
// a drawing, the fixture writes it as part.dxf into a scratch folder beside kopa.cfg, and
// kopa-host works there. Where a program part.nc comes out, kopa-view usually measures it, so the
// lengths are confirmed by a second tool. Several runs share one folder within a test, so files
// from an earlier run are still there for the next one. The style declared here takes its colour
// from the layer, which is what DXF colour 256 means.
const DxfStyle kByLayer{"0", 256, ""};

// googletest builds a new fixture object for every test, so a changed kopa.cfg or a leftover
// part.nc does not reach another test. Within one test, Run and Checked work on the same folder:
// Checked reads the program the last Run wrote.
class HostSelection : public ::testing::Test {
  protected:
    // Puts a complete kopa.cfg in place first; a test that needs a defective one writes over it in
    // its own body.
    void SetUp() override { folder_.Write("kopa.cfg", MachiningInformationFile()); }

    // Writes over part.dxf on each call but clears nothing else. The drawing's name goes in front
    // of the given arguments, so these may hold options, then "--", then what is meant for the
    // converter. The vector is taken by value because it is changed here.
    ProcessResult Run(const DxfBuilder& drawing, std::vector<std::string> arguments) {
        folder_.Write("part.dxf", drawing.Build());
        arguments.insert(arguments.begin(), "part.dxf");
        return RunProcess(KOPA_HOST_BINARY, arguments, folder_.Path());
    }

    // What kopa-view measures of a program that passes its check.
    std::string Checked(const std::string& program) {
        const ProcessResult view =
            RunProcess(KOPA_VIEW_BINARY, {program, "--check", "--no-height-check"}, folder_.Path());
        // EXPECT rather than ASSERT: googletest's fatal assertions return without a value and so
        // do not compile in a function that returns a string.
        EXPECT_EQ(view.status, 0) << view.out << view.err;
        // Keeps the measurements printed before the verdict. If the words are missing, find gives
        // npos and the whole output comes back, so the caller's comparison fails with the full
        // text on show.
        return view.out.substr(0, view.out.find("check passed"));
    }

    ScratchFolder folder_;
};

// A plate on CUT, a slot in colour 2 on SLOT, a dimension line and its text on DIM, a title
// on layer 0, a point and a hatch beside them, and a depth note.
DxfBuilder PlateWithDimensions() {
    DxfBuilder drawing;
    drawing.Layer("CUT", 1, "CONTINUOUS")
        .Layer("DIM", 7, "CONTINUOUS")
        .LwPolyline({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true, {"CUT", 256, ""})
        .Line(10, 10, 30, 10, {"Slot", 2, ""})
        .Line(0, -5, 40, -5, {"DIM", 256, ""})
        .Text(18, -8, 2.5, "40", {"DIM", 256, ""})
        .Text(0, 30, 5, "PLATE", kByLayer)
        .Text(0, 0, 2.5, "0,-4", {"DEPTH", 256, ""})
        .Entity("POINT", {{8, "0"}, {10, "5"}, {20, "5"}})
        .Entity("HATCH", {{8, "DIM"}});
    return drawing;
}

TEST_F(HostSelection, ListsLayersAndColoursWithWhatIsLeftOut) {
    // The names are given as "cut" and "SLOT" while the drawing has CUT and Slot, so the selection
    // must ignore case.
    const ProcessResult listed = Run(PlateWithDimensions(), {"--list", "--layers", "cut,SLOT"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The tables count the entire drawing, with the layers left out marked as such; the line at
    // the end counts the selection: 4+1 figures, 120+20 = 140 mm. The one text handed over is the
    // depth note, which stays although its layer was not selected.
    EXPECT_EQ(listed.out,
              "kopa-host: the drawing names no units ($INSUNITS): taken as millimetres\n"
              "layers:\n"
              "  LAYER  FIGURES       LENGTH  TEXTS\n"
              "  0            0     0.000 mm      1  left out (--layers)\n"
              "  CUT          4   120.000 mm      0\n"
              "  DEPTH        0     0.000 mm      1  depth notes only (--layers)\n"
              "  DIM          1    40.000 mm      1  left out (--layers)\n"
              "  Slot         1    20.000 mm      0\n"
              "colours:\n"
              "  COLOUR  PEN   FIGURES       LENGTH  TEXTS\n"
              "  1       1           4   120.000 mm      0\n"
              "  2       2           1    20.000 mm      0\n"
              "  7       7           1    40.000 mm      3\n"
              "left out of the path: 1 HATCH, 1 POINT\n"
              "handed over: 5 figures (140.000 mm) and 1 text; kopa-host writes 2 contours, 9 "
              "elements of the 32766 kopa takes\n");
    EXPECT_EQ(listed.err, "");
    // Listing must not leave an exchange file behind.
    EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));

    // Everything: colour 7 has figures now, and the machining information file no texts for
    // pen 7.
    const ProcessResult whole = Run(PlateWithDimensions(), {"--list"});
    // A listing succeeds even when the pens do not fit kopa.cfg: the trouble is printed as "to
    // mend" lines on standard output, while a converting run on such a colour ends with status 78.
    EXPECT_EQ(whole.status, 0);
    // Matches from the last colour row to the end of the advice, since the tables before it are
    // covered above. With nothing left out the totals are 4+1+1 = 6 figures, 120+20+40 = 180 mm
    // and all three texts.
    EXPECT_NE(whole.out.find("  7       7           1    40.000 mm      3\n"
                             "left out of the path: 1 HATCH, 1 POINT\n"
                             "handed over: 6 figures (180.000 mm) and 3 texts; kopa-host writes "
                             "3 contours, 11 elements of the 32766 kopa takes\n"
                             "to mend: colour 7 becomes pen 7, and kopa.cfg has no sections 71, "
                             "73 and 78\n"
                             "to mend: the pen chooses the tool, the feed and the depth step; "
                             "kopa.cfg defines these pens:\n"
                             "to mend:   pen 1: S1000M03\n"
                             "to mend:   pen 2: T02\n"
                             "to mend: give --colour-pen 7=PEN with PEN one of 1 and 2, or add "
                             "the sections\n"),
              std::string::npos)
        << whole.out;
}

TEST_F(HostSelection, HandsOverOnlyTheSelectedLayersAndColours) {
    const ProcessResult layers = Run(PlateWithDimensions(), {"--layers", "CUT", "--", "part.nc"});
    ASSERT_EQ(layers.status, 0) << layers.out << layers.err;
    // Slot and dimension line make the 2 figures, 20+40 = 60 mm; "40" and "PLATE" are the 2 texts.
    // The depth note is not counted as left out, and DEPTH is not named.
    EXPECT_EQ(layers.err,
              "kopa-host: left out by the selection: 2 figures (60.000 mm) and 2 texts on layers "
              "0, DIM, Slot\n"
              "kopa-host: left out of the path: 1 HATCH, 1 POINT (cut are LINE, ARC, CIRCLE, "
              "ELLIPSE, SPLINE, LWPOLYLINE, POLYLINE, INSERT)\n");
    // Just the outline is cut, and it begins at the origin, so there is no rapid move. 120 mm in
    // 24.0 s is a feed of 300 mm/min.
    EXPECT_EQ(Checked("part.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 120.000 mm\n"
              "machining time: 24.0 s (rapid moves 0.0 s, cutting moves 24.0 s)\n");

    // Colour 1 reaches the outline through its layer CUT, as its own colour is 256, so this
    // selects the same figures as the layer did.
    const ProcessResult colours = Run(PlateWithDimensions(), {"--colours", "1", "--", "part.nc"});
    // Must be a fatal check: part.nc of the run before is still in the folder, and Checked would
    // measure that one if this run had written none.
    ASSERT_EQ(colours.status, 0) << colours.out << colours.err;
    EXPECT_EQ(colours.err.substr(0, colours.err.find('\n')),
              "kopa-host: left out by the selection: 2 figures (60.000 mm) and 2 texts on layers "
              "0, DIM, Slot");
    EXPECT_EQ(Checked("part.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 120.000 mm\n"
              "machining time: 24.0 s (rapid moves 0.0 s, cutting moves 24.0 s)\n");
}

TEST_F(HostSelection, ColoursBecomePensTheMachiningInformationFileHasTextsFor) {
    // Colour 7 from the layer, as most CAD programs draw.
    DxfBuilder drawing;
    // Layer 0 has no entry of its own in this drawing, and its lines count as colour 7.
    drawing.Line(0, 0, 10, 0, kByLayer).Line(10, 0, 10, 10, kByLayer);
    const ProcessResult refused = Run(drawing, {"--", "part.nc"});
    // Status 78 stands for a machining information file without the sections a pen needs. A
    // section number is the pen's digit followed by one for the kind of text, so pen 7 lacks 71,
    // 73 and 78.
    EXPECT_EQ(refused.status, 78);
    EXPECT_EQ(refused.err,
              "kopa-host: colour 7 becomes pen 7, and kopa.cfg has no sections 71, 73 and 78\n"
              "kopa-host: the pen chooses the tool, the feed and the depth step; kopa.cfg defines "
              "these pens:\n"
              "kopa-host:   pen 1: S1000M03\n"
              "kopa-host:   pen 2: T02\n"
              "kopa-host: give --colour-pen 7=PEN with PEN one of 1 and 2, or add the sections\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(folder_.Exists("part.nc"));
    // The refusal has to come before anything is handed over: neither program nor exchange file
    // may exist.
    EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));

    const ProcessResult mapped = Run(drawing, {"--colour-pen", "7=1", "--", "part.nc"});
    ASSERT_EQ(mapped.status, 0) << mapped.out << mapped.err;
    EXPECT_EQ(Checked("part.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 20.000 mm\n"
              "machining time: 4.0 s (rapid moves 0.0 s, cutting moves 4.0 s)\n");

    // A colour above 9, given by its layer, to pen 2: pen 2's start text opens the program.
    DxfBuilder holes;
    holes.Layer("HOLES", 12, "CONTINUOUS").Line(0, 0, 10, 0, {"HOLES", 256, ""});
    // Pens run from 1 to 9, so colour 12 needs a mapping to become one. This run also covers the
    // spelling --color-pen.
    const ProcessResult twelve = Run(holes, {"--color-pen", "12=2", "--", "part.nc"});
    ASSERT_EQ(twelve.status, 0) << twelve.out << twelve.err;
    // Compared byte for byte, CRLF line ends included. T02 is pen 2's start text, and X10000 is
    // the 10 mm of the line in thousandths of a millimetre.
    EXPECT_EQ(folder_.Read("part.nc"), "G00X0Y0\r\nT02\r\nG90G01X10000Y0F150\r\nM05\r\nM30\r\n");
}

TEST_F(HostSelection, ChecksTheMachiningInformationFileTheConverterWillRead) {
    std::string noPenOne = MachiningInformationFile();
    // Renames pen 1's section 11 to 19, keeping the length so the rest of the file stays as it
    // was. If the marker were absent, find would give npos and replace would throw, so the test
    // cannot go on with an unchanged file.
    noPenOne.replace(noPenOne.find("##11##"), 6, "##19##");
    folder_.Write("other.cfg", noPenOne);
    std::string noStepTwo = MachiningInformationFile();
    noStepTwo.replace(noStepTwo.find("##26##"), 6, "##29##");
    // Replaces the file from SetUp. Now kopa.cfg lacks section 26 but has 11, and other.cfg the
    // reverse, so the section a message names tells which file was read.
    folder_.Write("kopa.cfg", noStepTwo);
    DxfBuilder drawing;
    drawing.Line(0, 0, 10, 0, {"0", 2, ""});
    // Copied before the text is added, so the plain drawing keeps no file name in it.
    DxfBuilder named = drawing;
    named.Text(0, 20, 2.5, "_CFG=other.cfg", {"0", 2, ""});
    // The first two cases differ only in -Z, which is what makes section 26 necessary. In the last
    // two, colour 2 is sent to pen 1, whose section 11 is missing from other.cfg alone; the last
    // one also shows that a _CFG text in the drawing outranks -C.
    const HostCase cases[] = {
        {"pen 2 without depth passes", &drawing, {"--", "part.nc"}, 0, ""},
        {"its depth step under -Z",
         &drawing,
         {"--", "-Z", "part.nc"},
         78,
         "kopa-host: colour 2 becomes pen 2, and kopa.cfg has no section 26\n"
         "kopa-host: the pen chooses the tool, the feed and the depth step; kopa.cfg defines one "
         "pen:\n"
         "kopa-host:   pen 1: S1000M03\n"
         "kopa-host: give --colour-pen 2=1, or add the sections\n"},
        {"-C names the file",
         &drawing,
         {"--colour-pen", "2=1", "--", "-Cother.cfg", "part.nc"},
         78,
         "kopa-host: colour 2 becomes pen 1, and other.cfg has no section 11\n"
         "kopa-host: the pen chooses the tool, the feed and the depth step; other.cfg defines one "
         "pen:\n"
         "kopa-host:   pen 2: T02\n"
         "kopa-host: give --colour-pen 2=2, or add the sections\n"},
        {"a drawing text names it",
         &named,
         {"--colour-pen", "2=1", "--", "-Ckopa.cfg", "part.nc"},
         78,
         "kopa-host: colour 2 becomes pen 1, and other.cfg has no section 11\n"
         "kopa-host: the pen chooses the tool, the feed and the depth step; other.cfg defines one "
         "pen:\n"
         "kopa-host:   pen 2: T02\n"
         "kopa-host: give --colour-pen 2=2, or add the sections\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = Run(*c.drawing, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

TEST_F(HostSelection, TellsOfMoreElementsThanTheConverterTakesBeforeItRuns) {
    // A zigzag of 1001 lines, and ten more lines on a layer of their own: counted before the
    // path is planned, without the rapid lines that would join them.
    std::vector<DxfVertex> zigzag;
    // The loop includes 1001, giving 1002 vertices and therefore 1001 lines.
    for (int i = 0; i <= 1001; ++i) zigzag.push_back({static_cast<double>(i), i % 2 * 5.0});
    DxfBuilder drawing;
    drawing.LwPolyline(zigzag, false, {"ZIGZAG", 1, ""});
    // The ten lines join end to end from x = 0 to 10 and form one contour, so the drawing has two
    // contours and 1001+10 = 1011 elements before rapid lines.
    for (int i = 0; i < 10; ++i) drawing.Line(i, 20, i + 1, 20, {"LINES", 1, ""});
    // The kopa program takes 1000: the one --kopa names, and the one that is to read the file
    // --exchange-only writes.
    const std::vector<std::string> toTheKopaProgram[] = {
        {"--kopa", KOPA_CONVERTER_BINARY, "--", "part.nc"},
        {"--exchange-only"},
    };
    for (const std::vector<std::string>& arguments : toTheKopaProgram) {
        SCOPED_TRACE(arguments.front());
        const ProcessResult refused = Run(drawing, arguments);
        // Status 65 stands for a drawing with too many elements, in contrast to 78 for the
        // machining information file and 64 for the arguments.
        EXPECT_EQ(refused.status, 65);
        EXPECT_EQ(refused.err,
                  "kopa-host: the drawing gives 1011 elements (lines, arcs and depth notes as "
                  "kopa-host writes them, before the rapid lines between its contours), and kopa "
                  "takes at most 1000: hand over a part of it with --layers or --colours (--list "
                  "shows them)\n");
        EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));
        EXPECT_FALSE(folder_.Exists("part.nc"));
    }

    // The converter linked in takes the whole drawing, and the two rapid lines of its path;
    // the listing names the limit of the converter the run would hand it to.
    const ProcessResult whole = Run(drawing, {"--", "part.nc"});
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_EQ(whole.err, "");
    // The converter's progress count must reach its total: 1001+10 lines and 2 rapid lines make
    // 1013.
    EXPECT_NE(whole.out.find("\xE5\x87\xBA\xE5\x8A\x9B\xE4\xB8\xAD\xEF\xBC\x9A 1013 / 1013\r"),
              std::string::npos)
        << whole.out;
    // The same 1013 elements are judged against two limits, depending on whether --kopa names
    // another converter. Being over the limit does not make the listing fail; it changes how the
    // last line ends.
    const struct {
        std::vector<std::string> arguments;
        std::string end;
    } listings[] = {
        {{"--list"}, "kopa-host writes 2 contours, 1013 elements of the 32766 kopa takes\n"},
        {{"--list", "--kopa", KOPA_CONVERTER_BINARY},
         "kopa-host writes 2 contours, 1013 elements, more than the 1000 kopa takes: select "
         "fewer with --layers or --colours\n"},
    };
    for (const auto& listing : listings) {
        const ProcessResult listed = Run(drawing, listing.arguments);
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_TRUE(listed.out.ends_with(listing.end)) << listed.out;
    }

    // Selecting one layer brings the drawing under the limit, as the refusal advises. The start is
    // set to where these lines begin, so no rapid move leads to them.
    const ProcessResult part =
        Run(drawing, {"--layers", "LINES", "--start", "0,20", "--", "part.nc"});
    ASSERT_EQ(part.status, 0) << part.out << part.err;
    EXPECT_EQ(Checked("part.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 10.000 mm\n"
              "machining time: 2.0 s (rapid moves 0.0 s, cutting moves 2.0 s)\n");
}

// The converter linked in counts its elements in 16-bit counters: 32766 elements is the most
// it takes, whether the pieces or the rapid lines between the contours reach it; its program
// is drawn and checked by kopa-view.
TEST_F(HostSelection, HandsTheLinkedConverterAsManyElementsAsItsCountersCount) {
    // A zigzag of lines 5 mm long from the start point, and maybe a line 10 mm to its left.
    auto zigzag = [](int lines, bool lineBeside) {
        std::vector<DxfVertex> vertices;
        for (int i = 0; i <= lines; ++i) {
            // A step of 3 across and 4 up or down is a line of exactly 5 mm, which keeps the total
            // length a round number for any count.
            vertices.push_back({3.0 * i, 4.0 * (i % 2)});
        }
        DxfBuilder drawing;
        drawing.LwPolyline(vertices, false, {"ZIGZAG", 1, ""});
        // Touches no vertex of the zigzag, so it is a contour of its own and costs a rapid line
        // there and another back.
        if (lineBeside) drawing.Line(-10, 0, -10, 5, {"ZIGZAG", 1, ""});
        return drawing;
    };
    // One contour from the start point needs no rapid lines, so the 32766 pieces alone fill the
    // limit exactly.
    const ProcessResult atTheBound =
        Run(zigzag(32766, false), {"--svg", "part.svg", "--", "part.nc"});
    ASSERT_EQ(atTheBound.status, 0) << atTheBound.err;
    EXPECT_EQ(atTheBound.err, "");
    EXPECT_NE(atTheBound.out.find("\xE5\x87\xBA\xE5\x8A\x9B\xE4\xB8\xAD\xEF\xBC\x9A 32766 / "
                                  "32766\r"),
              std::string::npos);
    // 32766 lines of 5 mm are 163830 mm.
    EXPECT_EQ(Checked("part.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 163830.000 mm\nmachining time: 9 h 10 min "
              "12 s (rapid moves 0.0 s, cutting moves 9 h 10 min 12 s)\n");
    const ProcessResult drawn =
        RunProcess(KOPA_VIEW_BINARY, {"part.nc", "--svg", "view.svg"}, folder_.Path());
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(folder_.Exists("view.svg"));

    // Both cases come to 32767, one too many, but are caught at different stages. The first
    // exceeds the limit by its pieces alone, before rapid lines are counted. The second has
    // 32764+1 = 32765 pieces, which would fit, and goes over with the 2 rapid lines; its message
    // therefore includes them.
    const struct {
        const char* name;
        int lines;
        bool lineBeside;
        const char* err;
    } pastTheBound[] = {
        {"32767 pieces", 32767, false,
         "kopa-host: the drawing gives 32767 elements (lines, arcs and depth notes as kopa-host "
         "writes them, before the rapid lines between its contours), and kopa takes at most "
         "32766: hand over a part of it with --layers or --colours (--list shows them)\n"},
        {"32765 pieces and the rapid lines to a second contour and back", 32764, true,
         "kopa-host: the drawing gives 32767 elements (lines, arcs, rapid lines and depth notes "
         "as kopa-host writes them), and kopa takes at most 32766: hand over a part of it with "
         "--layers or --colours (--list shows them)\n"},
    };
    for (const auto& c : pastTheBound) {
        SCOPED_TRACE(c.name);
        // The accepted run above left its part.nc here, which would make the check for no program
        // fail. Removing a file that does not exist is no error for this call.
        std::filesystem::remove(folder_.PathOf("part.nc"));
        const ProcessResult refused = Run(zigzag(c.lines, c.lineBeside), {"--", "part.nc"});
        EXPECT_EQ(refused.status, 65);
        EXPECT_EQ(refused.err, c.err);
        EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));
        EXPECT_FALSE(folder_.Exists("part.nc"));
    }
}

TEST_F(HostSelection, RefusesSelectionsAndPensItCannotTake) {
    // Most cases are wrong in the arguments themselves: an empty name after the comma, 256, which
    // is no colour but "by layer", a sign before a number, pen 0, a missing "=", two ways of
    // choosing pens at once. The last two are well formed and can be refused only once the drawing
    // is read, so their messages list what it does contain.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {{"--layers", "CUT,"}, 64, "--layers needs layer names, separated by commas"},
        {{"--colours", "1,256"},
         64,
         "--colours needs colour numbers 1 to 255, separated by commas"},
        {{"--colours", "+1"}, 64, "--colours needs colour numbers 1 to 255, separated by commas"},
        {{"--colour-pen", "7=0"},
         64,
         "--colour-pen needs COLOUR=PEN with a colour from 1 to 255 and a pen from 1 to 9"},
        {{"--colour-pen", "7"},
         64,
         "--colour-pen needs COLOUR=PEN with a colour from 1 to 255 and a pen from 1 to 9"},
        {{"--colour-pen", "7=1", "--layer-pen", "CUT=1"},
         64,
         "--colour-pen gives pens by colour, --pen-from layer and --layer-pen by layer: choose "
         "one"},
        {{"--layers", "HOLES"},
         64,
         "kopa-host: nothing of the drawing lies on layer HOLES (its layers: 0, CUT, DEPTH, DIM, "
         "SLOT)"},
        {{"--colours", "3"},
         64,
         "kopa-host: nothing of the drawing has colour 3 (its colours: 1, 2, 7)"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = Run(PlateWithDimensions(), c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0];
        // Searches for the message instead of comparing all of standard error, as several
        // expectations hold only part of the line.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments[0] << "\n" << run.err;
        EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));
    }
}

}  // namespace
}  // namespace kopa::tools::testing
