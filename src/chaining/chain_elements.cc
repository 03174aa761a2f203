#include "chaining/chain_elements.h"

#include "base/stop.h"
#include "base/texts.h"
#include "depth/path_recorder.h"
#include "nc/nc_writer.h"
#include "platform/format.h"
#include "state/run.h"
#include "writeback/marks_and_notes.h"

namespace kopa {

namespace {

void PrintProgress(Run& run) {
    run.console.Write(platform::FormatText(texts::kChainProgress, run.state.writtenCount,
                                           run.table.elementCount));
}

void WriteMove(Run& run, ElementKind motionType, const Point& lookupAfterMove) {
    ConversionState& state = run.state;
    if (run.options.depthMode == 1) {
        RecordPathElement(run, state.currentPoint.x, state.currentPoint.y, motionType);
        state.noteLookupPoint = lookupAfterMove;
    } else {
        run.nc->WriteMotionBlock(run.info,
                                 PathMove{state.currentPoint, motionType, state.currentPen,
                                          run.table.records[state.currentElement], lookupAfterMove,
                                          state.writtenCount == run.table.elementCount});
    }
}

// The rapid move of a forced join to the start point of the slot. For the length of the
// move the slot stands for a rapid line from the current point to its start point.
void JumpToSlot(Run& run, int slot) {
    ConversionState& state = run.state;
    ElementRecord& record = run.table.records[slot];
    ElementKind& kind = run.table.kinds[slot];
    const float keptX2 = record.x2;
    const float keptY2 = record.y2;
    const ElementKind keptKind = kind;
    kind = ElementKind::RapidLine;
    record.x2 = state.currentPoint.x;
    record.y2 = state.currentPoint.y;
    state.currentPoint = Point{record.x1, record.y1};
    WriteMove(run, ElementKind::RapidLine, state.currentPoint);
    state.rapidLengthTotal += ElementLength(run.table, slot);
    record.x2 = keptX2;
    record.y2 = keptY2;
    kind = keptKind;
    state.joinState = JoinState::Searching;
    PrintProgress(run);
}

void JoinSlot(Run& run, int slot, bool forward) {
    ConversionState& state = run.state;
    const ElementRecord& record = run.table.records[slot];
    const ElementKind kind = run.table.kinds[slot];
    state.joinState = JoinState::Found;
    state.currentPen = run.table.pens[slot];
    state.currentPoint = forward ? Point{record.x2, record.y2} : Point{record.x1, record.y1};
    // An arc met at its end point runs clockwise; the table keeps it counter-clockwise.
    const ElementKind motionType =
        (!forward && kind == ElementKind::ArcCcw) ? ElementKind::ArcCw : kind;
    ++state.writtenCount;
    const bool arc = motionType == ElementKind::ArcCw || motionType == ElementKind::ArcCcw;
    WriteMove(run, motionType, arc ? Point{record.cx, record.cy} : state.currentPoint);
    const float length = ElementLength(run.table, slot);
    if (kind == ElementKind::RapidLine) {
        state.rapidLengthTotal += length;
    } else {
        state.cuttingLengthTotal += length;
    }
    run.table.kinds[slot] = ElementKind::Used;
    PrintProgress(run);
}

// One scan over the slots in the order read; the first element touching the current point
// wins, its start point before its end point.
void ScanOnce(Run& run, float tolerance) {
    ConversionState& state = run.state;
    for (int slot = 0; slot < run.table.elementCount; ++slot) {
        if (run.table.kinds[slot] == ElementKind::Used) continue;
        state.currentElement = static_cast<std::int16_t>(slot);
        if (state.joinState == JoinState::ForcedJoinPending) {
            JumpToSlot(run, slot);
            // Its start point is the current point by construction; with huge coordinates
            // the window could not see that, so the join needs no test.
            JoinSlot(run, slot, true);
            return;
        }
        const ElementRecord& record = run.table.records[slot];
        if (InsideTolerance(state.currentPoint.x, state.currentPoint.y, tolerance, record.x1,
                            record.y1)) {
            JoinSlot(run, slot, true);
            return;
        }
        if (InsideTolerance(state.currentPoint.x, state.currentPoint.y, tolerance, record.x2,
                            record.y2)) {
            JoinSlot(run, slot, false);
            return;
        }
    }
}

void ReportBreak(Run& run) {
    ConversionState& state = run.state;
    ReportError(run.console, kErrorPathBroken);
    run.console.Write(
        platform::FormatText(texts::kBreakCount, state.writtenCount, run.table.elementCount));
    run.console.Write(texts::kBreakHint);
    // Taken in double: rounding the difference to a float first can change the last digit.
    const double x = double{state.currentPoint.x} - state.origin.x;
    const double y = double{state.currentPoint.y} - state.origin.y;
    run.console.Write(platform::FormatText(texts::kBreakPoint, x, y));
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

void ChainElements(Run& run) {
    ConversionState& state = run.state;
    const float tolerance = run.info.tolerance;
    const int elementCount = run.table.elementCount;
    state.joinState = JoinState::Searching;
    int cycle = 0;
    while (cycle < elementCount) {
        ScanOnce(run, tolerance);
        if (state.joinState != JoinState::Searching) {
            state.joinState = JoinState::Searching;
            ++cycle;
            continue;
        }
        state.breakFlag = 1;
        if (run.options.noBreakMark != 1) WriteBreakCircle(run);
        if (run.options.forceJoin == 1) {
            state.joinState = JoinState::ForcedJoinPending;
            continue;
        }
        ReportBreak(run);
        return;
    }
}

}  // namespace kopa
