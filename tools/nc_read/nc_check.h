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

// Beyond this distance from the origin no machine travels: a program that goes there has
// its words read in another unit than they were written for.
inline constexpr double kLargestMachineTravel = 4000.0;

struct CheckSettings {
    // Largest difference between an arc's start and end radius, where the program's
    // controller has no arc rule of its own here.
    double arcTolerance = kDefaultArcTolerance;
    // No rapid move in X/Y below the top of the stock, none that goes down into it.
    double stockTop = 0;
    // Off for a plotter, which has no Z to go into the stock; the dialect of a laser or a
    // torch says so itself.
    bool checkHeights = true;
};

// Every problem of the program: the words that were not understood or that have more digits
// than the controller takes (the limit the program was read with), arcs whose start and
// end lie on different circles (radii differing by more than the arc tolerance, or by the
// rule of the controller the program was read for), arcs of zero radius, lathe arcs whose
// start words name another point than the tool's position, cutting moves at feed 0 and
// sequence numbers after other words of their block; rapid moves in X/Y below the stock top
// or before the tool's height is known, and rapid moves down into the stock; for a
// controller, the blocks it refuses, a missing G21 and moves beyond any machine's travel.
std::vector<NcProblem> CheckNcProgram(const NcProgram& program, const CheckSettings& settings);

}  // namespace kopa::tools
