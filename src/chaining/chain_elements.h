// Orders the loose lines and arcs into one path from the start point.
#pragma once

#include <cstdint>
#include <functional>

#include "base/point.h"
#include "chaining/path_move.h"
#include "exchange/element_table.h"
#include "platform/console.h"

namespace kopa {

class MarksAndNotes;

struct ChainSettings {
    float tolerance = 0.0f;
    bool forceJoin = false;  // -S: where the path breaks off, jump to the first element left
    bool markBreaks = true;  // a circle where the path breaks off (not under -E)
    Point origin;            // the break report gives the point from it
};

enum class JoinState : std::int16_t { Searching = 0, Found = 1, ForcedJoinPending = 2 };

// The chaining's own record, handed back when the chaining ends.
struct ChainState {
    Point currentPoint;           // the point the path has reached
    std::int16_t currentPen = 0;  // the pen of the element written last
    JoinState joinState = JoinState::Searching;
    std::int16_t writtenCount = 0;
    float rapidLengthTotal = 0.0f;
    float cuttingLengthTotal = 0.0f;
    bool broken = false;  // the path broke off at least once
};

// Receives every move of the path: the NC writer, or under -Z the depth recorder.
using MoveReceiver = std::function<void(const PathMove&)>;

// Joins element after element at the point reached, within a square tolerance window,
// handing each to writeMove, and marks every element written in the table. When nothing
// continues the path it marks the spot and either reports error 1 and ends, or under -S jumps
// to the first remaining element.
ChainState ChainElements(ElementTable& table, const ChainSettings& settings, Point startPoint,
                         const MoveReceiver& writeMove, MarksAndNotes& marks,
                         platform::Console& console);

// True when the point lies strictly inside the square window around the current point.
bool InsideTolerance(float currentX, float currentY, float tolerance, float x, float y);

}  // namespace kopa
