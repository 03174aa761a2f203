// Writes small DXF files for the tests, group code by group code, so that each test shows
// exactly which entities, colours, line types and blocks its drawing holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kopa::tools::testing {

struct DxfStyle {
    std::string layer = "0";
    int colour = 1;             // 256 for BYLAYER
    std::string lineType = "";  // empty: none written (BYLAYER)
};

struct DxfVertex {
    double x = 0;
    double y = 0;
    double bulge = 0;
    int flags = 0;  // POLYLINE vertices: 8 added by spline fitting, 16 a spline frame point
};

class DxfBuilder {
  public:
    // A header variable such as $ACADVER or $DWGCODEPAGE.
    DxfBuilder& Variable(const std::string& name, int code, const std::string& value);
    DxfBuilder& LineType(const std::string& name, bool dashed);
    // A negative colour switches the layer off; `flags` 1 freezes it, 4 locks it.
    DxfBuilder& Layer(const std::string& name, int colour, const std::string& lineType,
                      int flags = 0);
    // A block's record, with the units its figures are drawn in (group 70).
    DxfBuilder& BlockRecord(const std::string& name, int units);

    DxfBuilder& Line(double x1, double y1, double x2, double y2, const DxfStyle& style = {});
    DxfBuilder& Arc(double cx, double cy, double r, double startDegrees, double endDegrees,
                    const DxfStyle& style = {});
    DxfBuilder& Circle(double cx, double cy, double r, const DxfStyle& style = {});
    // Parameters in radians; the major axis's end relative to the centre.
    DxfBuilder& Ellipse(double cx, double cy, double majorX, double majorY, double ratio,
                        double startParameter, double endParameter, const DxfStyle& style = {});
    // A NURBS curve: knots, then control points with their weights (none: all 1).
    DxfBuilder& Spline(int degree, const std::vector<double>& knots,
                       const std::vector<DxfVertex>& controlPoints,
                       const std::vector<double>& weights = {}, const DxfStyle& style = {});
    DxfBuilder& LwPolyline(const std::vector<DxfVertex>& vertices, bool closed,
                           const DxfStyle& style = {});
    // The older form: POLYLINE, VERTEX records, SEQEND. `flags` are the polyline's (group
    // 70) beyond closed, the vertices' flags come from DxfVertex::flags.
    DxfBuilder& Polyline(const std::vector<DxfVertex>& vertices, bool closed,
                         const DxfStyle& style = {}, int flags = 0, int curveType = 0);
    DxfBuilder& Text(double x, double y, double height, const std::string& text,
                     const DxfStyle& style = {});
    DxfBuilder& MText(double x, double y, double height, const std::string& text,
                      const DxfStyle& style = {});
    DxfBuilder& Insert(const std::string& block, double x, double y, double scaleX, double scaleY,
                       double angleDegrees, const DxfStyle& style = {});
    // An insert of the block repeated over an array of cells (a MINSERT).
    DxfBuilder& ArrayInsert(const std::string& block, double x, double y, int columns, int rows,
                            double columnSpacing, double rowSpacing, const DxfStyle& style = {});
    // Any other entity, given as its group codes after the entity name.
    DxfBuilder& Entity(const std::string& name,
                       const std::vector<std::pair<int, std::string>>& groups = {});

    // The following entities go into the block until EndBlock.
    DxfBuilder& BeginBlock(const std::string& name, double baseX = 0, double baseY = 0);
    DxfBuilder& EndBlock();

    std::string Build() const;

  private:
    void Group(int code, const std::string& value);
    void Group(int code, double value);
    void Group(int code, int value);
    void Common(const std::string& name, const DxfStyle& style);

    std::string header_;
    std::string lineTypeTable_;
    std::string layerTable_;
    std::string blockRecordTable_;
    std::string blocks_;
    std::string entities_;
    bool inBlock_ = false;
};

// The name of the block at `level` of a chain of blocks: L1, L2, … Appended, not joined with
// +, which GCC 12 takes for an overlapping copy in release builds.
inline std::string ChainBlockName(int level) {
    std::string name = "L";
    name.append(std::to_string(level));
    return name;
}

}  // namespace kopa::tools::testing
