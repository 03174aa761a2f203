// The offset's oracle for the tests: Clipper 1, which offsets polygons, on contours flattened
// finely, and the Hausdorff distance between its answer and ours.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <polyclipping/clipper.hpp>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/plane_vector.h"
#include "geometry/segment.h"
#include "offset/offset.h"

namespace kopa::tools {

// The oracle's flattening and the bounds its answer must meet, in mm.
inline constexpr double kFlattening = 0.0001;
// Compared with the Hausdorff distance between our paths and Clipper's; ten times the flattening,
// so the chords' own error fits well inside it.
inline constexpr double kOracleAgreement = 0.001;
inline constexpr double kGougeSlack = 0.001;
// Clipper works in whole numbers: one unit is 1e-7 mm, so the flattening of 0.0001 mm is still
// 1000 units and rounding to the grid is lost in it.
inline constexpr double kClipperUnitsPerMillimetre = 1e7;
// Distances are measured from the samples to whole segments, not to other samples, so a peak
// between two samples is underrated by at most half this spacing.
inline constexpr double kHausdorffSpacing = 0.05;

// The shoelace sum: positive for a counter-clockwise ring, negative for a clockwise one. The last
// point is joined to the first, so the ring must not need an open end.
inline double SignedAreaOf(const std::vector<Point>& points) {
    double area = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        area += Cross(points[i], points[(i + 1) % points.size()]);
    }
    return area / 2;
}

// Points along the segments, no chord farther than `flattening` from them.
inline std::vector<Point> Flattened(const std::vector<Segment>& segments, double flattening) {
    std::vector<Point> points;
    for (const Segment& segment : segments) {
        // Only the start is added, since the end is the next segment's start; the last end is left
        // out, which suits closed contours alone.
        points.push_back(segment.start);
        if (segment.kind == Segment::Kind::Line) continue;
        // A chord over the angle s lies r(1 - cos(s/2)) from its arc, solved here for s. Radius 10
        // with 0.0001 gives about 0.00894 rad, so a half circle takes 352 chords. The radius must
        // be at least half the flattening, or acos has no answer.
        const double step = 2 * std::acos(1 - flattening / segment.radius);
        double sweep = SweepRadians(segment, EqualEnds::NoTurn);
        // An arc whose ends coincide is taken as the full circle, not as nothing.
        if (sweep == 0) sweep = 2 * kPi;
        const int steps = static_cast<int>(std::ceil(sweep / step));
        const Point u = Difference(segment.start, segment.centre);
        for (int k = 1; k < steps; ++k) {
            const double a = sweep * k / steps * (segment.clockwise ? -1 : 1);
            points.push_back(Sum(segment.centre, Point{u.x * std::cos(a) - u.y * std::sin(a),
                                                       u.x * std::sin(a) + u.y * std::cos(a)}));
        }
    }
    return points;
}

// Points along the segments no farther apart than `spacing`.
inline std::vector<Point> Sampled(const std::vector<Segment>& segments, double spacing) {
    std::vector<Point> points;
    for (const Segment& segment : segments) {
        double length = Length(segment, EqualEnds::NoTurn);
        if (segment.kind == Segment::Kind::Arc && length == 0) length = 2 * kPi * segment.radius;
        // At least one step, so a segment of no length still gives its point and the share below
        // never divides by zero.
        const int steps = std::max(1, static_cast<int>(std::ceil(length / spacing)));
        // Both ends are included, so joints come twice; that changes no maximum or minimum taken
        // over the samples.
        for (int k = 0; k <= steps; ++k) {
            const double share = static_cast<double>(k) / steps;
            if (segment.kind == Segment::Kind::Line) {
                points.push_back(
                    Sum(segment.start, Scaled(Difference(segment.end, segment.start), share)));
                continue;
            }
            const double sweep = length / segment.radius;
            const double a = sweep * share * (segment.clockwise ? -1 : 1);
            const Point u = Difference(segment.start, segment.centre);
            points.push_back(Sum(segment.centre, Point{u.x * std::cos(a) - u.y * std::sin(a),
                                                       u.x * std::sin(a) + u.y * std::cos(a)}));
        }
    }
    return points;
}

// A contour of a figure and the side the part's material is on.
struct FigureContour {
    std::vector<Segment> segments;
    bool material = true;  // an outline or island (cut outside) or else a hole (cut inside)
};

// Clipper's offset of the figure flattened: the material grown by the distance.
inline ClipperLib::Paths ClipperOffsetOf(const std::vector<FigureContour>& figure,
                                         double distance) {
    ClipperLib::ClipperOffset clipper;
    clipper.ArcTolerance = kFlattening * kClipperUnitsPerMillimetre;
    // Clipper takes the outermost path for material: a figure that is a hole outermost is
    // given as its waste, shrunk.
    const bool waste = !figure.front().material;
    // The first contour decided `waste`, so the outermost one must come first. With a hole
    // outermost, the hole runs counter-clockwise and its islands clockwise; with an outline
    // outermost, the outline runs counter-clockwise and its holes clockwise.
    for (const FigureContour& contour : figure) {
        std::vector<Point> points = Flattened(contour.segments, kFlattening);
        // The region offset counter-clockwise, its holes clockwise.
        if ((SignedAreaOf(points) > 0) != (contour.material != waste)) {
            std::reverse(points.begin(), points.end());
        }
        ClipperLib::Path path;
        for (const Point p : points) {
            path.push_back(
                {static_cast<ClipperLib::cInt>(std::llround(p.x * kClipperUnitsPerMillimetre)),
                 static_cast<ClipperLib::cInt>(std::llround(p.y * kClipperUnitsPerMillimetre))});
        }
        clipper.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    }
    ClipperLib::Paths solution;
    // Shrinking the waste is growing the material: a hole of radius 10 at distance 2.5 comes back
    // as a ring of radius 7.5, and an island in it grows.
    clipper.Execute(solution, (waste ? -distance : distance) * kClipperUnitsPerMillimetre);
    return solution;
}

