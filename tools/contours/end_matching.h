// Where the ends of the pieces meet, as the converter's window joins them, and which ends
// continue each other there.
#pragma once

#include <cstddef>
#include <vector>

#include "contours/contour_order.h"

namespace kopa::tools {

struct EndMatch {
    // The pieces, each line's end moved onto the point it meets.
    std::vector<Piece> pieces;
    // Ends numbered 2 × piece (its start) and 2 × piece + 1 (its end): the end each one is
    // joined to, or -1.
    std::vector<int> partner;
    // How many ends meet at each end's point, itself counted.
    std::vector<std::size_t> meeting;
};
EndMatch MatchEnds(const std::vector<Piece>& pieces, double tolerance);

}  // namespace kopa::tools
