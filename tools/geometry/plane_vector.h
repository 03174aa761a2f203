// Points taken as vectors: the arithmetic the curve geometry is written in.
#pragma once

#include <cmath>

#include "geometry/geometry.h"

namespace kopa::tools {

inline Point Sum(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point Difference(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point Scaled(Point a, double s) { return {a.x * s, a.y * s}; }
inline double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
// Without hypot's care for overflow, as Distance.
inline double Length(Point a) { return std::sqrt(Dot(a, a)); }
inline Point LeftNormal(Point a) { return {-a.y, a.x}; }
inline Point RightNormal(Point a) { return {a.y, -a.x}; }

// A number the geometry can compute with: finite, and small enough that its products and
// sums cannot overflow (a drawing in millimetres never comes near).
inline bool Computable(double v) { return std::isfinite(v) && std::fabs(v) <= 1e100; }
inline bool Computable(Point p) { return Computable(p.x) && Computable(p.y); }

}  // namespace kopa::tools