inline std::vector<Segment> ClipperSegments(const ClipperLib::Paths& paths) {
    std::vector<Segment> segments;
    for (const ClipperLib::Path& path : paths) {
        for (std::size_t i = 0; i < path.size(); ++i) {
            const ClipperLib::IntPoint& a = path[i];
            // Clipper's closed paths don't repeat their first point, so the closing edge is made
            // by wrapping round.
            const ClipperLib::IntPoint& b = path[(i + 1) % path.size()];
            segments.push_back(
                LineSegment({static_cast<double>(a.X) / kClipperUnitsPerMillimetre,
                             static_cast<double>(a.Y) / kClipperUnitsPerMillimetre},
                            {static_cast<double>(b.X) / kClipperUnitsPerMillimetre,
                             static_cast<double>(b.Y) / kClipperUnitsPerMillimetre}));
        }
    }
    return segments;
}

// The distance to the nearest of many segments, looked up in a grid of square cells.
class NearestSegments {
  public:
    NearestSegments(const std::vector<Segment>& segments, double cell)
        : segments_(segments), cell_(cell) {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const Segment& s = segments[i];
            Bounds bounds;
            bounds.Add(s.start);
            bounds.Add(s.end);
            if (s.kind == Segment::Kind::Arc) {
                // The ends alone would miss an arc's bulge. AddArc is given the counter-clockwise
                // start, which for a clockwise arc is its end.
                const Point counterClockwiseStart = s.clockwise ? s.end : s.start;
                bounds.AddArc(s.centre, s.radius, DirectionDegrees(s.centre, counterClockwiseStart),
                              ArcSweepDegrees(s.centre, s.start, s.end, s.clockwise));
            }
            // Entered in every cell its bounding box meets: more than the segment passes through,
            // but none that it does is left out.
            for (long x = Cell(bounds.minX); x <= Cell(bounds.maxX); ++x) {
                for (long y = Cell(bounds.minY); y <= Cell(bounds.maxY); ++y) {
                    cells_[{x, y}].push_back(i);
                }
            }
            all_.Add({bounds.minX, bounds.minY});
            all_.Add({bounds.maxX, bounds.maxY});
        }
    }

    double DistanceTo(Point p) const {
        double best = HUGE_VAL;
        const long cx = Cell(p.x);
        const long cy = Cell(p.y);
        // Enough rings to reach the farthest side of the box round all segments, so a far-off
        // point still finds its nearest one.
        const long reach = Cell(std::max({all_.maxX - p.x, p.x - all_.minX, all_.maxY - p.y,
                                          p.y - all_.minY, 0.0})) +
                           2;
        // Square rings of cells are searched outwards from the point's own. With cells of 1 mm and
        // a best of 1.5, ring 2 is still searched (1.5 > 1) and ring 3 is not (1.5 <= 2).
        for (long ring = 0; ring <= reach; ++ring) {
            // Every cell of the ring is at least (ring - 1) cells away.
            if (best <= (static_cast<double>(ring) - 1) * cell_) break;
            for (long x = cx - ring; x <= cx + ring; ++x) {
                for (long y = cy - ring; y <= cy + ring; ++y) {
                    // Only the rim of the square; its inside was searched by the smaller rings.
                    if (std::labs(x - cx) != ring && std::labs(y - cy) != ring) continue;
                    const auto found = cells_.find({x, y});
                    if (found == cells_.end()) continue;
                    for (const std::size_t i : found->second) {
                        best = std::min(best, DistanceToSegments({segments_[i]}, p));
                    }
                }
            }
        }
        return best;
    }

  private:
    // Floor, not a bare cast: -0.3 must fall in cell -1. Truncated to 0 it would make that cell
    // two wide and break the ring's bound.
    long Cell(double v) const { return static_cast<long>(std::floor(v / cell_)); }

    // Held by reference, with the grid keeping indices into it: the caller's vector must outlive
    // this object and stay unchanged.
    const std::vector<Segment>& segments_;
    double cell_;
    struct CellHash {
        std::size_t operator()(const std::pair<long, long>& cell) const {
            return std::hash<long>()(cell.first * 1000003L ^ cell.second);
        }
    };
    std::unordered_map<std::pair<long, long>, std::vector<std::size_t>, CellHash> cells_;
    Bounds all_;
};

// Measured both ways, because one way alone misses a loop that only the other side has: each point
// of ours may lie near theirs while a whole path of theirs has no match.
inline double HausdorffDistance(const std::vector<Segment>& ours,
                                const std::vector<Segment>& theirs) {
    // The cell's size affects only the speed, not the answer.
    constexpr double kCell = 1.0;  // mm
    const NearestSegments nearOurs(ours, kCell);
    const NearestSegments nearTheirs(theirs, kCell);
    double farthest = 0;
    for (const Point p : Sampled(ours, kHausdorffSpacing)) {
        farthest = std::max(farthest, nearTheirs.DistanceTo(p));
    }
    for (const Point p : Sampled(theirs, kHausdorffSpacing)) {
        farthest = std::max(farthest, nearOurs.DistanceTo(p));
    }
    return farthest;
}

}  // namespace kopa::tools
