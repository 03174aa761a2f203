// A point of the drawing, in its 32-bit floats.
#pragma once

namespace kopa {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

}  // namespace kopa
