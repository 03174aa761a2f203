// A short tour over the contours from the start point, a contour inside another before it.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/contour_order.h"

namespace kopa::tools {

struct Stop {
    int contour = -1;
    bool reversed = false;  // an open contour cut from its last point
    Point in;               // where the cut begins
    Point out;              // where it ends: for a closed contour where it began
};

struct Tour {
    std::vector<Stop> stops;  // in cut order
    // The moves tried: the search's work, which the number of contours bounds.
    std::int64_t movesTried = 0;
    // The points the search for each contour's nearest neighbours looked at.
    std::int64_t neighbourLooks = 0;
};
Tour SearchTour(const std::vector<Contour>& contours, Point start);

}  // namespace kopa::tools
