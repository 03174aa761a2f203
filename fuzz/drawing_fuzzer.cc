// A whole run on a fuzzed jwc_temp.txt, with the switches from the first line of the input and
// a machining information file that has every section.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kopa::fuzzing;
    const SwitchesAndFile input = TakeSwitches(AsText(data, size));
    const WholeRun run = RunWholeConversion(input.switches, input.file, MachiningInfoForEveryPen());
    CheckWholeRun(run);
    return 0;
}
