#include "chaining/chain_elements.h"

#include "chaining/end_point_scan.h"

namespace kopa {

namespace {

class Chaining {
  public:
    Chaining(ElementTable& table, const ChainSettings& settings, ChainReceiver& receiver,
             ChainState& state)
        : table_(table), settings_(settings), receiver_(receiver), state_(state) {}

    void Chain();

  private:
    void PrintProgress();
    void WriteMove(int slot, MotionType motionType, const Point& lookupAfterMove);
    void JumpToSlot(int slot);
    void JoinSlot(int slot, bool forward);
    void ScanOnce(EndPointScan& endPoints);

    ElementTable& table_;
    const ChainSettings& settings_;
    ChainReceiver& receiver_;
    ChainState& state_;
};

void Chaining::PrintProgress() { receiver_.Progress(state_.writtenCount, table_.elementCount); }

void Chaining::WriteMove(int slot, MotionType motionType, const Point& lookupAfterMove) {
    receiver_.Move(PathMove{state_.currentPoint, motionType, state_.currentPen,
                            table_.records[slot], lookupAfterMove,
                            state_.writtenCount == table_.elementCount});
}

// The rapid move of a forced join to the start point of the slot, measured as a rapid line
// from there back to the point the path had reached.
void Chaining::JumpToSlot(int slot) {
    const ElementRecord& record = table_.records[slot];
    const Point reached = state_.currentPoint;
    state_.currentPoint = Point{record.x1, record.y1};
    WriteMove(slot, MotionType::RapidLine, state_.currentPoint);
    state_.rapidLengthTotal += LineLength(state_.currentPoint, reached);
    state_.joinState = JoinState::Searching;
    PrintProgress();
}

void Chaining::JoinSlot(int slot, bool forward) {
    const ElementRecord& record = table_.records[slot];
    const MotionType stored = table_.motions[slot];
    state_.joinState = JoinState::Found;
    state_.currentPen = table_.pens[slot];
    state_.currentPoint = forward ? Point{record.x2, record.y2} : Point{record.x1, record.y1};
    // An arc met at its end point runs clockwise; the table keeps it counter-clockwise.
    const MotionType motionType =
        (!forward && stored == MotionType::ArcCcw) ? MotionType::ArcCw : stored;
    ++state_.writtenCount;
    const bool arc = motionType == MotionType::ArcCw || motionType == MotionType::ArcCcw;
    WriteMove(slot, motionType, arc ? Point{record.cx, record.cy} : state_.currentPoint);
    const float length = ElementLength(table_, slot);
    if (stored == MotionType::RapidLine) {
        state_.rapidLengthTotal += length;
    } else {
        state_.cuttingLengthTotal += length;
    }
    table_.states[slot] = SlotState::Used;
    PrintProgress();
}

// One scan over the slots in the order read; the first element touching the current point
// wins, its start point before its end point. Only the slots with a point near the current one
// are looked at closely.
void Chaining::ScanOnce(EndPointScan& endPoints) {
    const float tolerance = settings_.tolerance;
    const int count = table_.elementCount;
    auto unused = [&](int slot) { return table_.states[slot] != SlotState::Used; };
    if (state_.joinState == JoinState::ForcedJoinPending) {
        for (int slot = 0; slot < count; ++slot) {
            if (!unused(slot)) continue;
            JumpToSlot(slot);
            // Its start point is the current point by construction; with huge coordinates
            // the window could not see that, so the join needs no test.
            JoinSlot(slot, true);
            return;
        }
        return;
    }
    const Point at = state_.currentPoint;
    for (int slot = endPoints.NextCandidate(0, at.x, at.y, tolerance); slot < count;
         slot = endPoints.NextCandidate(slot + 1, at.x, at.y, tolerance)) {
        if (!unused(slot)) continue;
        const ElementRecord& record = table_.records[slot];
        if (InsideTolerance(at.x, at.y, tolerance, record.x1, record.y1)) {
            JoinSlot(slot, true);
            return;
        }
        if (InsideTolerance(at.x, at.y, tolerance, record.x2, record.y2)) {
            JoinSlot(slot, false);
            return;
        }
    }
}

void Chaining::Chain() {
    const int elementCount = table_.elementCount;
    EndPointScan endPoints(table_);
    state_.joinState = JoinState::Searching;
    int cycle = 0;
    while (cycle < elementCount) {
        ScanOnce(endPoints);
        if (state_.joinState != JoinState::Searching) {
            state_.joinState = JoinState::Searching;
            ++cycle;
            continue;
        }
        state_.broken = true;
        receiver_.Break(
            PathBreak{state_.currentPoint, state_.writtenCount, elementCount, settings_.forceJoin});
        if (!settings_.forceJoin) return;
        state_.joinState = JoinState::ForcedJoinPending;
    }
}

}  // namespace

bool InsideTolerance(float currentX, float currentY, float tolerance, float x, float y) {
    // The bounds are formed in double precision and not rounded back: the window is strict,
    // a point exactly one tolerance away does not join.
    const double cx = currentX;
    const double cy = currentY;
    const double t = tolerance;
    return cx - t < x && x < cx + t && cy - t < y && y < cy + t;
}

ChainState ChainElements(ElementTable& table, const ChainSettings& settings, Point startPoint,
                         ChainReceiver& receiver) {
    ChainState state;
    state.currentPoint = startPoint;
    Chaining(table, settings, receiver, state).Chain();
    return state;
}

}  // namespace kopa
