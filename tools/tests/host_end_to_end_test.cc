// kopa-host end to end: small DXF drawings converted through kopa-host and kopa, each in a
// fresh folder, checking the exchange file, the NC program, the console and the write-back.
// Every NC program produced must also pass kopa-view --check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/host_fixture.h"
#include "text/text_encoding.h"

namespace kopa::tools::testing {
namespace {

// Takes drawings built in the test through kopa-host and on into kopa, then judges a run by its
// exit status, its two console streams and the files left in the test's folder. Coordinates in the
// expected programs are thousandths of a millimetre from the --origin point, those in the exchange
// file millimetres of the drawing. Arguments before a bare -- belong to kopa-host, those after it
// are kopa's switches and the program's name. Runs within one test share the folder, so a test
// that asks whether a file was written has to clear or preset it between runs.
class HostRun : public HostFixture {
  protected:
    // kopa-host hands over no path that breaks off. This converter is handed the exchange
    // file of an older host instead, the two lines 5 mm apart with no rapid line between
    // them, and breaks off as kopa does.
    std::string BreakingConverter() {
        // The script replaces the exchange file kopa-host has just written, then becomes the real
        // converter through exec with the same arguments, so the console output and the exit
        // status that kopa-host sees are the converter's own. The backslashes are doubled because
        // the shell's printf, not C++, has to turn them into line ends. The first line stops at X
        // 20 and the second starts at X 25, which is the break.
        folder_.Write("breaking-kopa",
                      "#!/bin/sh\n"
                      "printf 'hq\\r\\nhp1   10 10\\r\\nhp2   10 10\\r\\nlc1\\r\\nlt1\\r\\n"
                      " 10 10 20 10\\r\\n 25 10 30 10\\r\\n' > jwc_temp.txt\n"
                      "exec '" KOPA_CONVERTER_BINARY "' \"$@\"\n");
        // kopa-host starts the script by its path, which needs the execute permission.
        std::filesystem::permissions(folder_.PathOf("breaking-kopa"),
                                     std::filesystem::perms::owner_all);
        return folder_.PathOf("breaking-kopa");
    }
};

// A closed contour around the origin (10, 10): a line, a clockwise notch from a polyline
// with a negative bulge, a line, and an ARC entity that the path runs counter-clockwise,
// with a text beside it.
DxfBuilder NotchedContour() {
    // The outline measures 122.832 mm, the figure the tests below expect: two lines of 30 mm and
    // two half circles of radius 10, 31.416 mm each. The bulge of -1 makes the first half circle
    // run clockwise from (40, 10) through (30, 20) to (40, 30), into the part; the ARC entity
    // bulges outward through (0, 20). A change to the shape changes the lengths, times and counts
    // in several tests.
    DxfBuilder drawing;
    drawing.Line(10, 10, 40, 10, kPen1)
        .LwPolyline({{40, 10, -1}, {40, 30, 0}}, false, kPen1)
        .Line(40, 30, 10, 30, kPen1)
        .Arc(10, 20, 10, 90, 270, kPen1)
        .Text(12, 32, 2.5, "NOTCH", kPen1);
    return drawing;
}

TEST_F(HostRun, ConvertsLinesAndArcsBothWays) {
    const ProcessResult run = Host(NotchedContour(), {"--origin", "10,10", "--start", "10,10",
                                                      "--note", "10,0", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Climb milling: the outline is cut clockwise from the start point, where it begins.
    EXPECT_EQ(Program("part.nc"),
              "G00X0Y0\r\n"
              "S1000M03\r\n"
              "G90G02X0Y20000I0J10000F300\r\n"
              "G01X30000Y20000F300\r\n"
              "G03X30000Y0I0J-10000F300\r\n"
              "G01X0Y0F300\r\n"
              "M05\r\n"
              "M30\r\n");
    // The write-back in words, the converter's notes with them, and the lengths kopa-view
    // measures match those notes.
    EXPECT_NE(run.out.find("kopa-host: kopa ended with exit status 0; it wrote back:\n"
                           "  note: **\xE5\x91\xA8\xE9\x95\xB7"),
              std::string::npos)
        << run.out;
    // The tool starts on the contour and the contour is closed, so no rapid distance is left.
    EXPECT_NE(run.out.find("(rapid moves 0.0 mm, cutting moves 122.8 mm)\n"), std::string::npos);
    EXPECT_NE(run.out.find("(start point X 0.000 Y 0.000 from the origin)\n"), std::string::npos);
    // 122.832 mm at F300, 5 mm/s.
    EXPECT_NE(run.out.find("\nkopa-host: part.nc: machining time 24.6 s (rapid moves 0.0 s, "
                           "cutting moves 24.6 s)\n"),
              std::string::npos)
        << run.out;
    // The eight blocks are the eight lines of the program; the five moves are the G00 to the start
    // and the four cutting moves, two of which are arcs. The G00 counts as a move although it
    // covers no distance.
    EXPECT_EQ(ViewChecked("part.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 122.832 mm\n"
              "machining time: 24.6 s (rapid moves 0.0 s, cutting moves 24.6 s)\n"
              "check passed: 8 blocks, 5 moves, 2 arcs\n");
    EXPECT_EQ(run.err, "");
}

// A machine whose highest feed is below the program's: 122.832 mm at 100 mm/min.
TEST_F(HostRun, EstimatesTheMachiningTimeForTheMachineGiven) {
    // The limit holds for the cutting moves as well: they are programmed at F300 but timed at 100
    // mm/min, which makes 73.7 s, shown as 1 min 14 s. At 1000 mm/s² that feed is reached in under
    // 2 ms, so the acceleration does not show in the rounded time.
    const ProcessResult run =
        Host(NotchedContour(),
             {"--origin", "10,10", "--start", "10,10", "--rapid-rate", "100", "--acceleration",
              "1000", "--junction-deviation", "0.02", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nkopa-host: part.nc: machining time 1 min 14 s (rapid moves 0.0 s, "
                           "cutting moves 1 min 14 s)\n"),
              std::string::npos)
        << run.out;
    const ProcessResult refused = Host(NotchedContour(), {"--acceleration", "0"});
    // The bound is exclusive, so 0 itself is refused as a usage error. The comparison stops at the
    // first line end, which leaves whatever follows the message out of the test.
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
              "kopa-host: --acceleration needs an acceleration in millimetres a second squared, a "
              "decimal number above 0");
}

// The same contour is converted under different switches, and the length kopa-view measures must
// stay 122.832 mm. A word read in the wrong form, such as a lathe diameter taken as a radius or an
// increment taken as a position, would still look like a valid program but change that length.
TEST_F(HostRun, ProgramsOfEveryNumberFormPassTheCheck) {
    // Sequence numbers, decimal words, incremental words, M codes, lathe output, delimiters.
    for (const std::vector<std::string>& switches : {std::vector<std::string>{"-N"},
                                                     {"-J"},
                                                     {"-I"},
                                                     {"-M3"},
                                                     {"-G"},
                                                     {"-G", "-J"},
                                                     {"-D1"},
                                                     {"-D2", "-N"}}) {
        std::vector<std::string> arguments = {"--origin", "10,10", "--start", "10,10", "--"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        // The program's name goes last, after the switches, and is the same for each run, so the
        // check below reads the file this run has just replaced.
        arguments.push_back("part.nc");
        const ProcessResult run = Host(NotchedContour(), arguments);
        ASSERT_EQ(run.status, 0) << switches[0] << "\n" << run.out;
        const std::string view = ViewChecked("part.nc");
        EXPECT_NE(view.find("cutting moves: 122.832 mm\n"), std::string::npos)
            << switches[0] << "\n"
            << view;
    }
}

// The polyline's bulge of 1 gives a half circle of radius 5 between (30, 20) and (30, 30). The
// note "0,-4" on the contour's first corner sets the start height 0 and the final depth 4 mm; the
// step of 1.5 mm between passes comes from the machining information file. The pass spelled out
// below goes down rapidly to 2 mm above the start height, plunges at F100, cuts the outline, rises
// at F500 and leaves rapidly to 10 mm.
TEST_F(HostRun, CutsAClosedPolylineInDepthPassesFromItsDepthNote) {
    DxfBuilder drawing;
    drawing.LwPolyline({{10, 10}, {30, 10}, {30, 20, 1}, {30, 30}, {10, 30}}, true, kPen1)
        .Text(10, 10, 2.5, "0,-4", {"DEPTH", 7, ""});
    const ProcessResult run =
        Host(drawing, {"--origin", "10,10", "--start", "10,10", "--", "-Z", "deep.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string program = Program("deep.nc");
    // Passes at -1.5 and -3 and the remainder pass at -4, climb-milled (clockwise); the arc
    // carries no Z word.
    const char* const secondPass =
        "G00X0Y0\r\n"
        "G00Z2000\r\n"
        "G01Z-3000 F100\r\n"
        "G01X0Y20000Z-3000F300\r\n"
        "G01X20000Y20000Z-3000F300\r\n"
        "G02X20000Y10000I0J-5000F300\r\n"
        "G01X20000Y0Z-3000F300\r\n"
        "G01X0Y0Z-3000F300\r\n"
        "G01Z2000 F500\r\n"
        "G00Z10000\r\n";
    EXPECT_NE(program.find(secondPass), std::string::npos) << program;
    EXPECT_NE(program.find("G01X0Y0Z-4000F300\r\n"), std::string::npos) << program;
    // A third full step would reach 4.5 mm; the last pass has to stop at the depth of the note
    // instead.
    EXPECT_EQ(program.find("Z-4500"), std::string::npos);
    ViewChecked("deep.nc");
}

// The middle line takes colour 2 from its layer, so the pen change comes before the rapid move and
// not after it: T02 stands ahead of the G00 to X40000. From there on the feed is pen 2's, F150.
TEST_F(HostRun, FollowsAnOpenContourThroughARapidMoveAndAPenChange) {
    DxfBuilder drawing;
    drawing.LineType("DASHED", true)
        .Layer("MOVES", 2, "DASHED")
        .Polyline({{10, 10}, {30, 10}, {30, 20}}, false, kPen1)
        .Line(30, 20, 50, 20, {"MOVES", 256, ""})  // colour and line type from the layer
        .Line(50, 20, 60, 25, kPen2);
    // No program name is given here, with or without the bare --.
    const ProcessResult run = Host(drawing, {"--origin", "10,10", "--start", "10,10"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Without switches after -- the program is named after the drawing.
    EXPECT_EQ(Program("part.nc"),
              "G00X0Y0\r\n"
              "S1000M03\r\n"
              "G90G01X20000Y0F300\r\n"
              "G01X20000Y10000F300\r\n"
              "M05\r\n"
              "T02\r\n"
              "G00X40000Y10000F150\r\n"
              "G01X50000Y15000F150\r\n"
              "M05\r\n"
              "M30\r\n");
    // The dashed line is the 20 mm of rapid movement. The cutting length is 20 and 10 mm of the
    // polyline plus 11.18 mm for the last line, 10 along and 5 up.
    EXPECT_NE(run.out.find("(rapid moves 20.0 mm, cutting moves 41.2 mm)"), std::string::npos)
        << run.out;
    ViewChecked("part.nc");
}

// The drawing has the same gap as the converter's replaced exchange file, from X 20 to X 25, so
// the picture and the console speak of the same break.
TEST_F(HostRun, ShowsABrokenPathReadablyAndDrawsItsBreak) {
    DxfBuilder drawing;
    drawing.Line(10, 10, 20, 10, kPen1).Line(25, 10, 30, 10, kPen1);
    std::vector<std::string> arguments = {"--origin", "10,10",    "--start", "10,10",
                                          "--svg",    "part.svg", "--kopa",  BreakingConverter()};
    // The PNG is asked for where the build has the PNG module. The option has to be added before
    // the bare --, since what follows that goes to kopa.
    if (KOPA_WITH_PNG) arguments.insert(arguments.end(), {"--png", "part.png"});
    arguments.insert(arguments.end(), {"--", "part.nc"});
    const ProcessResult run = Host(drawing, arguments);
    // The status is kopa's own error number, handed on by kopa-host; the same number stands in the
    // banner checked below.
    EXPECT_EQ(run.status, 1);
    // The converter's console in UTF-8: the error banner, its message and the progress
    // line that ends in a carriage return.
    EXPECT_TRUE(IsValidUtf8(run.out)) << run.out;
    EXPECT_NE(run.out.find(" ### \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC 1 ### \n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\xE5\x87\xBA\xE5\x8A\x9B\xE4\xB8\xAD\xEF\xBC\x9A 1 / 2\r"),
              std::string::npos);
    // This terminal control sequence must not be left in the output.
    EXPECT_EQ(run.out.find("\x1b[>5h"), std::string::npos);
    // The place is given twice, as in the drawing and as the program counts it: X 20 less the
    // origin's 10 is X 10, and Y 10 less 10 is Y 0. The message behind it is the Japanese word for
    // "error" with its number.
    EXPECT_NE(run.out.find("  circle marking where the path breaks off: X 20.000 Y 10.000 in "
                           "the drawing (X 10.000 Y 0.000 from the origin)\n"
                           "  message: \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC 1"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(error 1: the path breaks off; look at the joins at the marked "
                           "circles)\n"),
              std::string::npos);
    const std::string svg = folder_.Read("part.svg");
    EXPECT_NE(svg.find("stroke=\"#dc2626\""), std::string::npos);  // the break circle
    EXPECT_NE(svg.find("break in the path"), std::string::npos);
    if (KOPA_WITH_PNG) {
        // The first eight bytes are the signature that opens a PNG file, enough to tell that a
        // picture was rendered and not an empty or a text file written.
        EXPECT_EQ(folder_.Read("part.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

// Without kopa.cfg the converter gives up with error 19 and leaves the exchange file as it was
// handed over. kopa-host must notice that nothing came back and say so, rather than show its own
// input as the converter's answer.
TEST_F(HostRun, SaysSoWhenTheConverterStopsBeforeWritingBack) {
    std::remove(folder_.PathOf("kopa.cfg").c_str());
    DxfBuilder drawing;
    drawing.Line(10, 10, 20, 10, kPen1);
    const ProcessResult run = Host(drawing, {"--start", "10,10", "--", "part.nc"});
    EXPECT_EQ(run.status, 19);
    EXPECT_TRUE(IsValidUtf8(run.out)) << run.out;
    // "加工情報ファイルがオープン出来ません": the machining information file does not open.
    EXPECT_NE(run.out.find(" ### \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC 19 ### \n\n"
                           "\xE5\x8A\xA0\xE5\xB7\xA5\xE6\x83\x85\xE5\xA0\xB1"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("kopa-host: kopa ended with exit status 19; it wrote back:\n"
                           "  the converter stopped before it wrote anything back into "
                           "jwc_temp.txt\n"),
              std::string::npos);
}

// The expected bytes are the same banner word as in the tests above, here in Shift-JIS: two bytes
// for each of its three characters, where UTF-8 needs three. With the terminal's encoding named as
// SHIFT_JIS they must arrive without conversion.
TEST_F(HostRun, LeavesAShiftJisTerminalItsBytes) {
    DxfBuilder drawing;
    drawing.Line(10, 10, 20, 10, kPen1).Line(25, 10, 30, 10, kPen1);
    const ProcessResult run = Host(drawing, {"--start", "10,10", "--console-encoding", "SHIFT_JIS",
                                             "--kopa", BreakingConverter(), "--", "part.nc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" ### \x83\x47\x83\x89\x81\x5B 1 ### \n"), std::string::npos);
}

// The locale names are made up, so the system cannot be asked for their encoding and the part
// behind the dot decides. SJIS there keeps the Shift-JIS bytes, utf8 gives UTF-8, and a name
// without such a part is taken as UTF-8.
TEST_F(HostRun, TakesTheEncodingOfALocaleNotInstalledFromItsName) {
    DxfBuilder drawing;
    drawing.Line(10, 10, 20, 10, kPen1).Line(25, 10, 30, 10, kPen1);
    const std::pair<const char*, std::string> cases[] = {
        {"xx_XX.SJIS", " ### \x83\x47\x83\x89\x81\x5B 1 ### \n"},
        {"xx_XX.utf8", " ### \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC 1 ### \n"},
        {"xx_XX", " ### \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC 1 ### \n"},
    };
    for (const auto& [locale, banner] : cases) {
        SCOPED_TRACE(locale);
        const ProcessResult run = Host(
            drawing, {"--start", "10,10", "--kopa", BreakingConverter(), "--", "part.nc"}, locale);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(banner), std::string::npos) << run.out;
    }
}

// The whole file is compared, so the order of its records counts too. "hn" holds the corners of
// the box around the figures: -2.5 comes from the circle around (0, 0), and 25 and 20 from the
// right half of the arc around (20, 15). Colour and line type are written where they change. A
// "ch" record gives a text's place and then its extent, half the height for each Shift-JIS byte:
// four bytes at height 3 make 6.
TEST_F(HostRun, WritesTheExchangeFileAsTheHostDoes) {
    DxfBuilder drawing;
    drawing.LineType("DASHED", true)
        .Line(10, 10, 20, 10, kPen1)
        .Arc(20, 15, 5, 270, 90, {"0", 2, "DASHED"})
        .Circle(0, 0, 2.5, kPen1)
        .Text(5, 5, 3, "\xE7\xA9\xB4 A", kPen1)  // 穴 A
        .MText(5, 0, 2, "two\\Plines", kPen1)
        .Text(10.001, 10, 2.5, "1,-2", {"DEPTH", 7, ""});
    const ProcessResult run =
        Host(drawing, {"--origin", "10,10", "--start", "10,10", "--note", "0,-10", "--note-size",
                       "2.5", "--circles", "skip", "--exchange-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The MTEXT counts as two texts, one for each of its lines, which makes three with the TEXT.
    // The depth note is counted apart from them.
    EXPECT_EQ(run.out,
              "kopa-host: the drawing names no units ($INSUNITS): taken as millimetres\n"
              "kopa-host: wrote jwc_temp.txt (3 figures, 3 texts, 1 depth notes)\n");
    EXPECT_EQ(folder_.Read("jwc_temp.txt"),
              "hq\r\n"
              "hk 0\r\n"
              "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\n"
              "lg0\r\n"
              "hcw   2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5\r\n"
              "hch   2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5\r\n"
              "hcd   0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\r\n"
              "hcc   1 1 1 1 1 1 1 1 1 1\r\n"
              "hn -2.5 -2.5 25 20\r\n"
              "hp1   10 10\r\n"
              "hp2   10 10\r\n"
              "hp3   0 -10\r\n"
              "lc1\r\n"
              "lt1\r\n"
              " 10 10 20 10\r\n"
              "lc2\r\n"
              "lt2\r\n"
              "ci 20 15 5 270 90 1 0\r\n"
              "lc1\r\n"
              "lt1\r\n"
              "ci 0 0 2.5\r\n"
              "ch 5 5 6 0 \"\x8C\x8A A\r\n"
              "ch 5 3 3 0 \"two\r\n"  // attached at the bottom: the first line above
              "ch 5 0 5 0 \"lines\r\n"
              // Placed by eye on the line's start, the note goes where kopa looks for it:
              // the end of the line, the last cutting move of its contour.
              "c2 20 10 5 0 \"1,-2\r\n");
}

// Turned by 90 degrees and doubled, a block point (x, y) lands on (100 - 2y, 2x): the arc's centre
// (10, 5) becomes (90, 20), its radius 10, and its angles 270 to 90 become 0 to 180. The mirrored
// insert puts the centre on (190, 5) and swaps the half circle to the left, 90 to 270. Colour 0 in
// the block takes the pen of the insert, hence lc1 for one tab and lc2 for the other.
TEST_F(HostRun, ExpandsBlocksWithTheirTransform) {
    DxfBuilder drawing;
    drawing.BeginBlock("TAB")
        .Line(0, 0, 10, 0, {"0", 0, ""})  // colour by block
        .Arc(10, 5, 5, 270, 90, {"0", 0, ""})
        .EndBlock()
        .Insert("TAB", 100, 0, 2, 2, 90, kPen1)   // scaled and turned a quarter
        .Insert("TAB", 200, 0, -1, 1, 0, kPen2);  // mirrored
    const ProcessResult run = Host(drawing, {"--exchange-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string exchange = folder_.Read("jwc_temp.txt");
    // The header records are skipped: the comparison starts at the first colour record. From (0,
    // 0) the arc's end at (80, 20) is 82.5 mm away and the line's end at (100, 0) is 100 mm, so
    // the first tab is entered at the arc.
    const std::string figures = exchange.substr(exchange.find("lc1\r\n"));
    // Each tab is cut from its end nearer the tool, rapid lines leading there from the origin.
    EXPECT_EQ(figures,
              "lc1\r\nlt2\r\n"
              " 0 0 80 20\r\n"
              "lt1\r\n"
              "ci 90 20 10 0 180 1 0\r\n"
              " 100 20 100 0\r\n"
              "lc2\r\nlt2\r\n"
              " 100 0 190 10\r\n"
              "lt1\r\n"
              "ci 190 5 5 90 270 1 0\r\n"
              " 190 0 200 0\r\n");
}

// The extrusion (0, 0, -1) turns the X axis round: the centre at -20 lands on X 20, and the angles
// 270 to 90 become 90 to 270. For a drawing of version AC1015 the code page names the encoding of
// the texts, so the two bytes of the Shift-JIS character must reach the exchange file unchanged.
// The turned texts show in their extent: UP, turned by 90 degrees, goes 2 mm up, and DOWN, with
// the direction (0, -1), 4 mm down.
TEST_F(HostRun, ReadsTurnedFiguresAndTheTextsOfAShiftJisDrawing) {
    DxfBuilder drawing;
    // An arc seen from below (extrusion 0, 0, -1): the right half in its own coordinates is
    // the left half in the drawing's.
    drawing.Variable("$ACADVER", 1, "AC1015")
        .Variable("$DWGCODEPAGE", 3, "ANSI_932")
        .Entity("ARC", {{62, "1"},
                        {10, "-20"},
                        {20, "5"},
                        {30, "0"},
                        {40, "5"},
                        {50, "270"},
                        {51, "90"},
                        {210, "0"},
                        {220, "0"},
                        {230, "-1"}})
        .Line(1, 2, 3, 4, kPen1)
        .Text(1, 2, 2.5, "\x8C\x8A", kPen1)  // 穴 in Shift-JIS
        .Entity("TEXT", {{62, "1"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "90"}, {1, "UP"}})
        .Entity("MTEXT",
                {{10, "5"}, {20, "0"}, {40, "2"}, {71, "7"}, {11, "0"}, {21, "-1"}, {1, "DOWN"}});
    const ProcessResult run = Host(drawing, {"--exchange-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string exchange = folder_.Read("jwc_temp.txt");
    EXPECT_EQ(exchange.substr(exchange.find("lc1\r\n")),
              "lc1\r\nlt2\r\n"
              " 0 0 1 2\r\n"
              "lt1\r\n"
              " 1 2 3 4\r\n"
              "lt2\r\n"
              " 3 4 20 0\r\n"
              "lt1\r\n"
              "ci 20 5 5 90 270 1 0\r\n"
              "ch 1 2 2.5 0 \"\x8C\x8A\r\n"
              "ch 0 0 0 2 \"UP\r\n"
              "ch 5 0 0 -4 \"DOWN\r\n");
}

// Entities of a kind that is not cut are counted by kind, in alphabetical order and not in the
// drawing's. A SPLINE is of a kind that is cut, so its failure is reported with the reason, and
// two with the same reason share a line.
TEST_F(HostRun, ReportsWhatItCannotTake) {
    DxfBuilder drawing;
    drawing.Line(0, 0, 10, 0, kPen1)
        .Entity("HATCH")
        .Entity("POINT", {{10, "5"}, {20, "5"}})
        .Entity("POINT", {{10, "6"}, {20, "5"}})
        .Entity("DIMENSION")
        .Entity("IMAGE")
        .Entity("SPLINE", {{62, "1"}, {71, "3"}})
        .Entity("SPLINE", {{62, "1"}, {71, "3"}});
    const ProcessResult taken = Host(drawing, {"--exchange-only"});
    EXPECT_EQ(taken.status, 66);
    // Texts are taken, but not cut: the list names what is cut.
    EXPECT_EQ(taken.err,
              "kopa-host: left out of the path: 1 DIMENSION, 1 HATCH, 1 IMAGE, 2 POINT (cut are "
              "LINE, ARC, CIRCLE, ELLIPSE, SPLINE, LWPOLYLINE, POLYLINE, INSERT)\n"
              "kopa-host: not taken: a SPLINE (it has too few points), 2 times\n"
              "kopa-host: nothing handed over to kopa: the figures above could not be taken, "
              "and the part would be cut without them\n");

    // The file is removed so that the check at the end of the test speaks of the second run.
    std::remove(folder_.PathOf("jwc_temp.txt").c_str());
    DxfBuilder noPen;
    noPen.Line(0, 0, 10, 0, {"0", 12, ""});
    // A colour beyond the pens: the same advice as for a pen without its texts, with the pens
    // the file has.
    const ProcessResult refused = Host(noPen, {"--", "part.nc"});
    // Colour 12 has no pen to become, and the run ends before the exchange file is written. The
    // advice names pens 1 and 2, those defined in kopa.cfg, although pens up to 9 exist.
    EXPECT_EQ(refused.status, 78);
    EXPECT_EQ(refused.err,
              "kopa-host: colour 12 (1 figure on layer 0) becomes no pen: kopa's pens are 1 to 9\n"
              "kopa-host: the pen chooses the tool, the feed and the depth step; kopa.cfg defines "
              "these pens:\n"
              "kopa-host:   pen 1: S1000M03\n"
              "kopa-host:   pen 2: T02\n"
              "kopa-host: give --colour-pen 12=PEN with PEN one of 1 and 2\n");
    EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));
}

// Texts are handed over but never cut; the depth notes and the file names of the run are no
// texts to cut.
TEST_F(HostRun, SaysWhichTextsItDoesNotCut) {
    // The drawing holds five texts, but three are reported: BRACKET, the scale and R5. The depth
    // note and the _OUT text have done their work as instructions. That _OUT text also decides the
    // file, named.nc, over the part.nc of the command line.
    DxfBuilder several;
    several.Line(0, 0, 10, 0, kPen1)
        .Text(0, 5, 2.5, "BRACKET", {"TITLE", 7, ""})
        .MText(0, 10, 2.5, "scale 1:1", {"TITLE", 7, ""})
        .Text(0, 15, 2.5, "R5", {"0", 1, ""})
        .Text(0, 0, 2.5, "0,-1", {"DEPTH", 7, ""})
        .Text(0, 20, 2.5, "_OUT=named.nc", {"0", 1, ""});
    DxfBuilder one;
    one.Line(0, 0, 10, 0, kPen1).Text(0, 5, 2.5, "A", kPen1);
    const struct {
        const char* name;
        // The cases refer to the drawings above instead of holding copies, so the drawings have to
        // be declared first and outlive the table.
        const DxfBuilder& drawing;
        const char* program;
        const char* line;
    } cases[] = {
        {"texts on two layers, a depth note and a file name", several, "named.nc",
         "kopa-host: not cut: 3 texts on layers 0 and TITLE (kopa cuts no text: draw it as lines "
         "to engrave it)"},
        {"one text", one, "part.nc",
         "kopa-host: not cut: 1 text on layer 0 (kopa cuts no text: draw it as lines to engrave "
         "it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = Host(c.drawing, {"--", "part.nc"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        // The line ends on both sides make this match a whole line of the report, so a longer or
        // differently begun message does not pass.
        EXPECT_NE(run.out.find(std::string("\n").append(c.line).append("\n")), std::string::npos)
            << run.out;
        EXPECT_TRUE(folder_.Exists(c.program));
    }
}

constexpr const char* kOnlyRapid =
    "nothing to cut: every figure is a rapid move (a dashed or dotted line) or a circle handed "
    "over uncut";

// A run with nothing to cut, or without figures it could not take, writes no program: the
// user's last one stays, where an empty or partial program used to replace it with status 0.
TEST_F(HostRun, WritesNoProgramWhenThereIsNothingToCut) {
    // These drawings reach the same refusal by different ways: no figures, none selected, none
    // that cuts, and one that cannot be read.
    DxfBuilder empty;
    empty.Text(0, 0, 2.5, "TITLE", kPen1);
    DxfBuilder unselected;
    // Each line passes one of the two filters and fails the other: the first lies on layer A but
    // has colour 1, the second has colour 2 but lies on layer 0. A figure must meet both to be
    // kept, so both go, 20 mm together.
    unselected.Line(0, 0, 10, 0, {"A", 1, ""}).Line(0, 5, 10, 5, kPen2);
    DxfBuilder rapidOnly;
    rapidOnly.LineType("DASHED", true).Line(0, 0, 10, 0, {"0", 1, "DASHED"});
    DxfBuilder circleOnly;
    circleOnly.Circle(0, 0, 5, kPen1);
    DxfBuilder brokenSpline;
    brokenSpline.Line(0, 0, 10, 0, kPen1).Entity("SPLINE", {{62, "1"}, {71, "3"}});
    struct Case {
        const char* name;
        const DxfBuilder& drawing;
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {"no figures", empty, {}, "kopa-host: nothing to cut: the drawing holds no figures\n"},
        {"a selection that leaves out every figure",
         unselected,
         {"--layers", "A", "--colours", "2"},
         "kopa-host: left out by the selection: 2 figures (20.000 mm) and 0 texts on layers 0, "
         "A\n"
         "kopa-host: nothing to cut: the selection leaves out every figure\n"},
        {"rapid moves only", rapidOnly, {}, "kopa-host: " + std::string(kOnlyRapid) + "\n"},
        {"a circle handed over uncut",
         circleOnly,
         {"--circles", "skip"},
         "kopa-host: " + std::string(kOnlyRapid) + "\n"},
        {"a figure that could not be taken",
         brokenSpline,
         {},
         "kopa-host: not taken: a SPLINE (it has too few points)\n"
         "kopa-host: nothing handed over to kopa: the figures above could not be taken, and the "
         "part would be cut without them\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old program is put back before each case, so that a run which empties, replaces or
        // removes it is caught whatever the case before did.
        folder_.Write("part.nc", "the user's last program\n");
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--", "part.nc"});
        const ProcessResult run = Host(c.drawing, arguments);
        // The same options are tried again with --exchange-only, since that way ends before kopa
        // is started and has to refuse the drawing as well.
        std::vector<std::string> exchangeOnly = c.arguments;
        exchangeOnly.push_back("--exchange-only");
        EXPECT_EQ(run.status, 66);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Program("part.nc"), "the user's last program\n");
        const ProcessResult exchange = Host(c.drawing, exchangeOnly);
        EXPECT_EQ(exchange.status, 66);
        EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));
    }
}

// The converter writes a word of any length; a controller stops at one longer than it takes.
TEST_F(HostRun, RefusesWordsLongerThanTheControllerTakesBeforeWriting) {
    // The limit is 8 digits unless --max-digits gives another. The word expected for 1e29 carries
    // the digits of the nearest single-precision number, 100000001504746621987668885504, and three
    // zeros for the thousandths, 33 digits in all. The message's coordinate is the nearest double,
    // which is why the two differ.
    DxfBuilder far;
    far.Line(0, 0, 1e29, 0, kPen1);
    DxfBuilder wide;  // 100 m: X100000000 in thousandths, X100000. with -J
    wide.Line(0, 0, 100000, 0, kPen1);
    DxfBuilder lathe;  // 60 m: X60000000, but the diameter X120000000 under -G
    lathe.Line(0, 0, 60000, 0, kPen1);
    // Here X100000000 has nine digits and passes under --max-digits 9, so that the depth is what
    // fails: 1000000 mm in thousandths has ten. The note is placed on the line's start but
    // reported at its end, where it is handed over.
    DxfBuilder deep = wide;
    deep.Text(0, 0, 2.5, "0,-1000000", {"DEPTH", 7, ""});
    const char* const kAdvice = " a controller takes (--max-digits gives another limit)\n";
    // The line of 100 m is tried under conditions that shorten its word or raise the limit. From
    // an origin at X 50000 it runs between -50000 and 50000 mm, which is 50000000 in thousandths,
    // just 8 digits; with -J the 100000 is written with a decimal point and has 6.
    const HostCase cases[] = {
        {"a line to 1e29",
         &far,
         {"--", "part.nc"},
         65,
         "kopa-host: the line from (0.000, 0.000) to (99999999999999991433150857216.000, "
         "0.000) would give kopa the word X100000001504746621987668885504000 (33 digits), more "
         "than the 8" +
             std::string(kAdvice)},
        {"nine digits in thousandths",
         &wide,
         {"--", "part.nc"},
         65,
         "kopa-host: the line from (0.000, 0.000) to (100000.000, 0.000) would give kopa the "
         "word X100000000 (9 digits), more than the 8" +
             std::string(kAdvice)},
        {"measured from the origin", &wide, {"--origin", "50000,0", "--", "part.nc"}, 0, ""},
        {"six with the decimal point", &wide, {"--", "-J", "part.nc"}, 0, ""},
        {"a controller that takes nine", &wide, {"--max-digits", "9", "--", "part.nc"}, 0, ""},
        {"the lathe's diameter",
         &lathe,
         {"--", "-G", "part.nc"},
         65,
         "kopa-host: the line from (0.000, 0.000) to (60000.000, 0.000) would give kopa the "
         "word X120000000 (9 digits), more than the 8" +
             std::string(kAdvice)},
        {"a depth note's Z",
         &deep,
         {"--max-digits", "9", "--", "-Z", "part.nc"},
         65,
         "kopa-host: the depth note \"0,-1000000\" at (100000.000, 0.000) would give kopa the word "
         "Z-1000000000 (10 digits), more than the 9" +
             std::string(kAdvice)},
    };
    for (const auto& c : cases) {
        // A program left by an earlier case would hide that this one wrote none.
        std::remove(folder_.PathOf("part.nc").c_str());
        const ProcessResult run = Host(*c.drawing, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(folder_.Exists("part.nc"), c.status == 0) << c.name;
    }
    // A limit of 0 digits would leave room for no word, and is refused as a usage error.
    EXPECT_EQ(Host(wide, {"--max-digits", "0"}).status, 64);
}

constexpr const char* kNothingTaken =
    "kopa-host: nothing handed over to kopa: the figures above could not be taken, and the part "
    "would be cut without them\n";

// A spline's weights: none, one for each control point, or it is left out and said why.
TEST_F(HostRun, LeavesOutSplinesWhoseWeightsGiveNoCurve) {
    // Builds the DXF groups of a cubic spline with four control points. It needs 4 + 3 + 1 = 8
    // knots, and four equal ones at either end make the curve start and end on its outer points. A
    // weight, group 41, follows its point as long as the list lasts: with {"1", "2"} the third and
    // fourth points get none.
    auto spline = [](const std::vector<const char*>& weights) {
        std::vector<std::pair<int, std::string>> groups = {
            {62, "1"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}};
        for (const char* knot : {"0", "0", "0", "0", "1", "1", "1", "1"})
            groups.push_back({40, knot});
        const char* points[][2] = {{"0", "0"}, {"10", "10"}, {"20", "10"}, {"30", "0"}};
        for (std::size_t i = 0; i < 4; ++i) {
            groups.push_back({10, points[i][0]});
            groups.push_back({20, points[i][1]});
            groups.push_back({30, "0"});
            if (i < weights.size()) groups.push_back({41, weights[i]});
        }
        return groups;
    };
    const struct {
        const char* name;
        // Equal weights cancel out, so four times 2 describes the same curve as no weights. A
        // weight of 0 or below is refused even where the other three are good, as one is enough to
        // spoil the curve.
        std::vector<const char*> weights;
        std::string err;
    } cases[] = {
        {"no weights", {}, ""},
        {"a weight of 2 for each point", {"2", "2", "2", "2"}, ""},
        {"two weights for four points",
         {"1", "2"},
         "kopa-host: not taken: a SPLINE (it has weights, but not one for each of its control "
         "points)\n"},
        {"a weight of 0",
         {"1", "0", "1", "1"},
         "kopa-host: not taken: a SPLINE (a weight of it is zero, below zero or too near zero to "
         "give a curve)\n"},
        {"a weight below 0",
         {"1", "1", "-1", "1"},
         "kopa-host: not taken: a SPLINE (a weight of it is zero, below zero or too near zero to "
         "give a curve)\n"},
    };
    for (const auto& c : cases) {
        DxfBuilder drawing;
        drawing.Entity("SPLINE", spline(c.weights));
        std::remove(folder_.PathOf("jwc_temp.txt").c_str());
        const ProcessResult run = Host(drawing, {"--exchange-only"});
        // What is taken is cut; a drawing with a figure left out is not handed over at all.
        EXPECT_EQ(run.status, c.err.empty() ? 0 : 66) << c.name;
        // A refused spline gives two messages, the reason from the table and then the shared
        // ending.
        EXPECT_EQ(run.err, c.err.empty() ? c.err : c.err + kNothingTaken) << c.name;
        EXPECT_EQ(folder_.Exists("jwc_temp.txt"), c.err.empty()) << c.name;
        if (c.err.empty()) {
            // The spline reaches the converter as arcs, so a curve that was taken shows as at
            // least one "ci" record.
            EXPECT_NE(folder_.Read("jwc_temp.txt").find("\nci "), std::string::npos) << c.name;
        }
    }
}

// A text longer than the converter's lines would go on as records of its own; here its tail
// would be a 70 mm cutting move out of the part.
TEST_F(HostRun, CutsATextThatDoesNotFitTheConvertersLine) {
    // The text is 400 letters and a tail of 12 characters, 412 bytes. The tail has the form of a
    // line record, a space and four numbers, which is what the converter would take it for if it
    // began a line of its own.
    DxfBuilder drawing = NotchedContour();
    drawing.Text(12, 40, 2.5, std::string(400, 'x') + " 0 0 -50 -50", kPen1);
    const ProcessResult run =
        Host(drawing, {"--origin", "10,10", "--start", "10,10", "--note", "10,0", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err,
              "kopa-host: a text was cut to its first 380 of 412 Shift-JIS bytes to fit the "
              "converter's lines of 399 characters: "
              "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\"\n");
    // Length, blocks and moves are those of the contour without the long text, so nothing of the
    // tail was cut.
    EXPECT_EQ(ViewChecked("part.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 122.832 mm\n"
              "machining time: 24.6 s (rapid moves 0.0 s, cutting moves 24.6 s)\n"
              "check passed: 8 blocks, 5 moves, 2 arcs\n");
}

// The converter takes the last output note, and its name in Shift-JIS bytes: kopa-host
// measures the program under that name and shows it in the terminal's encoding.
TEST_F(HostRun, MeasuresTheProgramThatTheLastOutputNoteNames) {
    // Two texts name an output file, the second in small letters, and part.nc stands on the
    // command line as well. The last text must win over both.
    DxfBuilder drawing = NotchedContour();
    drawing.Text(12, 40, 2.5, "_OUT=first.nc", kPen1)
        .Text(12, 45, 2.5, "_out=\xE5\x87\xBA\xE5\x8A\x9B.nc", kPen1);  // "出力.nc"
    const ProcessResult run =
        Host(drawing, {"--origin", "10,10", "--start", "10,10", "--note", "10,0", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(folder_.Exists("first.nc"));
    EXPECT_FALSE(folder_.Exists("part.nc"));
    EXPECT_NE(run.out.find("kopa-host: \xE5\x87\xBA\xE5\x8A\x9B.nc: rapid moves 0.000 mm, "
                           "cutting moves 122.832 mm\n"),
              std::string::npos)
        << run.out;
    // On disk the name is in Shift-JIS, unlike in the report above. The second byte of its first
    // character is 0x6F, the letter o, which is why an o stands in the literal.
    EXPECT_EQ(ViewChecked("\x8Fo\x97\xCD.nc"),
              "rapid moves:   0.000 mm\ncutting moves: 122.832 mm\n"
              "machining time: 24.6 s (rapid moves 0.0 s, cutting moves 24.6 s)\n"
              "check passed: 8 blocks, 5 moves, 2 arcs\n");
}

// The three usage errors are an origin with one coordinate, pen 0, and a second drawing. A
// converter that cannot be started gives 127, the status a shell uses for a command it does not
// find.
TEST_F(HostRun, CommandLineAndMissingConverter) {
    DxfBuilder drawing;
    drawing.Line(0, 0, 10, 0, kPen1);
    EXPECT_EQ(Host(drawing, {"--origin", "1"}).status, 64);
    EXPECT_EQ(Host(drawing, {"--layer-pen", "CUT=0"}).status, 64);
    EXPECT_EQ(Host(drawing, {"other.dxf"}).status, 64);
    const ProcessResult missing = Host(drawing, {"--kopa", "/nonexistent/kopa", "--", "a.nc"});
    EXPECT_EQ(missing.status, 127);
    EXPECT_EQ(missing.err, "kopa-host: cannot run /nonexistent/kopa: No such file or directory\n");
    // Host needs a drawing to hand over, so the program is started directly to see --help work
    // without one.
    const ProcessResult help = RunProcess(KOPA_HOST_BINARY, {"--help"}, folder_.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kopa-host DRAWING.dxf", 0), 0u);
}

}  // namespace
}  // namespace kopa::tools::testing
