// A whole run on a fixed drawing of two contours with a fuzzed kopa.cfg, with the switches from
// the first line of the input.
#include <cstddef>
#include <cstdint>

#include "driver/run_sequence.h"
#include "fuzz_support.h"
#include "platform/console.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kopa::fuzzing::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kopa::fuzzing;
    const SwitchesAndFile input = TakeSwitches(AsText(data, size));
    EmptyScratchFolder();
    const std::string drawing = DrawingOfTwoContours();
    WriteScratchFile("jwc_temp.txt", drawing);
    WriteScratchFile("kopa.cfg", input.file);
    std::vector<std::string> arguments = input.switches;
    arguments.push_back("out.nc");
    kopa::platform::CapturingConsole console;
    WholeRun run;
    run.status = kopa::RunKopa(arguments, console);
    run.console = console.Bytes();
    run.switches = input.switches;
    run.drawing = drawing;
    run.fixedMachiningInfo = false;
    // Texts of the file go into the program unchanged, so they may spell "inf" themselves.
    run.textsMayHoldInfOrNan =
        input.file.find("inf") != std::string::npos || input.file.find("nan") != std::string::npos;
    CheckWholeRun(run);
    return 0;
}
