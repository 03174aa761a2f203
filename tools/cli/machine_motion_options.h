// The options both programs take for the machining time: the machine's rapid rate, its
// acceleration and the junction deviation of its corners.
#pragma once

#include <vector>

#include "cli/option_table.h"
#include "nc_read/machining_time.h"

namespace kopa::tools {

std::vector<UsageRow> MachineMotionRows(MachineMotion& machine);

}  // namespace kopa::tools
