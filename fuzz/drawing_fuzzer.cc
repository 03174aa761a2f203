// A whole run on a fuzzed jwc_temp.txt, with the switches from the first line of the input and
// a machining information file that has every section.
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
    WriteScratchFile("jwc_temp.txt", input.file);
    WriteScratchFile("kopa.cfg", MachiningInfoForEveryPen());
    std::vector<std::string> arguments = input.switches;
    arguments.push_back("out.nc");
    kopa::platform::CapturingConsole console;
    WholeRun run;
    run.status = kopa::RunKopa(arguments, console);
    run.console = console.Bytes();
    run.switches = input.switches;
    run.drawing = input.file;
    CheckWholeRun(run);
    return 0;
}
