// The pieces of a contour as the path writes them: entered where the tour reaches it, and
// taken by the converter's chaining the way the path runs.
#pragma once

#include <vector>

#include "contours/contour_order.h"

namespace kopa::tools {

// The closed contour's pieces from the entry point round: the piece there is split in two,
// unless the entry lies so near one of its ends that a piece would shrink inside the window.
std::vector<Piece> EnteredAt(const Contour& contour, Point entry, double tolerance);

// Appends the piece so that the converter's chaining takes it the way the path runs, from
// where the tool stands.
void AppendWritable(std::vector<Piece>& path, const Piece& piece, Point tool, double tolerance,
                    int halvings = 0);

}  // namespace kopa::tools
