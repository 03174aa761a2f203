// A picture of a drawing and a tool path in drawing millimetres, written as SVG. The figures
// are scaled to fit a fixed size; a scale bar, a legend and caption lines go below them.
#pragma once

#include <string>
#include <vector>

#include "geometry/geometry.h"

namespace kopa::tools {

struct Style {
    std::string stroke = "#000000";
    double width = 1.0;  // pixels
    std::string dash;    // SVG dash pattern in pixels, empty for a solid line
    std::string fill = "none";
};

class Picture {
  public:
    void AddLine(Point from, Point to, const Style& style);
    void AddArc(Point centre, Point from, Point to, bool clockwise, const Style& style);
    void AddCircle(Point centre, double radius, const Style& style);
    // A text of the drawing: `height` in millimetres, the angle in degrees.
    void AddText(Point at, double height, double angleDegrees, const std::string& utf8,
                 const std::string& colour);
    // A point marked with a dot of fixed size and a label above it, or below it.
    void AddMarker(Point at, const std::string& label, const std::string& colour,
                   bool labelBelow = false);
    // An arrowhead of fixed size with its tip at `at`, pointing along `direction` (drawing
    // coordinates), filled with the style's stroke colour.
    void AddArrow(Point at, Point direction, const Style& style);
    // A ring of fixed size round a point.
    void AddRing(Point at, const Style& style);
    void AddLegend(const Style& style, const std::string& label);
    void AddCaption(const std::string& line);

    std::string ToSvg() const;

  private:
    struct Figure {
        enum class Kind { Line, Arc, Circle, Text, Marker, Arrow, Ring } kind = Kind::Line;
        Point a, b, centre;
        double radius = 0;
        double sweep = 0;  // arcs: degrees, negative for clockwise
        double height = 0;
        double angle = 0;
        bool labelBelow = false;
        std::string text;
        Style style;
    };

    // A new figure of the kind at `a`, in the style, for the caller to complete.
    Figure& Add(Figure::Kind kind, Point a, const Style& style);
    Bounds FigureBounds() const;

    std::vector<Figure> figures_;
    std::vector<std::pair<Style, std::string>> legend_;
    std::vector<std::string> captions_;
};

// The length of a scale bar that fits about `available` millimetres: 1, 2 or 5 times a
// power of ten.
double ScaleBarLength(double available);

}  // namespace kopa::tools
