// A whole run on a fixed drawing of two contours with a fuzzed kopa.cfg, with the switches from
// the first line of the input.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kopa::fuzzing;
    const SwitchesAndFile input = TakeSwitches(AsText(data, size));
    WholeRun run = RunWholeConversion(input.switches, DrawingOfTwoContours(), input.file);
    run.fixedMachiningInfo = false;
    // Texts of the file go into the program unchanged, so they may spell "inf" themselves.
    run.textsMayHoldInfOrNan =
        input.file.find("inf") != std::string::npos || input.file.find("nan") != std::string::npos;
    CheckWholeRun(run);
    return 0;
}
