/*
 * Writes the text of a DXF drawing for the tests, one call per entity, table entry or header
 * variable. The calls append code and value pairs to separate strings for the header, the tables,
 * the blocks and the entities, and return the builder so that they can be chained. Entities pass
 * through Group, which sends them to the open block or, outside one, to the drawing itself. Build
 * then puts the strings into their sections in a fixed order, so only the order within a string
 * follows the order of the calls.
 */
#include "support/dxf_builder.h"

#include <cstdio>

namespace kopa::tools::testing {

namespace {

// A DXF group is two lines, the code and then the value. A value must not hold a line break, or
// the rest of the file would be read out of step.
std::string Pair(int code, const std::string& value) {
    return std::to_string(code) + "\n" + value + "\n";
}

// Twelve significant digits without trailing zeros: 2.5 gives "2.5", 10.0 gives "10" and a third
// 0.333333333333. The longest result, with sign and exponent, is far below 64 characters.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

}  // namespace

// The one place that chooses between a block and the drawing, so each entity method works
// unchanged in both.
void DxfBuilder::Group(int code, const std::string& value) {
    (inBlock_ ? blocks_ : entities_) += Pair(code, value);
}
// The argument's type picks the overload: 0.0 goes through Number and a plain 0 through the one
// for int.
void DxfBuilder::Group(int code, double value) { Group(code, Number(value)); }
void DxfBuilder::Group(int code, int value) { Group(code, std::to_string(value)); }

// Has to come first in an entity, since group 0 ends the one before it. Colour 256 means "by
// layer" in DXF, as does a missing group 62, so it is left out; an empty line type is left out
// likewise.
void DxfBuilder::Common(const std::string& name, const DxfStyle& style) {
    Group(0, name);
    Group(8, style.layer);
    if (style.colour != 256) Group(62, style.colour);
    if (!style.lineType.empty()) Group(6, style.lineType);
}

// The name is written as given, so the caller includes the "$" that DXF variables start with. Only
// variables with a single value fit.
DxfBuilder& DxfBuilder::Variable(const std::string& name, int code, const std::string& value) {
    header_ += Pair(9, name) + Pair(code, value);
    return *this;
}

DxfBuilder& DxfBuilder::LineType(const std::string& name, bool dashed) {
    lineTypeTable_ +=
        Pair(0, "LTYPE") + Pair(2, name) + Pair(70, "0") + Pair(3, name) + Pair(72, "65");
    if (dashed) {
        // Group 73 counts the elements, 40 is the pattern's length and each 49 one element,
        // negative for a gap: 0.5 drawn and 0.25 open make 0.75.
        lineTypeTable_ += Pair(73, "2") + Pair(40, "0.75") + Pair(49, "0.5") + Pair(49, "-0.25");
    } else {
        lineTypeTable_ += Pair(73, "0") + Pair(40, "0");
    }
    return *this;
}

DxfBuilder& DxfBuilder::Layer(const std::string& name, int colour, const std::string& lineType) {
    layerTable_ += Pair(0, "LAYER") + Pair(2, name) + Pair(70, "0") +
                   Pair(62, std::to_string(colour)) + Pair(6, lineType);
    return *this;
}

DxfBuilder& DxfBuilder::Line(double x1, double y1, double x2, double y2, const DxfStyle& style) {
    Common("LINE", style);
    Group(10, x1);
    Group(20, y1);
    Group(30, 0.0);
    Group(11, x2);
    Group(21, y2);
    Group(31, 0.0);
    return *this;
}

// DXF arcs run counterclockwise from the start to the end angle, so 350 to 10 is an arc of 20
// degrees through 0.
DxfBuilder& DxfBuilder::Arc(double cx, double cy, double r, double startDegrees, double endDegrees,
                            const DxfStyle& style) {
    Common("ARC", style);
    Group(10, cx);
    Group(20, cy);
    Group(30, 0.0);
    Group(40, r);
    Group(50, startDegrees);
    Group(51, endDegrees);
    return *this;
}

DxfBuilder& DxfBuilder::Circle(double cx, double cy, double r, const DxfStyle& style) {
    Common("CIRCLE", style);
    Group(10, cx);
    Group(20, cy);
    Group(30, 0.0);
    Group(40, r);
    return *this;
}

// The major axis is given as its end point relative to the centre, the ratio is minor to major,
// and the parameters are in radians. A major axis of (10, 0) with ratio 0.5 has half axes of 10
// and 5.
DxfBuilder& DxfBuilder::Ellipse(double cx, double cy, double majorX, double majorY, double ratio,
                                double startParameter, double endParameter, const DxfStyle& style) {
    Common("ELLIPSE", style);
    Group(10, cx);
    Group(20, cy);
    Group(30, 0.0);
    Group(11, majorX);
    Group(21, majorY);
    Group(31, 0.0);
    Group(40, ratio);
    Group(41, startParameter);
    Group(42, endParameter);
    return *this;
}

// Weights are either empty or at least one per control point, as they are read by the points'
// index. A spline needs points + degree + 1 knots, so a cubic on 4 points takes 8; the caller sees
// to that.
DxfBuilder& DxfBuilder::Spline(int degree, const std::vector<double>& knots,
                               const std::vector<DxfVertex>& controlPoints,
                               const std::vector<double>& weights, const DxfStyle& style) {
    Common("SPLINE", style);
    Group(70, weights.empty() ? 8 : 12);  // planar, and rational when weighted
    Group(71, degree);
    Group(72, static_cast<int>(knots.size()));
    Group(73, static_cast<int>(controlPoints.size()));
    Group(74, 0);
    for (double knot : knots) Group(40, knot);
    for (std::size_t i = 0; i < controlPoints.size(); ++i) {
        Group(10, controlPoints[i].x);
        Group(20, controlPoints[i].y);
        Group(30, 0.0);
        if (!weights.empty()) Group(41, weights[i]);
    }
    return *this;
}

DxfBuilder& DxfBuilder::LwPolyline(const std::vector<DxfVertex>& vertices, bool closed,
                                   const DxfStyle& style) {
    Common("LWPOLYLINE", style);
    Group(90, static_cast<int>(vertices.size()));
    Group(70, closed ? 1 : 0);
    for (const DxfVertex& vertex : vertices) {
        Group(10, vertex.x);
        Group(20, vertex.y);
        // A bulge belongs to the vertex before it and bends the segment that starts there; without
        // one the segment is straight. It is the tangent of a quarter of the arc's angle, so 1 is
        // a half circle.
        if (vertex.bulge != 0) Group(42, vertex.bulge);
    }
    return *this;
}

// The older form, where each vertex is an entity of its own and SEQEND ends the list. The point
// written in the header is only a placeholder. Closing is bit 1 of group 70, joined with the
// caller's flags: closed with flags 4 writes 5.
DxfBuilder& DxfBuilder::Polyline(const std::vector<DxfVertex>& vertices, bool closed,
                                 const DxfStyle& style, int flags, int curveType) {
    Common("POLYLINE", style);
    Group(66, 1);
    Group(10, 0.0);
    Group(20, 0.0);
    Group(30, 0.0);
    Group(70, (closed ? 1 : 0) | flags);
    if (curveType != 0) Group(75, curveType);
    for (const DxfVertex& vertex : vertices) {
        Common("VERTEX", style);
        Group(10, vertex.x);
        Group(20, vertex.y);
        Group(30, 0.0);
        if (vertex.bulge != 0) Group(42, vertex.bulge);
        if (vertex.flags != 0) Group(70, vertex.flags);
    }
    Group(0, "SEQEND");
    Group(8, style.layer);
    return *this;
}

DxfBuilder& DxfBuilder::Text(double x, double y, double height, const std::string& text,
                             const DxfStyle& style) {
    Common("TEXT", style);
    Group(10, x);
    Group(20, y);
    Group(30, 0.0);
    Group(40, height);
    Group(1, text);
    return *this;
}

DxfBuilder& DxfBuilder::MText(double x, double y, double height, const std::string& text,
                              const DxfStyle& style) {
    Common("MTEXT", style);
    Group(10, x);
    Group(20, y);
    Group(30, 0.0);
    Group(40, height);
    Group(71, 7);  // attached at the bottom left
    Group(1, text);
    return *this;
}

DxfBuilder& DxfBuilder::Insert(const std::string& block, double x, double y, double scaleX,
                               double scaleY, double angleDegrees, const DxfStyle& style) {
    Common("INSERT", style);
    Group(2, block);
    Group(10, x);
    Group(20, y);
    Group(30, 0.0);
    Group(41, scaleX);
    Group(42, scaleY);
    Group(50, angleDegrees);
    return *this;
}

DxfBuilder& DxfBuilder::ArrayInsert(const std::string& block, double x, double y, int columns,
                                    int rows, double columnSpacing, double rowSpacing,
                                    const DxfStyle& style) {
    // Insert leaves its entity as the last one written, so the groups that follow still belong to
    // it. With 3 columns 10 apart the block stands at x, x + 10 and x + 20 before any turning.
    Insert(block, x, y, 1, 1, 0, style);
    Group(70, columns);
    Group(71, rows);
    Group(44, columnSpacing);
    Group(45, rowSpacing);
    return *this;
}

// For entities without a method of their own. The caller's groups follow in their given order, so
// a group 8 among them comes after the layer "0" written here and does not replace it.
DxfBuilder& DxfBuilder::Entity(const std::string& name,
                               const std::vector<std::pair<int, std::string>>& groups) {
    Group(0, name);
    Group(8, "0");
    for (const auto& [code, value] : groups) Group(code, value);
    return *this;
}

DxfBuilder& DxfBuilder::BeginBlock(const std::string& name, double baseX, double baseY) {
    // Set before the first group, so that the block's own header goes to the blocks as well. Being
    // a single flag, it allows no block within a block.
    inBlock_ = true;
    Group(0, "BLOCK");
    Group(8, "0");
    Group(2, name);
    Group(70, 0);
    Group(10, baseX);
    Group(20, baseY);
    Group(30, 0.0);
    Group(3, name);
    return *this;
}

DxfBuilder& DxfBuilder::EndBlock() {
    Group(0, "ENDBLK");
    Group(8, "0");
    // Cleared only now, as ENDBLK still belongs to the blocks; the next entity goes to the drawing
    // again.
    inBlock_ = false;
    return *this;
}

// Changes nothing in the builder, so it can be called again after more has been added. The header,
// tables and blocks are left out when empty, while ENTITIES is written even without an entity.
std::string DxfBuilder::Build() const {
    std::string dxf;
    if (!header_.empty())
        dxf += Pair(0, "SECTION") + Pair(2, "HEADER") + header_ + Pair(0, "ENDSEC");
    // Either table brings in both, the other one then being empty.
    if (!lineTypeTable_.empty() || !layerTable_.empty()) {
        dxf += Pair(0, "SECTION") + Pair(2, "TABLES");
        dxf += Pair(0, "TABLE") + Pair(2, "LTYPE") + lineTypeTable_ + Pair(0, "ENDTAB");
        dxf += Pair(0, "TABLE") + Pair(2, "LAYER") + layerTable_ + Pair(0, "ENDTAB");
        dxf += Pair(0, "ENDSEC");
    }
    if (!blocks_.empty())
        dxf += Pair(0, "SECTION") + Pair(2, "BLOCKS") + blocks_ + Pair(0, "ENDSEC");
    dxf += Pair(0, "SECTION") + Pair(2, "ENTITIES") + entities_ + Pair(0, "ENDSEC");
    dxf += Pair(0, "EOF");
    return dxf;
}

}  // namespace kopa::tools::testing
