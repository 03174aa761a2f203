// What the reader takes from the exchange file besides the elements: the indicated points,
// the character sizes, the layer group and its scale, and the files that drawing notes name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/point.h"

namespace kopa {

inline constexpr std::int16_t kNoLayerGroup = -1;

struct DrawingData {
    Point origin;       // hp1
    Point startPoint;   // hp2, where the path starts
    Point startOffset;  // hp2 - hp1, from the origin known when hp2 is read
    Point notePoint;    // hp3, where the notes go
    std::array<float, 10> charWidths{};
    std::array<float, 10> charSpacings{};
    std::int16_t layerGroup = kNoLayerGroup;  // of the first "lg" record
    float drawingScale = 0.0f;                // its "hs" scale, from the second pass
    // The names of the last "_CFG" and "_OUT" notes; an empty output name names none.
    std::optional<std::string> configFileName;
    std::string outputFileName;
};

}  // namespace kopa
