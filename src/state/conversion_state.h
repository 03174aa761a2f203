// The program-wide state of one conversion.
#pragma once

#include <array>
#include <cstdint>

#include "base/point.h"

namespace kopa {

inline constexpr std::int16_t kNoLayerGroup = -1;
inline constexpr std::int16_t kPenBeforeAnyLcRecord = 99;

enum class JoinState : std::int16_t { Searching = 0, Found = 1, ForcedJoinPending = 2 };

struct ConversionState {
    // Filled by the exchange file reader.
    std::int16_t currentPen = kPenBeforeAnyLcRecord;
    std::int16_t currentLineType =
        99;              // 1 cutting, 0 rapid, 5 other: elements are read for 0 and 1
    Point origin;        // hp1
    Point currentPoint;  // hp2, then the point the path has reached
    Point startOffset;   // hp2 - hp1
    Point notePoint;     // hp3, moved on after each note
    std::array<float, 10> charWidths{};
    std::array<float, 10> charSpacings{};
    std::int16_t layerGroup = kNoLayerGroup;

    // Set by the run sequence.
    float drawingScale = 0.0f;
    float markRadius = 0.0f;

    // Chaining.
    std::int16_t currentElement = 0;
    JoinState joinState = JoinState::Searching;
    std::int16_t writtenCount = 0;
    float rapidLengthTotal = 0.0f;
    float cuttingLengthTotal = 0.0f;
    std::int16_t breakFlag = 0;

    // NC writer.
    std::int16_t previousPen = 0;

    // Depth machining.
    std::int16_t contourOpen = 0;
    Point noteLookupPoint;
    float startHeight = 0.0f;
    float zDepth = 0.0f;
};

}  // namespace kopa
