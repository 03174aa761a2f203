// The checks a controller makes before it runs a program, and the path lengths.
#pragma once

#include <vector>

#include "nc_read/nc_program.h"

namespace kopa::tools {

inline constexpr double kDefaultArcTolerance = 0.002;

struct PathLengths {
    double rapid = 0;
    double cutting = 0;
};

// Lengths in the plane, without the positioning move to the first point, as the converter
// counts them in its notes.
PathLengths MeasurePath(const NcProgram& program);

// Every problem of the program: the words that were not understood or that have more digits
// than the controller takes (the limit the program was read with), arcs whose start and
// end lie on different circles (radii differing by more than `arcTolerance`), arcs of zero
// radius, lathe arcs whose start words name another point than the tool's position, cutting
// moves at feed 0 and sequence numbers after other words of their block.
std::vector<NcProblem> CheckNcProgram(const NcProgram& program, double arcTolerance);

}  // namespace kopa::tools
