/*
 * Builds lines, arcs and circles as figures and maps the content read from a DXF file to a drawing
 * with pens, roles and depth notes. MapDrawing asks PenOf and RoleOf about each figure and
 * collects what they cannot answer in the result, so one run reports all such problems together.
 * TakeTabMarks removes figures from the content itself and so has to run before MapDrawing if the
 * tab layer is to stay out of the drawing. Names are put in upper case before they are looked up,
 * so the keys of the option maps must be upper case too.
 */
#include "kopa_host/dxf/drawing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

namespace kopa::tools {

namespace {

std::string PointText(Point p) {
    char text[96];
    // %g prints six significant digits at most, so even extreme coordinates fit the buffer;
    // snprintf would cut the text rather than overrun.
    std::snprintf(text, sizeof text, "(%g, %g)", p.x, p.y);
    return text;
}

// Looks for the words anywhere in the name, so DASHDOT2 counts as dashed. The name must already be
// in upper case.
bool LooksDashed(const std::string& lineType) {
    for (const char* word :
         {"DASH", "DOT", "HIDDEN", "CENTER", "CENTRE", "PHANTOM", "DIVIDE", "BORDER"}) {
        if (lineType.find(word) != std::string::npos) return true;
    }
    return false;
}

// The first source that knows the line type decides: the options, which can even override
// CONTINUOUS, then the drawing's own table, then the name. A type called BORDER that the table
// lists without dashes is therefore cut. Nothing comes back when no source knows it.
std::optional<PathRole> RoleOf(const std::string& lineType, const DxfContent& content,
                               const MappingOptions& options) {
    if (auto role = options.lineTypeRoles.find(lineType); role != options.lineTypeRoles.end()) {
        return role->second;
    }
    if (lineType == "CONTINUOUS") return PathRole::Cutting;
    if (auto entry = content.dashedLineTypes.find(lineType);
        entry != content.dashedLineTypes.end()) {
        return entry->second ? PathRole::Rapid : PathRole::Cutting;
    }
    if (LooksDashed(lineType)) return PathRole::Rapid;
    return std::nullopt;
}

}  // namespace

Shape LineShape(Point from, Point to) { return {LineSegment(from, to), false}; }

Shape ArcShape(Point centre, double radius, double startDegrees, double endDegrees) {
    return {ArcSegment(centre, radius, PointOnCircle(centre, radius, startDegrees),
                       PointOnCircle(centre, radius, endDegrees), false),
            false};
}

Shape CircleShape(Point centre, double radius) {
    const Point start = PointOnCircle(centre, radius, 0);
    // Start and end coincide, so the segment alone cannot tell a full turn from an arc of no
    // length; the flag settles it.
    return {ArcSegment(centre, radius, start, start, false), true};
}

std::string MillimetrePoint(Point p) { return tools::PointText(p.x, p.y); }

FittedCurve SplitPolyline(const std::vector<PolylineVertex>& vertices, bool closed,
                          double tolerance) {
    FittedCurve split;
    const std::size_t count = vertices.size();
    // Four vertices make four segments when closed and three when open. The check for zero keeps
    // the unsigned count - 1 from wrapping round to a huge number.
    const std::size_t segments = closed ? count : (count > 0 ? count - 1 : 0);
    for (std::size_t i = 0; i < segments; ++i) {
        const PolylineVertex& from = vertices[i];
        // The modulo leads the last segment of a closed polyline back to the first vertex. A bulge
        // belongs to the segment that leaves its vertex, so the last bulge of an open polyline is
        // not used.
        const PolylineVertex& to = vertices[(i + 1) % count];
        const FittedCurve segment = BulgeSegment(from.at, to.at, from.bulge, tolerance);
        // One faulty segment fails the whole polyline: its result is returned as it is and the
        // pieces gathered so far are dropped. Callers must look at the fault before they use the
        // pieces.
        if (segment.fault != CurveFault::None) return segment;
        split.pieces.insert(split.pieces.end(), segment.pieces.begin(), segment.pieces.end());
        split.deviation = std::fmax(split.deviation, segment.deviation);
    }
    return split;
}

// The result is never marked as a whole circle, which is what lets MapDrawing pass on half circles
// as arcs.
Shape ShapeOfPiece(const Segment& piece) {
    if (piece.kind == Segment::Kind::Line) return {piece, false};
    const ArcDegrees degrees = CounterClockwiseDegrees(piece);
    return ArcShape(piece.centre, piece.radius, degrees.start, degrees.end);
}

Bounds ShapeBounds(const std::vector<PathShape>& shapes) {
    Bounds bounds;
    for (const PathShape& path : shapes) {
        const Segment& segment = path.shape.segment;
        // Whole circles come first because their equal ends give no usable sweep.
        if (path.shape.wholeCircle) {
            bounds.AddArc(segment.centre, segment.radius, 0, 360);
        } else if (segment.kind == Segment::Kind::Line) {
            bounds.Add(segment.start);
            bounds.Add(segment.end);
        } else {
            const ArcDegrees degrees = CounterClockwiseDegrees(segment);
            double sweep = degrees.end - degrees.start;
            // An arc from 300 to 30 degrees has a difference of -270, which becomes a sweep of 90.
            // AddArc is given this sweep and not the end direction.
            if (sweep <= 0) sweep += 360;
            bounds.AddArc(segment.centre, segment.radius, degrees.start, sweep);
        }
    }
    return bounds;
}

// Reads two numbers with strtod and skips blanks and commas before each. "5,-2" and "5 -2" both
// give 5 and -2, while "5", "5,-2,1" and "5,-2 mm" give nothing.
std::optional<std::pair<double, double>> ParseDepthNote(const std::string& text) {
    const char* cursor = text.c_str();
    double values[2];
    for (double& value : values) {
        while (*cursor == ' ' || *cursor == '\t' || *cursor == ',') ++cursor;
        char* end = nullptr;
        value = std::strtod(cursor, &end);
        // strtod leaves end at cursor when it finds no number, as with an empty text or one that
        // stops after the first value.
        if (end == cursor) return std::nullopt;
        cursor = end;
    }
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    if (*cursor != '\0') return std::nullopt;
    return std::make_pair(values[0], values[1]);
}

std::optional<int> PenOf(const Attributes& attributes, const MappingOptions& options) {
    // With pens from layers the colour is not consulted at all. A mapped layer comes before the
    // rule that a layer named by one digit, 1 to 9, is that pen.
    if (options.penFromLayer) {
        const std::string layer = UpperCase(attributes.layer);
        if (auto mapped = options.layerPens.find(layer); mapped != options.layerPens.end()) {
            return mapped->second;
        }
        if (layer.size() == 1 && layer[0] >= '1' && layer[0] <= '9') return layer[0] - '0';
        return std::nullopt;
    }
    if (auto mapped = options.colourPens.find(attributes.colour);
        mapped != options.colourPens.end()) {
        return mapped->second;
    }
    // This stands before the plain rule below: once set, it gives colour 3 this pen and not pen 3,
    // unless colourPens maps colour 3 itself.
    if (options.everyColourPen) return options.everyColourPen;
    if (attributes.colour >= 1 && attributes.colour <= 9) return attributes.colour;
    return std::nullopt;
}

Drawing MapDrawing(const DxfContent& content, const MappingOptions& options) {
    Drawing drawing;
    // The maps and the set gather repeats, so ten figures with the same unmapped colour and layer
    // make one entry with the count 10, and a line type is reported once. The entries come out
    // sorted, not in drawing order.
    std::map<std::pair<int, std::string>, int> badColours;  // colour, layer → figures
    std::map<std::string, int> unmappedLayers;              // layer → figures
    std::set<std::string> unknownLineTypes;
    for (const DrawingShape& figure : content.shapes) {
        PathShape path;
        path.shape = figure.shape;
        // A missing pen does not end the checks: the line type is still looked up, so a figure
        // with both problems has both reported.
        bool usable = true;
        if (const std::optional<int> pen = PenOf(figure.attributes, options)) {
            path.pen = *pen;
        } else if (options.penFromLayer) {
            ++unmappedLayers[figure.attributes.layer];
            usable = false;
        } else {
            ++badColours[{figure.attributes.colour, figure.attributes.layer}];
            usable = false;
        }
        if (auto role = RoleOf(UpperCase(figure.attributes.lineType), content, options)) {
            path.role = *role;
        } else {
            unknownLineTypes.insert(figure.attributes.lineType);
            usable = false;
        }
        if (!figure.shape.wholeCircle) {
            if (usable) drawing.shapes.push_back(path);
        } else if (options.cutCircles) {
            if (!usable) continue;
            const Segment& circle = figure.shape.segment;
            // Just the shape is replaced for each half, so both halves keep the pen and role found
            // above.
            for (const Segment& half : HalfCircles(circle.centre, circle.radius)) {
                path.shape = ShapeOfPiece(half);
                drawing.shapes.push_back(path);
            }
        } else {
            // Handed over for the host's picture only: it needs no pen the converter knows.
            drawing.shapes.push_back(path);
        }
    }
    for (const auto& [what, count] : badColours) {
        drawing.withoutPen.push_back({std::to_string(what.first), what.second, count});
    }
    for (const auto& [layer, count] : unmappedLayers)
        drawing.withoutPen.push_back({layer, layer, count});
    for (const std::string& lineType : unknownLineTypes) {
        drawing.errors.push_back("line type " + lineType +
                                 " is neither continuous nor dashed or dotted: give --line-type " +
                                 lineType + "=cutting or =rapid");
    }

    const std::string depthLayer = UpperCase(options.depthLayer);
    for (const DrawingText& text : content.texts) {
        // A text on the depth layer becomes a depth note or an error and does not appear among the
        // ordinary texts.
        if (UpperCase(text.attributes.layer) != depthLayer) {
            drawing.texts.push_back(text);
            continue;
        }
        const auto values = ParseDepthNote(text.utf8);
        if (!values) {
            drawing.errors.push_back("the text \"" + text.utf8 + "\" at " + PointText(text.anchor) +
                                     " on layer " + text.attributes.layer +
                                     " is no depth note \"start height,depth\"");
            continue;
        }
        DepthNote note;
        // The anchor is in millimetres already, unlike the two numbers, which come straight from
        // the text. At 25.4 millimetres per unit a written depth of -0.5 becomes -12.7.
        note.at = text.anchor;
        // The notes are written in the drawing's units, as its figures are.
        note.startHeight = values->first * content.scale.millimetresPerUnit;
        note.depth = values->second * content.scale.millimetresPerUnit;
        note.utf8 = text.utf8;
        drawing.depthNotes.push_back(note);
    }
    return drawing;
}

DrawnTabs TakeTabMarks(DxfContent& content, const std::string& layer) {
    DrawnTabs tabs;
    const std::string name = UpperCase(layer);
    // The predicate records a figure as well as choosing it for removal, which works because
    // erase_if calls it once for each figure. A second call for the same layer would find nothing.
    std::erase_if(content.shapes, [&](const DrawingShape& figure) {
        if (UpperCase(figure.attributes.layer) != name) return false;
        const Segment& segment = figure.shape.segment;
        if (segment.kind == Segment::Kind::Line && !figure.shape.wholeCircle) {
            tabs.lines.push_back(segment);
        } else {
            ++tabs.others;
        }
        return true;
    });
    std::erase_if(content.points, [&](const DrawingPoint& point) {
        if (UpperCase(point.attributes.layer) != name) return false;
        tabs.points.push_back(point.at);
        return true;
    });
    // The points taken are no longer left out.
    if (!tabs.points.empty()) {
        // find, unlike the index operator, adds no entry when points were not counted. Of 5
        // counted points, 3 taken leave 2; when all are taken the entry goes, so that no count of
        // 0 remains.
        const auto counted = content.leftOut.find("POINT");
        if (counted != content.leftOut.end()) {
            counted->second -= static_cast<int>(tabs.points.size());
            if (counted->second <= 0) content.leftOut.erase(counted);
        }
    }
    return tabs;
}

}  // namespace kopa::tools
