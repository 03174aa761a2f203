// One move of the chained path, as the chaining hands it to the NC writer or, under -Z, to
// the depth recorder.
#pragma once

#include <cstdint>

#include "base/point.h"
#include "exchange/element_table.h"

namespace kopa {

struct PathMove {
    Point end;  // in drawing coordinates
    MotionType motionType;
    std::int16_t pen;
    const ElementRecord& element;  // gives an arc's centre and end points
    // Where the depth note of a contour that ends with this move stands: the end point, or
    // an arc's centre.
    Point noteLookupPoint;
    bool lastOfPath;  // every element of the table has been written
};

}  // namespace kopa
