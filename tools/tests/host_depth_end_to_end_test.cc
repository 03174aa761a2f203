// kopa-host end to end on depth from the command line: the machining values handed over in a
// copy of the machining information file, and the runs whose rapid moves would run through
// the stock refused. The passes themselves, read back by LinuxCNC's interpreter, are
// host_depth_linuxcnc_test.py's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_fixture.h"

namespace kopa::tools::testing {
namespace {

class HostDepth : public HostFixture {
  protected:
    // A plate: its outline, a round hole with a depth note of its own on its centre, and an
    // open slot line beside it.
    static DxfBuilder Plate() {
        DxfBuilder drawing;
        drawing.LwPolyline({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true, kPen1)
            .Circle(20, 15, 5, kPen1)
            .Text(20, 15, 2.5, "0,-1.5", {"DEPTH", 7, ""})
            .Line(50, 0, 60, 10, kPen1);
        return drawing;
    }
};

// Under --keep-exchange the copy kopa read stays beside jwc_temp.txt; in thousandths the
// safe-height move of the program's start is a thousandths word too.
TEST_F(HostDepth, KeepsTheCopyBesideTheExchangeFile) {
    const ProcessResult run =
        Host(Plate(), {"--keep-exchange", "--depth", "2", "--safe-z", "12.5", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(folder_.Exists("jwc_temp.txt"));
    ASSERT_TRUE(folder_.Exists("kopa-host.cfg"));
    EXPECT_EQ(folder_.Read("kopa.cfg"), MachiningInformationFile());
    EXPECT_NE(folder_.Read("kopa-host.cfg").find("##5##\r\n{\r\n12.5\r\n}\r\n"), std::string::npos);
    EXPECT_TRUE(Program("part.nc").starts_with("G00Z12500\r\nG00X0Y0\r\n")) << Program("part.nc");
    ViewChecked("part.nc");
}

// A drawing's text naming the machining information file would win over -C: the copy of
// that file is handed over without the text.
TEST_F(HostDepth, HandsOverTheCopyOfTheFileADrawingsTextNames) {
    std::string mill = MachiningInformationFile();
    mill.replace(mill.find("F300"), 4, "F250");
    folder_.Write("mill.cfg", mill);
    DxfBuilder drawing = Plate();
    drawing.Text(0, -10, 2.5, "_CFG=mill.cfg", kPen1);
    const ProcessResult run = Host(drawing, {"--spindle", "7000", "--", "part.nc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("kopa-host: the drawing's text that names mill.cfg is not handed to "
                           "kopa: kopa reads kopa-host's copy of that file, kopa-host.cfg\n"),
              std::string::npos)
        << run.out;
    const std::string program = Program("part.nc");
    EXPECT_NE(program.find("S7000M03\r\n"), std::string::npos) << program;
    EXPECT_NE(program.find("F250\r\n"), std::string::npos) << program;
    EXPECT_EQ(folder_.Read("mill.cfg"), mill);
}

// Depth passes whose rapid moves would run through the stock, or whose approach would end in
// it, are refused before anything is written; so is a copy over the user's own file.
TEST_F(HostDepth, RefusesPassesThroughTheStockBeforeWritingAnything) {
    std::string touching = MachiningInformationFile();
    touching.replace(touching.find("##6##\r\n{\r\n2"), 11, "##6##\r\n{\r\n0");
    folder_.Write("touching.cfg", touching);
    folder_.Write("kopa-host.cfg", MachiningInformationFile());
    const std::string throughStock =
        " is not above the top of the stock at 0 (--top): the rapid moves would run through the "
        "stock; give --safe-z above it\n";
    const HostCase cases[] = {
        {"a safe height on the top",
         nullptr,
         {"--depth", "3", "--safe-z", "0"},
         78,
         "kopa-host: the rapid height 0 (--safe-z)" + throughStock},
        {"section 5 below a top given",
         nullptr,
         {"--depth", "3", "--top", "12"},
         78,
         "kopa-host: the rapid height 10 (section 5 of kopa.cfg) is not above the top of the "
         "stock at 12 (--top): the rapid moves would run through the stock; give --safe-z above "
         "it\n"},
        {"kopa's own -Z with a safe height below the top",
         nullptr,
         {"--safe-z", "-1", "--", "-Z", "part.nc"},
         78,
         "kopa-host: the rapid height -1 (--safe-z)" + throughStock},
        {"an approach of 0",
         nullptr,
         {"--depth", "3", "--", "-Ctouching.cfg", "part.nc"},
         78,
         "kopa-host: section 6 of touching.cfg holds 0, the height above a contour's start height "
         "from which each pass plunges: it must be above 0, else the rapid approach of every "
         "pass ends in the stock\n"},
        {"the copy over the user's file",
         nullptr,
         {"--feed", "500", "--", "-Ckopa-host.cfg", "part.nc"},
         77,
         "kopa-host: kopa-host's copy of the machining information file kopa-host.cfg is the "
         "same file as the machining information file kopa-host.cfg; nothing was written\n"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--keep-exchange"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult run = Host(Plate(), arguments);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out.find("kopa ended"), std::string::npos) << run.out;
        EXPECT_FALSE(folder_.Exists("part.nc"));
        EXPECT_FALSE(folder_.Exists("jwc_temp.txt"));
        EXPECT_EQ(folder_.Read("kopa-host.cfg"), MachiningInformationFile());
    }
}

}  // namespace
}  // namespace kopa::tools::testing
