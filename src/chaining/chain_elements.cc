#include "chaining/chain_elements.h"

#include "chaining/end_point_scan.h"
#include "depth/path_recorder.h"
#include "driver/errors.h"
#include "nc/motion_block.h"
#include "platform/format.h"
#include "state/run.h"
#include "writeback/marks_and_notes.h"

namespace kopa {

namespace {

void PrintProgress(Run& run) {
    // "出力中： %d / %d\r"
    run.console.Write(
        platform::FormatText("\x8Fo\x97\xCD\x92\x86\x81"
                             "F %d / %d\r",
                             run.state.writtenCount, run.table.elementCount));
}

void WriteMove(Run& run, ElementKind motionType, const Point& lookupAfterMove) {
    ConversionState& state = run.state;
    if (run.options.depthMode == 1) {
        RecordPathElement(run, state.currentPoint.x, state.currentPoint.y, motionType);
        state.noteLookupPoint = lookupAfterMove;
    } else {
        WriteMotionBlock(run, state.currentPoint.x, state.currentPoint.y, motionType);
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
// wins, its start point before its end point. Only the slots with a point near the current one
// are looked at closely.
void ScanOnce(Run& run, float tolerance, EndPointScan& endPoints) {
    ConversionState& state = run.state;
    const int count = run.table.elementCount;
    auto unused = [&](int slot) { return run.table.kinds[slot] != ElementKind::Used; };
    if (state.joinState == JoinState::ForcedJoinPending) {
        for (int slot = 0; slot < count; ++slot) {
            if (!unused(slot)) continue;
            state.currentElement = static_cast<std::int16_t>(slot);
            JumpToSlot(run, slot);
            // Its start point is the current point by construction; with huge coordinates
            // the window could not see that, so the join needs no test.
            JoinSlot(run, slot, true);
            return;
        }
        return;
    }
    const Point at = state.currentPoint;
    for (int slot = endPoints.NextCandidate(0, at.x, at.y, tolerance); slot < count;
         slot = endPoints.NextCandidate(slot + 1, at.x, at.y, tolerance)) {
        if (!unused(slot)) continue;
        const ElementRecord& record = run.table.records[slot];
        if (InsideTolerance(at.x, at.y, tolerance, record.x1, record.y1)) {
            state.currentElement = static_cast<std::int16_t>(slot);
            JoinSlot(run, slot, true);
            return;
        }
        if (InsideTolerance(at.x, at.y, tolerance, record.x2, record.y2)) {
            state.currentElement = static_cast<std::int16_t>(slot);
            JoinSlot(run, slot, false);
            return;
        }
    }
    // Nothing joins: the scan has passed every unused slot and stands on the last one.
    for (int slot = count - 1; slot >= 0; --slot) {
        if (unused(slot)) {
            state.currentElement = static_cast<std::int16_t>(slot);
            return;
        }
    }
}

void ReportBreak(Run& run) {
    ConversionState& state = run.state;
    ReportError(run.console, kErrorPathBroken);
    // "( %d / %d 出力)\n"
    run.console.Write(platform::FormatText("( %d / %d \x8Fo\x97\xCD)\n", state.writtenCount,
                                           run.table.elementCount));
    // " 線と線が繋がっていない可能性大です\n\n"
    run.console.Write(
        " \x90\xFC\x82\xC6\x90\xFC\x82\xAA\x8Cq\x82\xAA\x82\xC1\x82\xC4\x82\xA2\x82\xC8\x82\xA2"
        "\x89\xC2\x94\\\x90\xAB\x91\xE5\x82\xC5\x82\xB7\n\n");
    // "座標：X %.3f  Y %.3f を調べて下さい\n"
    // Taken in double: rounding the difference to a float first can change the last digit.
    const double x = double{state.currentPoint.x} - state.origin.x;
    const double y = double{state.currentPoint.y} - state.origin.y;
    run.console.Write(
        platform::FormatText("\x8D\xC0\x95W\x81"
                             "FX %.3f  Y %.3f \x82\xF0\x92\xB2\x82\xD7\x82\xC4\x89\xBA\x82\xB3"
                             "\x82\xA2\n",
                             x, y));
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
    EndPointScan endPoints(run.table);
    state.joinState = JoinState::Searching;
    int cycle = 0;
    while (cycle < elementCount) {
        ScanOnce(run, tolerance, endPoints);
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
