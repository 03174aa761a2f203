// How many lines, arcs and depth notes together a run's element table holds.
#pragma once

#include <cstdint>
#include <limits>

namespace kopa {

// The kopa program's table: what the host's exchange files are made for.
inline constexpr int kProgramElementCapacity = 1000;

// The table's counters are signed 16-bit: the first depth note takes the slot numbered as the
// capacity, and the element count runs one past the capacity as it overflows.
inline constexpr int kLargestElementCapacity = std::numeric_limits<std::int16_t>::max() - 1;

}  // namespace kopa
