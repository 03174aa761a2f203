// kopa-view's reading of an NC program from anyone, and every check it makes of one: the
// leading byte chooses how the words are read (kopa's thousandths or decimal words, or one
// controller's dialect) and the tool of the plunge and tab checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "machines/machine_dialect.h"
#include "nc_read/machining_time.h"
#include "nc_read/nc_check.h"
#include "nc_read/nc_program.h"
#include "nc_read/plunge_check.h"
#include "nc_read/tab_check.h"

namespace {

using namespace kopa::tools;

// Tools of 0.5 to 12.5 mm: a small one makes the plunge check's map fine. The check's work
// grows with the path's length over the tool's: on a program 50 m across (a thousandths
// program read as millimetres) a tool of 0.5 mm takes minutes, which a user asked for, and
// which would only hide the harness's other findings. So the tool is at least a 200th of the
// program's extent.
constexpr double kSmallestTool = 0.5;
constexpr double kToolStep = 1.5;
constexpr double kExtentPerTool = 200;

double Extent(const NcProgram& program) {
    if (program.moves.empty()) return 0;
    double minX = program.moves.front().to.x, maxX = minX;
    double minY = program.moves.front().to.y, maxY = minY;
    for (const NcMove& move : program.moves) {
        minX = std::min(minX, move.to.x);
        maxX = std::max(maxX, move.to.x);
        minY = std::min(minY, move.to.y);
        maxY = std::max(maxY, move.to.y);
    }
    return std::max(maxX - minX, maxY - minY);
}

NcProgram Read(std::uint8_t choice, std::string_view text) {
    const std::span<const DialectTraits> dialects = AllDialects();
    const std::size_t reading = choice % (dialects.size() + 2);
    if (reading == 0) return ReadNcProgram(text, NumberForm::Thousandths);
    if (reading == 1) return ReadNcProgram(text, NumberForm::Decimal);
    return ReadNcProgram(text, dialects[reading - 2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const NcProgram program = Read(data[0], text);
    const double tool = std::max(kSmallestTool + kToolStep * ((data[0] >> 4) % 9),
                                 Extent(program) / kExtentPerTool);
    CheckSettings settings;
    CheckNcProgram(program, settings);
    PlungeCheckSettings plunges;
    plunges.toolDiameter = tool;
    CheckPlunges(program, plunges);
    CheckTabs(program, tool);
    EstimateMachiningTime(program.moves, MachineMotion{});
    return 0;
}
