// kopa-host: the CAD host's part of the external transformation, for DXF drawings.
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "kopa_host/host/host_run.h"
#include "kopa_host/host/signal_cleanup.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    kopa::tools::CleanUpOnSignals();
    return kopa::tools::RunReportingInternalErrors(
        "kopa-host", [&] { return kopa::tools::RunKopaHost(arguments, std::cout, std::cerr); },
        std::cerr);
}
