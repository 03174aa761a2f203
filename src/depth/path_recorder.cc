#include "depth/path_recorder.h"

#include "base/numbers.h"
#include "base/stop.h"
#include "depth/intermediate_file.h"

namespace kopa {

void CloseContour(PathRecorder& recorder, Point currentPoint) {
    const ElementTable& table = recorder.table;
    // Of several notes at one point the one read first (the highest slot) is used.
    for (int slot = table.FirstNoteSlot(); slot > table.nextNoteSlot; --slot) {
        const ElementRecord& note = table.records[slot];
        if (note.x1 != recorder.noteLookupPoint.x || note.y1 != recorder.noteLookupPoint.y) {
            continue;
        }
        const float startHeight = note.startHeight;
        const float zDepth = note.depth;
        platform::TextSink& file = recorder.file;
        file.Write(path_file::StartHeightLine(startHeight));
        file.Write(path_file::DepthLine(zDepth));
        if (!(startHeight > zDepth)) StopWithError(recorder.console, kErrorDepthNotBelowStart);
        recorder.contourOpen = false;
        return;
    }
    recorder.marks.WriteDepthNoteError(currentPoint);
    StopWithError(recorder.console, kErrorNoDepthNote);
}

void RecordPathElement(PathRecorder& recorder, const PathMove& move) {
    platform::TextSink& file = recorder.file;
    NcWriter& words = recorder.words;
    const MotionType motionType = move.motionType;
    // The point is a float, its difference from the origin a double: the words round it to a
    // float again, the ABS part shows it as it is.
    const double endX = double{move.end.x} - recorder.origin.x;
    const double endY = double{move.end.y} - recorder.origin.y;
    const ElementRecord& element = move.element;
    const bool rapidElement = motionType == MotionType::RapidLine;
    const bool penChanges = move.pen != recorder.previousPen;

    // A contour ends where a rapid element or an element of another pen follows it.
    if (recorder.contourOpen && penChanges && !rapidElement) CloseContour(recorder, move.end);
    if (recorder.contourOpen && rapidElement) CloseContour(recorder, move.end);

    if (penChanges) {
        if (recorder.previousPen == 0) {
            file.Write(path_file::kStartCode);
            words.WriteXY(file, recorder.startOffset.x, recorder.startOffset.y);
            words.WriteZ(file, recorder.rapidHeight);
            file.Write(path_file::AbsolutePart(recorder.startOffset.x, recorder.startOffset.y));
        }
        file.Write(path_file::PenLine(move.pen));
    }
    if (rapidElement) {
        file.Write(path_file::MotionCode(static_cast<int>(motionType)));
        words.WriteXY(file, endX, endY);
        file.Write(path_file::AbsolutePart(endX, endY));
        recorder.contourOpen = false;
    }
    const bool arc = motionType == MotionType::ArcCw || motionType == MotionType::ArcCcw;
    if (motionType == MotionType::CuttingLine || arc) {
        recorder.contourOpen = true;
        file.Write(path_file::MotionCode(static_cast<int>(motionType)));
        words.WriteXY(file, endX, endY);
        if (arc) {
            const bool fromFirstPoint = motionType == MotionType::ArcCcw;
            words.WriteIJ(file, element.cx - (fromFirstPoint ? element.x1 : element.x2),
                          element.cy - (fromFirstPoint ? element.y1 : element.y2));
        }
        file.Write(path_file::AbsolutePart(endX, endY));
    }
    if (move.lastOfPath && recorder.contourOpen) {
        recorder.noteLookupPoint = arc ? Point{element.cx, element.cy} : move.end;
        CloseContour(recorder, move.end);
    }
    recorder.previousPen = move.pen;
    // The contour that a later element closes ends with this one.
    recorder.noteLookupPoint = move.noteLookupPoint;
}

void WritePathEndLine(platform::TextSink& file) { file.Write(path_file::kEndLine); }

}  // namespace kopa
