// Orders the loose lines and arcs into one path from the start point.
#pragma once

#include <cstdint>

#include "base/point.h"
#include "chaining/path_move.h"
#include "exchange/element_table.h"

namespace kopa {

struct ChainSettings {
    float tolerance = 0.0f;
    bool forceJoin = false;  // -S: where the path breaks off, jump to the first element left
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

// Where the path broke off: no element left has a point within the window around it.
struct PathBreak {
    Point at;  // in drawing coordinates
    int writtenCount;
    int elementCount;
    bool joinedOn;  // under -S the path goes on with a rapid move; else the chaining ends
};

// What the chaining tells while it runs, in the order it happens.
class ChainReceiver {
  public:
    virtual ~ChainReceiver() = default;
    // Every move of the path: for the NC writer, or under -Z the depth recorder.
    virtual void Move(const PathMove& move) = 0;
    // After every move: so many of the table's elements are in the path.
    virtual void Progress(int writtenCount, int elementCount) = 0;
    virtual void Break(const PathBreak& pathBreak) = 0;
};

// Joins element after element at the point reached, within a square tolerance window, and
// marks every element written in the table. When nothing continues the path it tells of the
// break and either ends, or under -S jumps to the first remaining element.
ChainState ChainElements(ElementTable& table, const ChainSettings& settings, Point startPoint,
                         ChainReceiver& receiver);

// True when the point lies strictly inside the square window around the current point.
bool InsideTolerance(float currentX, float currentY, float tolerance, float x, float y);

}  // namespace kopa
