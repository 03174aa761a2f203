/*
 * Checks a DXF file's structure before dxflib sees it, and afterwards checks that the numbers of
 * the finished drawing stay in range. ReadSoundDxfFile turns every fault it meets, thrown ones
 * too, into one text that names the path. NumberBeyondRange works on the drawing alone and stops
 * at the first number that does not fit, looking at shapes, then texts, then depth notes.
 */
#include "kopa_host/dxf/sound_drawing.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "files/whole_file.h"
#include "kopa_host/dxf/dxf_reader.h"
#include "kopa_host/dxf/dxf_structure_check.h"

namespace kopa::tools {

namespace {

// Numbers no drawing of a real part comes near; below them every number the converter derives
// (text runs, the selection rectangle, radii) stays inside its 32-bit floats.
constexpr double kLargestDrawingNumber = 1e30;

// The limit itself fits. Infinity does not, and neither does NaN, because every comparison with
// NaN is false; writing this as !(value > limit) would let NaN through.
bool Fits(double value) { return std::fabs(value) <= kLargestDrawingNumber; }

bool PointFits(Point p) { return Fits(p.x) && Fits(p.y); }

// An arc as the exchange file gives it: its centre, radius and directions.
bool ShapeFits(const Shape& shape) {
    const Segment& segment = shape.segment;
    if (segment.kind == Segment::Kind::Line)
        return PointFits(segment.start) && PointFits(segment.end);
    // The directions are checked as degrees, since a huge or undefined value can also arise in
    // working them out.
    const ArcDegrees degrees = CounterClockwiseDegrees(segment);
    return PointFits(segment.centre) && Fits(segment.radius) && Fits(degrees.start) &&
           Fits(degrees.end);
}

}  // namespace

std::string ReadSoundDxfFile(const std::string& path, DxfContent& content,
                             const DxfReadOptions& options) {
    bool found = false;
    const std::string bytes = ReadWholeFile(path, found);
    if (!found) return "cannot open " + path;
    if (const std::optional<std::string> fault = DxfStructureFault(bytes)) {
        return path + ": " + *fault;
    }
    // The order of the handlers matters: DrawingRefused and std::bad_alloc both derive from
    // std::exception, so the general handler has to come last or it would swallow their own
    // messages.
    try {
        return ReadDxfFile(path, content, options);
    } catch (const DrawingRefused& error) {
        return path + ": " + error.what();
    } catch (const std::bad_alloc&) {
        return path + ": the drawing needs more memory than there is";
    } catch (const std::exception& error) {
        return path + ": the drawing cannot be read (" + error.what() + ")";
    }
}

std::optional<std::string> NumberBeyondRange(const Drawing& drawing) {
    char limit[32];
    // %g writes the limit as 1e+30, so a message ends in "beyond ±1e+30, which kopa cannot take".
    std::snprintf(limit, sizeof limit, "%g", kLargestDrawingNumber);
    const std::string beyond = std::string(" beyond \xC2\xB1") + limit + ", which kopa cannot take";
    for (const PathShape& path : drawing.shapes) {
        if (ShapeFits(path.shape)) continue;
        if (path.shape.wholeCircle) return "a circle has a number" + beyond;
        if (path.shape.segment.kind == Segment::Kind::Line) {
            return "a line has a coordinate" + beyond;
        }
        return "an arc has a number" + beyond;
    }
    for (const DrawingText& text : drawing.texts) {
        if (!PointFits(text.at) || !PointFits(text.anchor) || !Fits(text.height) ||
            !Fits(text.angleDegrees)) {
            return "the text \"" + text.utf8 + "\" has a number" + beyond;
        }
    }
    for (const DepthNote& note : drawing.depthNotes) {
        if (!PointFits(note.at) || !Fits(note.startHeight) || !Fits(note.depth)) {
            return "the depth note \"" + note.utf8 + "\" has a number" + beyond;
        }
    }
    return std::nullopt;
}

}  // namespace kopa::tools
