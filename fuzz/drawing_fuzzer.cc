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
    const int status = kopa::RunKopa(arguments, console);
    CheckWholeRun(status, console.Bytes(), input.switches, input.file, false);
    return 0;
}
