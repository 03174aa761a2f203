// Holes from circles: a circle of the route (two arcs about one centre, or one full arc)
// whose diameter is a drill's is drilled at its centre instead of milled round, through the
// stock with the drill's point and a breakthrough below the cut's depth. The holes are
// drilled before every milled contour, grouped by drill, each group in a short tour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contours/contour_order.h"
#include "kopa_host/route/route_program.h"

namespace kopa::tools {

// How far a circle's diameter may lie from a drill's and still be drilled by it, mm.
inline constexpr double kDefaultDrillTolerance = 0.05;
// How far the drill's full diameter goes below the cut's depth, mm.
inline constexpr double kDefaultBreakthrough = 0.5;
// The depth of a 118° point below the full diameter, as a share of the diameter.
inline constexpr double kDrillPointShare = 0.3;

struct Drill {
    double diameter = 0;
    std::int16_t pen = 0;
};

struct HoleOptions {
    std::vector<Drill> drills;
    double tolerance = kDefaultDrillTolerance;
    double breakthrough = kDefaultBreakthrough;
    std::optional<double> peck;  // G83's Q: each peck's depth; nothing: G81, one feed down
    bool cannedCycles = false;   // the controller has G81/G83; else the same G00/G01 moves
};

// A circle of the route: its centre and diameter, from the origin.
struct RouteCircle {
    double x = 0;
    double y = 0;
    double diameter = 0;
};

// The circle a contour runs round once, when it is one: one full arc, or two arcs about the
// same centre that end where the contour began.
std::optional<RouteCircle> CircleOfContour(const RouteContour& contour);

// The diameter of a contour of the plan that runs once round one centre, as CircleOfContour
// finds it on the route; nothing for any other. What the route will drill the plan cuts as
// drawn, without the tool's offset or leads.
std::optional<double> DiameterOfCircle(const Contour& contour);

// The drill for a diameter: the nearest one within the tolerance, the first given of equals.
std::optional<Drill> DrillFor(double diameter, const std::vector<Drill>& drills, double tolerance);

// The bottom a hole is drilled to: the cut's depth, less the point and the breakthrough.
float HoleBottom(float depth, double drillDiameter, double breakthrough);

// The holes found, by drill.
struct DrilledGroup {
    Drill drill;
    int count = 0;
};

// Takes the drilled circles out of the program's contours and puts their drilling before the
// first contour, one pen change and one drilling step per drill in the order the drills were
// given; pens left without a contour lose their pen change. Returns the groups drilled.
std::vector<DrilledGroup> DrillHoles(RouteProgram& program, const HoleOptions& options);

// Every circle left in the program's contours bored by a helix instead of milled in passes.
// Returns how many.
int BoreCircles(RouteProgram& program);

// The report's line of a group: "3.300 mm × 4 → pen 2".
std::string DescribeGroup(const DrilledGroup& group);

}  // namespace kopa::tools
