// The drawing as kopa-host reads it: lines, counter-clockwise arcs and full circles with their
// pen and role (every other curve already made into lines and arcs), texts, and depth notes,
// in the order of the DXF file.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "curves/curve_pieces.h"
#include "geometry/geometry.h"
#include "kopa_host/dxf/drawing_units.h"
#include "text/wording.h"

namespace kopa::tools {

// A figure in drawing millimetres, before pens and roles are given to it: its segment, or a
// whole circle.
struct Shape {
    Segment segment;
    // Handed over as the host's own full-circle record unless it is cut; its segment is the
    // arc from 0 degrees round to 0 degrees.
    bool wholeCircle = false;
};

Shape LineShape(Point from, Point to);
Shape ArcShape(Point centre, double radius, double startDegrees, double endDegrees);
Shape CircleShape(Point centre, double radius);

struct PolylineVertex {
    Point at;
    double bulge = 0;  // tangent of a quarter of the segment's angle; negative turns clockwise
};

// The lines and arcs of a polyline, in its order and direction. A bulge whose bow stays
// within a tenth of the tolerance is a straight line, an arc too flat for the converter's
// floats a run of lines within the tolerance; repeated vertices draw nothing.
FittedCurve SplitPolyline(const std::vector<PolylineVertex>& vertices, bool closed,
                          double tolerance = kDefaultCurveTolerance);

// A piece as the drawing holds its figures: an arc counter-clockwise (a clockwise one from its
// end back to its start) with its ends put on its circle at their directions from the centre,
// where the host's records, which give an arc by its directions, put them.
Shape ShapeOfPiece(const Segment& piece);

// How a figure's DXF attributes look once blocks and layers are resolved.
struct Attributes {
    std::string layer;
    int colour = 7;        // ACI colour number 1 to 255
    std::string lineType;  // upper case, e.g. CONTINUOUS, DASHED
};

struct DrawingShape {
    Shape shape;
    Attributes attributes;
};

struct DrawingText {
    Point at;      // start of the text's base line
    Point anchor;  // the point the text was placed by (its alignment point)
    double height = 0;
    double angleDegrees = 0;
    std::string utf8;
    Attributes attributes;
};

// A POINT entity where it is placed. Points are counted as left out of the path; only the
// tab layer takes them, as marks.
struct DrawingPoint {
    Point at;
    Attributes attributes;
};

// A layer as its record in the LAYER table leaves it.
struct LayerState {
    std::string name;  // as the drawing spells it
    bool off = false;
    bool frozen = false;
    bool locked = false;
};

// What the DXF reader found, in millimetres, with everything it could not take counted.
struct DxfContent {
    std::map<std::string, LayerState> layers;  // upper-case name → its record's state
    // Entities left out as the CAD program hides them: (layer, "off", "frozen" or
    // "invisible") → how many.
    std::map<std::pair<std::string, std::string>, int> hidden;
    DrawingScale scale;              // from the drawing's units to millimetres
    std::vector<std::string> notes;  // what the run should know of how the drawing was read
    std::vector<DrawingShape> shapes;
    std::vector<DrawingText> texts;
    std::vector<DrawingPoint> points;
    std::map<std::string, bool> dashedLineTypes;  // line-type table: name → has dashes
    std::map<std::string, int> leftOut;           // entity name → how many were not taken
    std::vector<std::string> refusals;            // why figures could not be taken
    int zeroLengthCurves = 0;                     // curves that stay on one point
    // Figures, texts, inserts and array cells placed, each piece of a fitted curve counted.
    std::size_t placedItems = 0;
};

enum class PathRole { Cutting, Rapid };

struct MappingOptions {
    // A full circle becomes two half arcs, which the converter cuts; else it is handed over
    // as the host's full-circle record, which the converter passes by.
    bool cutCircles = true;
    bool penFromLayer = false;
    std::map<std::string, int> layerPens;  // upper-case layer name → pen
    std::map<int, int> colourPens;         // colour number → pen, beside 1 to 9
    // A machine profile's pen for every colour that --colour-pen does not give one.
    std::optional<int> everyColourPen;
    std::map<std::string, PathRole> lineTypeRoles;  // upper-case line type → role
    std::string depthLayer = "DEPTH";
};

struct PathShape {
    Shape shape;
    int pen = 1;
    PathRole role = PathRole::Cutting;
};

struct DepthNote {
    Point at;
    double startHeight = 0;
    double depth = 0;
    std::string utf8;
};

// Figures that no pen takes: a colour beyond 9 that is not mapped, or a layer without a pen
// when pens come from the layers. They stop the run as a missing pen of the machining
// information file does.
struct WithoutPen {
    std::string source;  // the colour number, or the layer name
    std::string layer;
    int figures = 0;
};

struct Drawing {
    std::vector<PathShape> shapes;
    std::vector<WithoutPen> withoutPen;
    std::vector<DrawingText> texts;
    std::vector<DepthNote> depthNotes;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;  // the drawing cannot be handed over while there are any
};

// The extent of the figures, arcs and circles with their whole curve.
Bounds ShapeBounds(const std::vector<PathShape>& shapes);

// The pen a figure of these attributes is cut with: its colour 1 to 9 or one mapped to a
// pen, or its layer; nothing when neither gives one.
std::optional<int> PenOf(const Attributes& attributes, const MappingOptions& options);

// Gives every figure its pen and role and turns the texts on the depth layer into depth
// notes, where they stand.
Drawing MapDrawing(const DxfContent& content, const MappingOptions& options);

// The figures of the tab layer, taken out of the drawing so that they are never cut: its
// lines and points mark tabs; its other figures (arcs, circles, curves) mark nothing.
struct DrawnTabs {
    std::vector<Segment> lines;
    std::vector<Point> points;
    int others = 0;
};
DrawnTabs TakeTabMarks(DxfContent& content, const std::string& layer);

// "start height,depth" (a comma or blanks between them) as two numbers.
std::optional<std::pair<double, double>> ParseDepthNote(const std::string& text);

// "(x, y)" to a thousandth of a millimetre, as kopa-host's reports give points.
std::string MillimetrePoint(Point p);

}  // namespace kopa::tools
