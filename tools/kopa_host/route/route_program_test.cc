// The route's writer with moves the converter's passes never write: Z ends inside a contour,
// on lines, on arcs (a helix) and in Z alone, and comment lines before a contour.
#include "kopa_host/route/route_program.h"

#include <gtest/gtest.h>

#include <string>

#include "base/stop.h"
#include "platform/dos_text_reader.h"

namespace kopa::tools {
namespace {

constexpr const char* kMachiningInfo =
    "KOPA\n##1##\n{\n0.01\n}\n##4##\n{\n%\n}\n##5##\n{\n10\n}\n##6##\n{\n2\n}\n"
    "##11##\n{\nM03\n}\n##13##\n{\n F300\n}\n##14##\n{\n F100\n}\n##15##\n{\n F500\n}\n"
    "##16##\n{\n-3\n}\n##18##\n{\nM05\n}\n##23##\n{\n\n}\n##33##\n{\n\n}\n##43##\n{\n\n}\n"
    "##53##\n{\n\n}\n##63##\n{\n\n}\n##98##\n{\nM30\n}\n";

// One contour of pen 1 from (0, 0), 0 down to -3 in one pass: a line that rises over a tab,
// a move down in Z alone, a helical quarter arc.
RouteProgram TabAndHelix() {
    RouteContour contour;
    contour.pen = 1;
    contour.startHeight = 0;
    contour.depth = -3;
    contour.comments = {"(TAB X5. Y0. W2. TOP-1.5)"};
    RouteMove line;
    line.x = 10;
    line.z = -1.5f;
    RouteMove down;
    down.vertical = true;
    RouteMove arc;
    arc.motion = MotionType::ArcCcw;
    arc.x = 20;
    arc.y = 10;
    arc.i = 0;
    arc.j = 10;
    arc.z = -2.5f;
    contour.moves = {line, down, arc};
    RouteProgram program;
    program.steps = {RouteRapid{0, 0}, RoutePenChange{1}, contour};
    program.endPen = 1;
    return program;
}

struct MemoryText final : platform::TextSink {
    bool Write(std::string_view text) override {
        bytes.append(text);
        return true;
    }
    std::string bytes;
};

std::string Written(const RouteProgram& program, NcSettings settings) {
    platform::CapturingConsole console;
    MachiningInfo info(console);
    TakeMachiningInfo(info, platform::DosTextReader::OfBytes(kMachiningInfo), true);
    MemoryText sink;
    NcWriter nc(sink, console, settings);
    WriteRouteProgram(program, info, nc, sink);
    return sink.bytes;
}

TEST(WriteRouteProgram, WritesZInsideAContourInEitherNumberForm) {
    struct Case {
        const char* name;
        NcSettings settings;
        const char* program;
    };
    NcSettings numbered;
    numbered.firstSequenceNumber = 2;
    NcSettings decimal;
    decimal.numberForm = NumberForm::DecimalPoint;
    const Case cases[] = {
        {"thousandths", NcSettings{},
         "%\nX0Y0\nG00X0Y0\nM03\n(TAB X5. Y0. W2. TOP-1.5)\nG00Z2000\nG01Z-3000 F100\n"
         "G01X10000Y0Z-1500 F300\nG01Z-3000 F300\nG03X20000Y10000Z-2500I0J10000 F300\n"
         "G01Z2000 F500\nG00Z10000\nG00Z10000\nM05\nM30\n"},
        // One N word at the start of every block, the comment's too.
        {"numbered", numbered,
         "N0002 %\nX0Y0\nN0004 G00X0Y0\nN0006 M03\nN0008 (TAB X5. Y0. W2. TOP-1.5)\n"
         "N0010 G00Z2000\nN0012 G01Z-3000 F100\nN0014 G01X10000Y0Z-1500 F300\n"
         "N0016 G01Z-3000 F300\nN0018 G03X20000Y10000Z-2500I0J10000 F300\n"
         "N0020 G01Z2000 F500\nN0022 G00Z10000\nN0024 G00Z10000\nN0026 M05\nN0028 M30\n"},
        {"decimal point", decimal,
         "%\nX0.Y0.\nG00X0.Y0.\nM03\n(TAB X5. Y0. W2. TOP-1.5)\nG00Z2.\nG01Z-3. F100\n"
         "G01X10.Y0.Z-1.5 F300\nG01Z-3. F300\nG03X20.Y10.Z-2.5I0.J10. F300\nG01Z2. F500\n"
         "G00Z10.\nG00Z10.\nM05\nM30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(TabAndHelix(), c.settings), c.program);
    }
}

TEST(WriteRouteProgram, StopsAsTheConverterOnAStepThatNeverReachesTheDepth) {
    RouteProgram program = TabAndHelix();
    std::get<RouteContour>(program.steps[2]).depth = 1;  // above its start height
    try {
        Written(program, NcSettings{});
        FAIL() << "written";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.status, kErrorDepthNotBelowStart);
    }
}

}  // namespace
}  // namespace kopa::tools
