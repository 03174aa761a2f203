// kopa: turns the tool path of a JW_CAD drawing into an NC program.
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    kopa::platform::StandardConsole console;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return kopa::RunKopa(arguments, console, kopa::kProgramElementCapacity);
}
