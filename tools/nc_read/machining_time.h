// How long a machine takes to run a program's moves: each move at its feed (a rapid move at
// the machine's rapid rate), speeding up and slowing down at the machine's acceleration, and
// through each corner at the speed Grbl's junction deviation allows. Dwells, tool changes and
// pauses are not counted, nor the move to the program's first point from wherever the tool
// stood; every axis is taken to move and speed up alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "nc_read/nc_program.h"

namespace kopa::tools {

// What a small router's controller is commonly set to; Grbl's own default deviation.
inline constexpr double kDefaultRapidRate = 3000;          // mm/min
inline constexpr double kDefaultAcceleration = 250;        // mm/s²
inline constexpr double kDefaultJunctionDeviation = 0.01;  // mm

struct MachineMotion {
    double rapidRate = kDefaultRapidRate;  // also the highest feed it cuts at
    double acceleration = kDefaultAcceleration;
    double junctionDeviation = kDefaultJunctionDeviation;
};

struct MachiningTime {
    double rapid = 0;  // seconds
    double cutting = 0;
    // Cutting moves with no feed in force: not counted, the machine stops before and after.
    std::size_t withoutFeed = 0;
};

MachiningTime EstimateMachiningTime(const std::vector<NcMove>& moves, const MachineMotion& machine);

// "0.3 s", "2 min 05 s", "1 h 02 min 05 s".
std::string DurationText(double seconds);

// "2 min 05 s (rapid moves 10.3 s, cutting moves 1 min 55 s)", and the moves left uncounted.
std::string MachiningTimeText(const MachiningTime& time);

}  // namespace kopa::tools
