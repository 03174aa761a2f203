#include "depth/path_recorder.h"

#include "depth/intermediate_file.h"
#include "driver/errors.h"
#include "exchange/numbers.h"
#include "nc/nc_words.h"
#include "state/run.h"
#include "writeback/marks_and_notes.h"

namespace kopa {

void CloseContour(Run& run) {
    ConversionState& state = run.state;
    const ElementTable& table = run.table;
    // Of several notes at one point the one read first (the highest slot) is used.
    for (int slot = kFirstNoteSlot; slot > table.nextNoteSlot; --slot) {
        const ElementRecord& note = table.records[slot];
        if (note.x1 != state.noteLookupPoint.x || note.y1 != state.noteLookupPoint.y) continue;
        state.startHeight = note.cx;
        state.zDepth = note.cy;
        platform::DosTextWriter& file = *run.files.intermediate;
        file.Write(path_file::StartHeightLine(state.startHeight));
        file.Write(path_file::DepthLine(state.zDepth));
        if (!(state.startHeight > state.zDepth)) FailWithError(run, kErrorDepthNotBelowStart);
        state.contourOpen = 0;
        return;
    }
    WriteDepthNoteError(run);
    FailWithError(run, kErrorNoDepthNote);
}

void RecordPathElement(Run& run, double x, double y, ElementKind motionType) {
    ConversionState& state = run.state;
    platform::DosTextWriter& file = *run.files.intermediate;
    // The point is a float, its difference from the origin a double: the words round it to a
    // float again, the ABS part shows it as it is.
    const double endX = double{NarrowToFloat(x)} - state.origin.x;
    const double endY = double{NarrowToFloat(y)} - state.origin.y;
    const ElementRecord& element = run.table.records[state.currentElement];
    const bool rapidElement = run.table.kinds[state.currentElement] == ElementKind::RapidLine;
    const bool penChanges = state.currentPen != state.previousPen;

    // A contour ends where a rapid element or an element of another pen follows it.
    if (state.contourOpen == 1 && penChanges && !rapidElement) CloseContour(run);
    if (state.contourOpen == 1 && rapidElement) CloseContour(run);

    if (penChanges) {
        if (state.previousPen == 0) {
            file.Write(path_file::kStartCode);
            WriteXY(run, file, state.startOffset.x, state.startOffset.y);
            WriteZ(run, file, state.rapidHeight);
            file.Write(path_file::AbsolutePart(state.startOffset.x, state.startOffset.y));
        }
        file.Write(path_file::PenLine(state.currentPen));
    }
    if (rapidElement) {
        file.Write(path_file::MotionCode(static_cast<int>(motionType)));
        WriteXY(run, file, endX, endY);
        file.Write(path_file::AbsolutePart(endX, endY));
        state.contourOpen = 0;
    }
    const bool arc = motionType == ElementKind::ArcCw || motionType == ElementKind::ArcCcw;
    if (motionType == ElementKind::CuttingLine || arc) {
        state.contourOpen = 1;
        file.Write(path_file::MotionCode(static_cast<int>(motionType)));
        WriteXY(run, file, endX, endY);
        if (arc) {
            const bool fromFirstPoint = motionType == ElementKind::ArcCcw;
            WriteIJ(run, file, element.cx - (fromFirstPoint ? element.x1 : element.x2),
                    element.cy - (fromFirstPoint ? element.y1 : element.y2));
        }
        file.Write(path_file::AbsolutePart(endX, endY));
    }
    if (state.writtenCount == run.table.elementCount && state.contourOpen == 1) {
        state.noteLookupPoint = arc ? Point{element.cx, element.cy} : state.currentPoint;
        CloseContour(run);
    }
    state.previousPen = state.currentPen;
}

void WritePathEndLine(Run& run) { run.files.intermediate->Write(path_file::kEndLine); }

}  // namespace kopa
