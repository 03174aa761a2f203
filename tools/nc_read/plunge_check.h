// Feed moves that go down into uncut material, found on a height map of the stock.
//
// The stock is flat at its top at the start, over every place the tool's disc reaches below
// the top; every move (lines, arcs, helical arcs, drilling cycles, rapids too) lowers the map
// under the tool's disc, in cells of a tenth of the tool's diameter, sampled every half cell
// along the move.
//
// What counts as going down into material: along a feed move, each step of the path descends
// by some dz over some XY travel ds. Down to a slope of 45° (dz <= ds) the cutter's side
// meets the material first, as on a ramp or a helix, and the step is not counted. Of a
// steeper step, the descent beyond 45° (dz - ds) counts, but only as far as there is uncut
// material under the disc below the step's start: a descent through air or into a part
// already cut to that depth counts nothing. Consecutive counted steps add up, across moves,
// until a step that rises, stays level or descends at 45° or less; a move whose sum exceeds
// the allowed plunge is reported. The moves of a drilling cycle are never reported: drilling
// straight down is what they are for; they lower the map like any other move, with the same
// tool diameter.
#pragma once

#include <vector>

#include "nc_read/nc_program.h"

namespace kopa::tools {

// The most cells a map keeps (4 bytes each, 64 MB): beyond it the check is refused rather than
// coarsened, since a cell larger than a tenth of the tool would hide plunges.
inline constexpr long long kMostMapCells = 16'000'000;

struct PlungeCheckSettings {
    double toolDiameter = 0;
    double stockTop = 0;
    double maxPlunge = 0;  // the descent into material a feed move may make
};

struct PlungeCheckResult {
    // Each plunge, or the one reason the program was not checked (its map would exceed
    // kMostMapCells), given at its first move below the stock top.
    std::vector<NcProblem> problems;
    bool refused = false;
    long long mapCells = 0;
};

PlungeCheckResult CheckPlunges(const NcProgram& program, const PlungeCheckSettings& settings);

}  // namespace kopa::tools
