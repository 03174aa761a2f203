// The route against the converter's own depth passes: every depth case of the converter's
// end-to-end cases, its drawing and machining information file through the route, must give
// the program the case expects of the converter's -Z byte for byte, or stop with its status.
#include "kopa_host/route/chained_route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/stop.h"
#include "platform/dos_text_reader.h"
#include "support/dos_lines.h"
#include "support/file_bytes.h"
#include "text/text_encoding.h"

namespace kopa::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kCasesFolder = KOPA_E2E_DIR;

// Fixtures are UTF-8 with LF line ends; the files are Shift-JIS with CR LF.
std::string FixtureBytes(const fs::path& path) {
    return kopa::testing::DosLines(
        ConvertText(testing::ReadFile(path), "UTF-8", kShiftJisEncoding).text);
}

std::map<std::string, std::string> CaseInputs(const fs::path& folder) {
    std::map<std::string, std::string> inputs;
    if (fs::exists(folder / "in")) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "in")) {
            inputs[entry.path().filename().string()] = FixtureBytes(entry.path());
        }
    }
    std::istringstream shared(testing::ReadFile(folder / "shared"));
    for (std::string name, file; shared >> name >> file;) {
        inputs[name] = FixtureBytes(kCasesFolder / "shared" / file);
    }
    return inputs;
}

struct RouteResult {
    int status = 0;
    std::string program;
};

// The route as kopa-host runs it, on the case's files.
RouteResult RunRoute(const std::map<std::string, std::string>& inputs,
                     const std::vector<std::string>& switches) {
    const auto has = [&](const char* letter) {
        return std::find(switches.begin(), switches.end(), letter) != switches.end();
    };
    RouteSwitches route;
    route.numberForm = has("-J") ? NumberForm::DecimalPoint : NumberForm::Thousandths;
    route.forceJoin = has("-S");
    NcSettings settings;
    settings.firstSequenceNumber = has("-N") ? 2 : 0;
    settings.numberForm = route.numberForm;
    platform::CapturingConsole console;
    MachiningInfo info(console);
    RouteResult result;
    try {
        TakeMachiningInfo(info, platform::DosTextReader::OfBytes(inputs.at("kopa.cfg")), true);
        const RouteProgram program = ChainedRoute(inputs.at("jwc_temp.txt"), info, route);
        struct ProgramText final : platform::TextSink {
            bool Write(std::string_view text) override {
                bytes += kopa::testing::DosLines(text);
                return true;
            }
            std::string bytes;
        } sink;
        // The writer's origin is the drawing's, which the words of the route already measure
        // from; the converter's writer uses it only for motion blocks, which -Z does not write.
        NcWriter nc(sink, console, settings);
        WriteRouteProgram(program, info, nc, sink);
        result.program = sink.bytes;
        result.status = program.broken ? kErrorPathBroken : 0;
    } catch (const RunStop& stop) {
        result.status = stop.status;
    }
    return result;
}

TEST(ChainedRoute, WritesWhatTheConvertersDepthPassesWriteForEveryDepthCase) {
    bool exampleCompared = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCasesFolder)) {
        const fs::path folder = entry.path();
        if (!fs::exists(folder / "args")) continue;
        std::vector<std::string> switches;
        std::istringstream args(testing::ReadFile(folder / "args"));
        for (std::string argument; args >> argument;) switches.push_back(argument);
        const bool depth = std::find(switches.begin(), switches.end(), "-Z") != switches.end();
        // The route refuses what -Z refuses; a device as the output tells nothing here.
        const bool refused = std::any_of(switches.begin(), switches.end(), [](const auto& s) {
            return s == "-I" || s == "-G" || s.starts_with("-D");
        });
        if (!depth || refused || switches.back().starts_with("/dev/")) continue;
        SCOPED_TRACE(folder.filename().string());
        const int status = std::stoi(testing::ReadFile(folder / "status"));
        const RouteResult route = RunRoute(CaseInputs(folder), switches);
        EXPECT_EQ(route.status, status);
        const fs::path expected = folder / "out" / switches.back();
        if (status <= kErrorPathBroken && fs::exists(expected)) {
            EXPECT_EQ(route.program, FixtureBytes(expected));
            exampleCompared = exampleCompared || folder.filename() == "depth-example-numbered";
        }
    }
    // A moved case folder must not leave the comparison empty.
    EXPECT_TRUE(exampleCompared);
}

}  // namespace
}  // namespace kopa::tools
