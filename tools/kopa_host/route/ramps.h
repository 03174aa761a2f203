// Safe entry into the material: every pass of a contour goes down along a ramp on its first
// elements (back and forth where the contour is short), or by a helix in the waste, instead
// of plunging straight down; a closed contour cuts its ramped stretch once more at the
// pass's depth, so that no wedge is left under the ramp.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "geometry/segment.h"
#include "kopa_host/route/route_program.h"
#include "machining_info/machining_info_file.h"

namespace kopa::tools {

// The ramp an entry descends along when no length is given.
inline constexpr double kDefaultRampDegrees = 3;

struct RampRule {
    // The slope: an angle from the horizontal, or the length along which one pass's step is
    // descended; without either, kDefaultRampDegrees.
    std::optional<double> angleDegrees;
    std::optional<double> lengthPerStep;
    // How far a feed move may go straight down into uncut material, millimetres.
    double maxPlunge = 0;
    // Closed contours enter by a helix in the waste, where one fits.
    bool helix = false;
    // Only the descents after holding tabs ramp (--tab-ramp alone): every pass still starts
    // by going straight down.
    bool afterTabsOnly = false;
    // The cutter's diameter for every pen; without it, each pen's section n2.
    std::optional<double> toolDiameter;
};

// The descent per unit of length of a ramp, for a pen whose passes step down by `step`.
double RampSlope(const RampRule& rule, float step);

// The route's moves as segments from the point the path starts at; moves in Z alone are no
// segment. An arc whose ends meet is a full circle, as the converter reads it.
std::vector<Segment> SegmentsOf(Point start, const std::vector<RouteMove>& moves);

// A descent from `from` to `to` along the path from `start`, over its first `length` (the
// whole path where it is shorter): the ramp's moves, at the plunge's feed, with helical arcs
// where the path has arcs; then the rest of the path as it stands.
struct RampSplit {
    std::vector<RouteMove> ramp;
    std::vector<RouteMove> rest;
};
RampSplit RampDown(Point start, const std::vector<RouteMove>& path, float from, float to,
                   double length);

// The pass's moves from `start` with every descent in Z alone into uncut material (after a
// tab) made, beyond the allowed plunge, a ramp along the moves that follow it. The pass was
// entered at `enteredAt`; lines without a Z end of their own cut at `depth`.
std::vector<RouteMove> RampDescents(Point start, const std::vector<RouteMove>& moves,
                                    float enteredAt, float depth, double slope, double maxPlunge);

// A pass entered by a ramp along the path from `start`: forward over the ramp's length, the
// path, and the ramped stretch again at the depth, when the path is closed and long enough;
// else back and forth over its first stretch, ending at the start at the depth, then the path.
PassEntry RampedEntry(Point start, const std::vector<RouteMove>& path, bool closed,
                      const PassHeights& heights, double slope, double maxPlunge);

// The circle a helix entry runs round, touching the contour at its start point where the
// contour leaves it.
struct HelixCircle {
    Point centre;
    double radius = 0;
    bool clockwise = false;
};

// The largest helix of a diameter from the tool's diameter down to its radius that lies in the
// waste beside the contour from `start` (inside it for a hole, outside for an outline) and
// crosses none of `walls`; nothing where none fits.
std::optional<HelixCircle> FitHelix(Point start, const std::vector<RouteMove>& path,
                                    bool wasteInside, double toolDiameter,
                                    const std::vector<std::vector<Segment>>& walls);

// A pass entered by the helix: down round the circle, once round at the depth, then the path.
PassEntry HelixEntry(const HelixCircle& helix, Point start, const std::vector<RouteMove>& path,
                     const PassHeights& heights, double slope, double maxPlunge);

// Every contour of the program entered as the rule says, the tool of a helix from the rule or
// else from `penToolDiameters` (pen → diameter). Moves a contour already changes from pass to
// pass (over tabs) are ramped into as they come. Returns what the run reports: the contours
// that wanted a helix and got a ramp, and why.
std::vector<std::string> AddSafeEntries(RouteProgram& program, const RampRule& rule,
                                        MachiningInfo& info,
                                        const std::map<int, double>& penToolDiameters);

}  // namespace kopa::tools
