// The example drawings are what a new user copies first: they must convert, and the depth
// example must be safe to run on a machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/file_bytes.h"
#include "support/test_host.h"

namespace kopa::testing {
namespace {

namespace fs = std::filesystem;

void CopyExample(TestHost& host, const std::string& example) {
    for (const char* name : {"jwc_temp.txt", "kopa.cfg"}) {
        host.WriteFile(name, ReadFile(fs::path(KOPA_EXAMPLES_DIR) / example / name));
    }
}

// The value of a Z word in millimetres: thousandths unless it carries a decimal point.
double Millimetres(const std::string& number) {
    const double value = std::strtod(number.c_str(), nullptr);
    return number.find('.') != std::string::npos ? value : value / 1000.0;
}

// The example's stock has its top at Z0, and no contour of it starts on a floor cut before:
// a rapid move below Z0 would drive the tool into the stock.
TEST(DepthExample, EveryRapidMoveStaysAboveTheStock) {
    TestHost host;
    CopyExample(host, "depth");
    const HostRun run = host.RunProgram({"-Z", "pockets.nc"});
    ASSERT_EQ(run.status, 0) << ReadableShiftJis(run.console);
    std::istringstream program(run.files.at("pockets.nc"));
    int motionCode = -1;  // modal, as the control keeps it
    int rapidZWords = 0;
    for (std::string line; std::getline(program, line);) {
        SCOPED_TRACE(line);
        for (std::size_t i = 0; i < line.size();) {
            const char letter = line[i];
            const std::size_t end = line.find_first_not_of("+-.0123456789", i + 1);
            const std::string number =
                line.substr(i + 1, (end == std::string::npos ? line.size() : end) - i - 1);
            if (letter == 'G' &&
                (number == "00" || number == "01" || number == "02" || number == "03")) {
                motionCode = std::stoi(number);
            }
            if (letter == 'Z' && motionCode == 0) {
                ++rapidZWords;
                EXPECT_GT(Millimetres(number), 0.0);
            }
            i = end == std::string::npos ? line.size() : end;
        }
    }
    EXPECT_GT(rapidZWords, 0);
}

}  // namespace
}  // namespace kopa::testing
