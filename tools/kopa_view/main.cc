// kopa-view: draws and checks an NC program as kopa writes it.
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "kopa_view/view_run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return kopa::tools::RunReportingInternalErrors(
        "kopa-view", [&] { return kopa::tools::RunKopaView(arguments, std::cout, std::cerr); },
        std::cerr);
}
