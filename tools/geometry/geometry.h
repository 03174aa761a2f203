// Plane geometry shared by the companion programs: points, counter-clockwise arcs and the
// affine maps that place a block where it is inserted.
#pragma once

#include <cmath>
#include <optional>

namespace kopa::tools {

inline constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x = 0;
    double y = 0;
};

// Without hypot's care for overflow, which numbers below 1e100 do not need (see Computable):
// the fit and the tour measure millions of distances.
inline double Distance(Point a, Point b) {
    const double x = a.x - b.x;
    const double y = a.y - b.y;
    return std::sqrt(x * x + y * y);
}

// The point of the circle around `centre` in the direction `degrees`, counter-clockwise from
// the x axis.
Point PointOnCircle(Point centre, double radius, double degrees);

// Direction of `p` seen from `centre`, in degrees from 0 up to (not including) 360.
double DirectionDegrees(Point centre, Point p);

// Sweep of an arc around `centre` from `from` to `to`, in degrees, 0 < sweep <= 360:
// counter-clockwise, or clockwise when `clockwise`. Equal directions are a full turn.
// Kept beside SweepRadians for the pictures and kopa-view's lengths: a half circle's two
// directions differ by exactly 180 here, where the products' sweep lands a step either side
// and would turn the pictures' large-arc flag.
double ArcSweepDegrees(Point centre, Point from, Point to, bool clockwise);

struct Bounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;

    void Add(Point p);
    // The points the arc passes through, its extreme points included.
    void AddArc(Point centre, double radius, double startDegrees, double sweepDegrees);
    double Width() const { return empty ? 0 : maxX - minX; }
    double Height() const { return empty ? 0 : maxY - minY; }
};

// An affine map of the plane: (x, y) → (a x + b y + c, d x + e y + f).
struct Transform {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    Point Apply(Point p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
    // Negative for a map that mirrors.
    double Determinant() const { return a * e - b * d; }
    // This map first, then `outer`.
    Transform Then(const Transform& outer) const;
    // The factor by which lengths grow, when it is the same in every direction: only then
    // does a circle stay a circle.
    std::optional<double> UniformScale() const;
};

Transform Translation(double x, double y);
Transform Rotation(double degrees);  // counter-clockwise about (0, 0)
Transform Scaling(double sx, double sy);

}  // namespace kopa::tools
