/*
 * Opens the file through the converter's own code in a throwaway run, whose capturing console
 * takes the reports, and returns the tolerance or nothing if that run stops.
 */
#include "kopa_host/machining_tolerance.h"

#include "driver/errors.h"
#include "machining_info/machining_info_file.h"
#include "platform/console.h"
#include "state/run.h"

namespace kopa::tools {

std::optional<double> MachiningTolerance(const std::string& fileName) {
    platform::CapturingConsole console;
    Run run(console);
    run.options.configSource = 1;
    run.options.configFileName = fileName;
    try {
        OpenMachiningInfo(run);
    } catch (const RunStop&) {
        return std::nullopt;
    }
    return run.info.tolerance;
}

}  // namespace kopa::tools
