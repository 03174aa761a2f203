/*
 * Opens the machining information file against a capturing console and returns its tolerance. A
 * RunStop while opening becomes an empty result; other exceptions pass through.
 */
#include "kopa_host/host/machining_tolerance.h"

#include "base/stop.h"
#include "machining_info/machining_info_file.h"
#include "platform/console.h"

namespace kopa::tools {

std::optional<double> MachiningTolerance(const std::string& fileName) {
    platform::CapturingConsole console;
    MachiningInfo info(console);
    try {
        OpenMachiningInfo(info, fileName, false);
    } catch (const RunStop&) {
        return std::nullopt;
    }
    return info.tolerance;
}

}  // namespace kopa::tools
