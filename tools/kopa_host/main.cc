// kopa-host: the CAD host's part of the external transformation, for DXF drawings.
#include <iostream>
#include <string>
#include <vector>

#include "kopa_host/host_run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return kopa::tools::RunKopaHost(arguments, std::cout, std::cerr);
}
