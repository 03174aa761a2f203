// Whether the tool leaves the holding tabs that the program's comments mark standing.
//
// A tab stands on the part's wall at its mark; the contour's moves are those after its mark,
// up to the next contour's marks, from its first feed move to its last. Every time the tool
// comes within half a tool diameter of the mark there (one pass over the tab; a rapid move
// counts too, as a retract over the tab does), the stretch of the path of W + D around
// the nearest point (W the tab's width, D the tool's diameter: the cutter's edge reaches the
// tab half a diameter before its centre does) is the stretch over the tab. On a pass below the
// tab's top (the lowest Z of the path since the stretch of the pass before, or since the
// mark, lies below the top) the tool centre must stay at the tab's top over the whole
// stretch: lower cuts the tab, higher leaves the wall uncut.
#pragma once

#include <vector>

#include "nc_read/nc_program.h"

namespace kopa::tools {

struct TabCheckResult {
    std::vector<NcProblem> problems;
    std::size_t passesBelowTop = 0;  // over all tabs
};

TabCheckResult CheckTabs(const NcProgram& program, double toolDiameter);

}  // namespace kopa::tools
