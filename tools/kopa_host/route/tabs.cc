#include "kopa_host/route/tabs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// Where two elements meet at more than this turn, a tab would stand on a corner.
constexpr double kCornerDegrees = 2.0;
// Arcs tighter than this many tool diameters in radius hold no tab.
constexpr double kSmallArcRadiusInDiameters = 2.0;
// The entry's plunge leaves this many tool diameters free of tabs on either side.
constexpr double kEntryClearanceInDiameters = 1.0;
// A contour whose last end lies this close to its entry is closed.
constexpr double kClosingGap = 0.002;
// Split points are put on the grid of the words that write them, so that an arc's centre
// words are reckoned from the very point the program gives.
constexpr double kWordGrid = 0.001;
// Distances along the path closer than this are the same place.
constexpr double kSamePlace = 1e-9;
// The polygon standing for an arc when telling holes from outlines.
constexpr double kParityStepDegrees = 5.0;

struct Interval {
    double low = 0;
    double high = 0;
};

bool IsArc(const Segment& segment) { return segment.kind == Segment::Kind::Arc; }

// A route's arc with equal ends is a full circle, as the converter cuts it.
double LengthOf(const Segment& segment) { return Length(segment, EqualEnds::FullTurn); }
double Sweep(const Segment& arc) { return SweepRadians(arc, EqualEnds::FullTurn); }

Point PointAlong(const Segment& element, double along) {
    const double length = LengthOf(element);
    if (!IsArc(element)) {
        const double share = length > 0 ? along / length : 0;
        return Sum(element.start, Scaled(Difference(element.end, element.start), share));
    }
    const double radius = element.radius;
    const double start =
        std::atan2(element.start.y - element.centre.y, element.start.x - element.centre.x);
    const double angle = start + (element.clockwise ? -1 : 1) * along / radius;
    return {element.centre.x + radius * std::cos(angle),
            element.centre.y + radius * std::sin(angle)};
}

// The unit direction of travel at the element's start or end.
Point Heading(const Segment& element, bool atEnd) {
    if (!IsArc(element))
        return Scaled(Difference(element.end, element.start),
                      1.0 / Distance(element.end, element.start));
    const Point radial = Difference(atEnd ? element.end : element.start, element.centre);
    const Point tangent = element.clockwise ? Point{radial.y, -radial.x} : LeftNormal(radial);
    return Scaled(tangent, 1.0 / Length(tangent));
}

bool IsCorner(const Segment& before, const Segment& after) {
    const Point in = Heading(before, true);
    const Point out = Heading(after, false);
    const double turn = std::atan2(Cross(in, out), Dot(in, out)) * 180.0 / kPi;
    return std::fabs(turn) > kCornerDegrees;
}

// The places along the path where a tab's centre may stand.
std::vector<Interval> RoomForTabs(const std::vector<Segment>& path, double stretch,
                                  double toolDiameter, double overcut) {
    const double entryClearance = kEntryClearanceInDiameters * toolDiameter;
    const double clearAfterEntry = entryClearance + overcut;
    const double smallArc = kSmallArcRadiusInDiameters * toolDiameter;
    std::vector<Interval> room;
    double total = 0;
    for (const Segment& element : path) total += LengthOf(element);
    auto addRun = [&](double begin, double end) {
        const double low = begin + stretch / 2 + (begin <= kSamePlace ? clearAfterEntry : 0);
        const double high = end - stretch / 2 - (end >= total - kSamePlace ? entryClearance : 0);
        if (low <= high) room.push_back({low, high});
    };
    double along = 0;
    double runBegin = 0;
    for (std::size_t index = 0; index < path.size(); ++index) {
        const Segment& element = path[index];
        const double length = LengthOf(element);
        if (IsArc(element) && element.radius < smallArc) {
            addRun(runBegin, along);
            runBegin = along + length;
        } else if (index > 0 && IsCorner(path[index - 1], element)) {
            addRun(runBegin, along);
            runBegin = along;
        }
        along += length;
    }
    addRun(runBegin, total);
    return room;
}

std::vector<Interval> Intersection(const std::vector<Interval>& a, const std::vector<Interval>& b) {
    std::vector<Interval> both;
    for (const Interval& first : a) {
        for (const Interval& second : b) {
            const Interval common{std::max(first.low, second.low),
                                  std::min(first.high, second.high)};
            if (common.low <= common.high) both.push_back(common);
        }
    }
    return both;
}

// The point of `room` within [low, high] nearest to `wanted`.
std::optional<double> NearestRoom(const std::vector<Interval>& room, double low, double high,
                                  double wanted) {
    std::optional<double> best;
    for (const Interval& interval : room) {
        const double from = std::max(interval.low, low);
        const double to = std::min(interval.high, high);
        if (from > to) continue;
        const double place = std::clamp(wanted, from, to);
        if (!best || std::fabs(place - wanted) < std::fabs(*best - wanted)) best = place;
    }
    return best;
}

// Lengths along the path and along the part's wall beside it, element by element: the same
// where the path runs on the wall.
class WallMeasure {
  public:
    WallMeasure(const std::vector<Segment>& path, const std::vector<double>& wallLengths) {
        double along = 0;
        double wall = 0;
        for (std::size_t index = 0; index < path.size(); ++index) {
            const double length = LengthOf(path[index]);
            ends_.push_back(
                {along, wall, length, wallLengths.empty() ? length : wallLengths[index]});
            along += length;
            wall += ends_.back().wallLength;
        }
        total_ = wall;
    }

    double Total() const { return total_; }

    double ToWall(double along) const {
        for (const Piece& piece : ends_) {
            if (along <= piece.along + piece.length) {
                const double share = piece.length > 0 ? (along - piece.along) / piece.length : 0;
                return piece.wall + std::clamp(share, 0.0, 1.0) * piece.wallLength;
            }
        }
        return total_;
    }

    double ToPath(double wall) const {
        for (const Piece& piece : ends_) {
            if (piece.wallLength > 0 && wall <= piece.wall + piece.wallLength) {
                const double share = std::clamp((wall - piece.wall) / piece.wallLength, 0.0, 1.0);
                return piece.along + share * piece.length;
            }
        }
        return ends_.empty() ? 0 : ends_.back().along + ends_.back().length;
    }

  private:
    struct Piece {
        double along;
        double wall;
        double length;
        double wallLength;
    };
    std::vector<Piece> ends_;
    double total_ = 0;
};

double OnWordGrid(double value) { return std::round(value / kWordGrid) * kWordGrid; }

// The contour's lines and arcs, from the point its passes start at.
std::vector<Segment> PathOf(const RouteContour& contour) {
    std::vector<Segment> path;
    Point at{contour.returnX, contour.returnY};
    for (const RouteMove& move : contour.moves) {
        if (move.vertical) continue;
        Segment element;
        element.start = at;
        element.end = {move.x, move.y};
        if (move.motion != MotionType::CuttingLine) {
            element.kind = Segment::Kind::Arc;
            element.clockwise = move.motion == MotionType::ArcCw;
            element.centre = {at.x + move.i, at.y + move.j};
            element.radius = Distance(element.centre, at);
        }
        path.push_back(element);
        at = element.end;
    }
    return path;
}

// The closed part of a contour's path: from the first point the path comes back to (the end
// of a lead-in, or its start), round to it; what follows (an overcut, a lead-out) runs after.
struct Loop {
    std::size_t first = 0;
    std::size_t last = 0;  // the element that closes it
    double before = 0;     // the length of the path up to it
    double after = 0;      // and after it
};

std::optional<Loop> ClosedLoop(const std::vector<Segment>& path) {
    double before = 0;
    for (std::size_t first = 0; first < path.size(); ++first) {
        for (std::size_t last = first + 1; last < path.size(); ++last) {
            if (Distance(path[last].end, path[first].start) > kClosingGap) continue;
            double after = 0;
            for (std::size_t index = last + 1; index < path.size(); ++index) {
                after += LengthOf(path[index]);
            }
            return Loop{first, last, before, after};
        }
        before += LengthOf(path[first]);
    }
    return std::nullopt;
}

std::vector<Point> Polygon(const std::vector<Segment>& path) {
    std::vector<Point> corners;
    for (const Segment& element : path) {
        corners.push_back(element.start);
        if (!IsArc(element)) continue;
        const double sweepDegrees = Sweep(element) * 180.0 / kPi;
        const int steps = static_cast<int>(std::ceil(sweepDegrees / kParityStepDegrees));
        const double length = LengthOf(element);
        for (int step = 1; step < steps; ++step) {
            corners.push_back(PointAlong(element, length * step / steps));
        }
    }
    return corners;
}

bool Inside(const std::vector<Point>& polygon, Point p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[i];
        const Point b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// The moves of a contour with the stretches [begin, end] along it raised to `top`.
std::vector<RouteMove> MovesOverTabs(const RouteContour& contour, const std::vector<Segment>& path,
                                     const std::vector<Interval>& stretches, float top) {
    std::vector<RouteMove> moves;
    RouteMove rise;
    rise.vertical = true;
    rise.z = top;
    rise.tabTop = top;
    RouteMove descent;
    descent.vertical = true;
    descent.tabTop = top;
    // Beyond the tab the pass cuts into material below the one before it.
    descent.plunge = true;
    bool raised = false;
    double along = 0;
    std::size_t elementIndex = 0;
    for (const RouteMove& move : contour.moves) {
        if (move.vertical) {
            moves.push_back(move);
            continue;
        }
        const Segment& element = path[elementIndex++];
        const double length = LengthOf(element);
        std::vector<double> cuts;
        for (const Interval& stretch : stretches) {
            for (const double end : {stretch.low, stretch.high}) {
                if (end > along + kSamePlace && end < along + length - kSamePlace) {
                    cuts.push_back(end - along);
                }
            }
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.push_back(length);
        double pieceBegin = 0;
        Point pieceStart = element.start;
        for (std::size_t cut = 0; cut < cuts.size(); ++cut) {
            const double pieceEnd = cuts[cut];
            const double middle = along + (pieceBegin + pieceEnd) / 2;
            const bool overTab = std::any_of(stretches.begin(), stretches.end(), [&](auto s) {
                return middle > s.low && middle < s.high;
            });
            if (overTab && !raised) moves.push_back(rise);
            if (!overTab && raised) moves.push_back(descent);
            raised = overTab;
            RouteMove piece = move;
            const bool last = cut + 1 == cuts.size();
            if (!last) {
                const Point end = PointAlong(element, pieceEnd);
                piece.x = OnWordGrid(end.x);
                piece.y = OnWordGrid(end.y);
            }
            if (IsArc(element) && cuts.size() > 1) {
                piece.i = static_cast<float>(element.centre.x - pieceStart.x);
                piece.j = static_cast<float>(element.centre.y - pieceStart.y);
            }
            if (overTab) piece.tabTop = top;
            moves.push_back(piece);
            pieceStart = {piece.x, piece.y};
            pieceBegin = pieceEnd;
        }
        along += length;
    }
    if (raised) moves.push_back(descent);
    return moves;
}

std::string TabComment(Point centre, double width, float top, kopa::NumberForm form) {
    std::string comment = "(TAB ";
    comment.append(Word('X', static_cast<float>(centre.x), form));
    comment.append(" ");
    comment.append(Word('Y', static_cast<float>(centre.y), form));
    comment.append(" ");
    comment.append(Word('W', static_cast<float>(width), form));
    comment.append(" TOP");
    comment.append(Word('Z', top, form).substr(1));
    comment.append(")");
    return comment;
}

// The point at `along` of the whole path, and the unit direction of travel there.
std::pair<Point, Point> PointOnPath(const std::vector<Segment>& path, double along) {
    for (const Segment& element : path) {
        const double length = LengthOf(element);
        if (along <= length) {
            const Point at = PointAlong(element, along);
            Segment rest = element;
            rest.start = at;
            return {at, Heading(IsArc(element) ? rest : element, false)};
        }
        along -= length;
    }
    return {path.back().end, Heading(path.back(), true)};
}

double SignedArea(const std::vector<Point>& polygon) {
    double twice = 0;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        twice += Cross(polygon[j], polygon[i]);
    }
    return twice / 2;
}

// How far along an arc, from its start, the direction from its centre towards `p` lies; past
// its end when outside the sweep.
double AlongArcTowards(const Segment& arc, Point p) {
    const double start = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
    const double towards = std::atan2(p.y - arc.centre.y, p.x - arc.centre.x);
    double turn = (arc.clockwise ? start - towards : towards - start);
    turn = std::fmod(turn + 4 * kPi, 2 * kPi);
    return turn * arc.radius;
}

struct OnPath {
    double along = 0;  // from the path's start
    double distance = 0;
};

// The point of the path nearest to `p`.
OnPath NearestOnPath(const std::vector<Segment>& path, Point p) {
    OnPath best{0, Distance(path.front().start, p)};
    double before = 0;
    for (const Segment& element : path) {
        const double length = LengthOf(element);
        auto consider = [&](double along) {
            along = std::clamp(along, 0.0, length);
            const double distance = Distance(PointAlong(element, along), p);
            if (distance < best.distance) best = {before + along, distance};
        };
        if (IsArc(element)) {
            consider(AlongArcTowards(element, p));
            consider(0);
            consider(length);
        } else if (length > 0) {
            const Point direction = Difference(element.end, element.start);
            consider(Dot(Difference(p, element.start), direction) / length);
        }
        before += length;
    }
    return best;
}

// Where the line from `a` to `b` first crosses the path, along the path.
std::optional<double> Crossing(const std::vector<Segment>& path, Point a, Point b) {
    const Point line = Difference(b, a);
    double before = 0;
    for (const Segment& element : path) {
        const double length = LengthOf(element);
        if (!IsArc(element)) {
            const Point run = Difference(element.end, element.start);
            const double across = Cross(line, run);
            if (std::fabs(across) > kSamePlace) {
                const Point gap = Difference(element.start, a);
                const double onLine = Cross(gap, run) / across;
                const double onElement = Cross(gap, line) / across;
                if (onLine >= 0 && onLine <= 1 && onElement >= 0 && onElement <= 1) {
                    return before + onElement * length;
                }
            }
        } else {
            // |a + t line - centre| = radius, for t within the line.
            const Point gap = Difference(a, element.centre);
            const double aa = Dot(line, line);
            const double bb = 2 * Dot(gap, line);
            const double cc = Dot(gap, gap) - element.radius * element.radius;
            const double discriminant = bb * bb - 4 * aa * cc;
            if (aa > 0 && discriminant >= 0) {
                for (const double sign : {-1.0, 1.0}) {
                    const double t = (-bb + sign * std::sqrt(discriminant)) / (2 * aa);
                    if (t < 0 || t > 1) continue;
                    const double along = AlongArcTowards(element, Sum(a, Scaled(line, t)));
                    if (along <= length) return before + along;
                }
            }
        }
        before += length;
    }
    return std::nullopt;
}

// Where a mark puts its tab on the path: where its line crosses it, else at the nearest point
// to the mark (a line's middle point).
OnPath MarkOnPath(const std::vector<Segment>& path, const DrawnTabMark& mark) {
    if (mark.to) {
        if (const std::optional<double> along = Crossing(path, mark.at, *mark.to)) {
            return {*along, 0};
        }
        return NearestOnPath(path, Scaled(Sum(mark.at, *mark.to), 0.5));
    }
    return NearestOnPath(path, mark.at);
}

}  // namespace

TabPlacement PlaceTabs(const std::vector<Segment>& path, int count, double width,
                       double toolDiameter, double overcut,
                       const std::vector<double>& wallLengths) {
    TabPlacement placement;
    const WallMeasure wall(path, wallLengths);
    const double total = wall.Total();
    const double stretch = width + toolDiameter;
    if (count <= 0) return placement;
    if (total < count * 2 * stretch) {
        placement.tooShort = true;
        placement.leftOut = count;
        return placement;
    }
    // The room and the spacing measured along the wall, so that the tabs stand evenly on it.
    std::vector<Interval> room;
    for (const Interval& interval : RoomForTabs(path, stretch, toolDiameter, overcut)) {
        room.push_back({wall.ToWall(interval.low), wall.ToWall(interval.high)});
    }
    const double spacing = total / count;
    // The phases of evenly spaced tabs that every tab finds room at.
    std::vector<Interval> phases = {{0, spacing}};
    for (int tab = 0; tab < count && !phases.empty(); ++tab) {
        std::vector<Interval> shifted;
        for (const Interval& interval : room) {
            shifted.push_back({interval.low - tab * spacing, interval.high - tab * spacing});
        }
        phases = Intersection(phases, shifted);
    }
    if (const auto phase = NearestRoom(phases, 0, spacing, spacing / 2)) {
        for (int tab = 0; tab < count; ++tab) {
            placement.centres.push_back(wall.ToPath(*phase + tab * spacing));
        }
        return placement;
    }
    // Each tab in its own share of the length, as near its middle as it finds room.
    for (int tab = 0; tab < count; ++tab) {
        const double begin = tab * spacing;
        const auto place = NearestRoom(room, begin + stretch / 2, begin + spacing - stretch / 2,
                                       begin + spacing / 2);
        if (place) {
            placement.centres.push_back(wall.ToPath(*place));
        } else {
            ++placement.leftOut;
        }
    }
    return placement;
}

TabsAdded AddTabs(RouteProgram& program, const TabSettings& settings,
                  const std::function<double(std::int16_t pen)>& toolDiameter,
                  kopa::NumberForm form, const std::vector<DrawnTabMark>& marks) {
    TabsAdded added;
    struct Closed {
        RouteContour* contour;
        int number;
        std::vector<Segment> path;  // the whole contour's
        Loop loop;
        std::vector<Segment> loopPath;
        std::vector<Point> polygon;
    };
    std::vector<Closed> closed;
    int number = 0;
    for (RouteStep& step : program.steps) {
        auto* contour = std::get_if<RouteContour>(&step);
        if (!contour) continue;
        ++number;
        std::vector<Segment> path = PathOf(*contour);
        const std::optional<Loop> loop = ClosedLoop(path);
        if (!loop) continue;
        std::vector<Segment> loopPath(path.begin() + static_cast<long>(loop->first),
                                      path.begin() + static_cast<long>(loop->last) + 1);
        std::vector<Point> polygon = Polygon(loopPath);
        closed.push_back(
            {contour, number, std::move(path), *loop, std::move(loopPath), std::move(polygon)});
    }
    // Each mark to the nearest closed contour within its reach.
    std::vector<std::vector<double>> markedAlong(closed.size());
    std::vector<std::vector<std::size_t>> markedBy(closed.size());
    for (const DrawnTabMark& mark : marks) {
        std::optional<std::size_t> nearest;
        OnPath best;
        for (std::size_t index = 0; index < closed.size(); ++index) {
            const OnPath on = MarkOnPath(closed[index].loopPath, mark);
            const double wallGap =
                settings.besideWall ? toolDiameter(closed[index].contour->pen) / 2 : 0;
            if (on.distance > wallGap + kTabMarkReach) continue;
            if (!nearest || on.distance < best.distance) {
                nearest = index;
                best = on;
            }
        }
        if (!nearest) {
            added.unmatched.push_back(mark);
            continue;
        }
        markedAlong[*nearest].push_back(best.along);
        markedBy[*nearest].push_back(static_cast<std::size_t>(&mark - marks.data()));
    }
    const bool counted = settings.count > 0 || settings.spacing;
    for (std::size_t index = 0; index < closed.size(); ++index) {
        const Closed& candidate = closed[index];
        const bool marked = !markedAlong[index].empty();
        // A contour inside an odd number of others is a hole.
        const Segment& first = candidate.loopPath.front();
        const Point probe = PointAlong(first, LengthOf(first) / 2);
        int enclosing = 0;
        for (const Closed& other : closed) {
            if (&other != &candidate && Inside(other.polygon, probe)) ++enclosing;
        }
        const bool hole = enclosing % 2 == 1;
        // A drawn tab is wanted where it is drawn, on a hole too.
        if (!marked && (!counted || (hole && !settings.onHoles))) continue;
        // The part lies inside an outline and outside a hole.
        const bool counterClockwise = SignedArea(candidate.polygon) > 0;
        const bool partOnLeft = hole != counterClockwise;
        RouteContour& contour = *candidate.contour;
        const double diameter = toolDiameter(contour.pen);
        const double cutDepth = double{contour.startHeight} - contour.depth;
        const double height = settings.height.value_or(
            std::min(kDefaultTabHeightLimit, cutDepth * kDefaultTabHeightShareOfDepth));
        if (height >= cutDepth) {
            added.tooHigh.push_back({candidate.number, height, cutDepth});
            continue;
        }
        const float top = static_cast<float>(contour.depth + height);
        const double stretch = settings.width + diameter;
        TabPlacement placement;
        if (marked) {
            // The stretch must not take in the entry's plunge nor the overcut past it.
            double loopLength = 0;
            for (const Segment& element : candidate.loopPath) loopLength += LengthOf(element);
            for (std::size_t at = 0; at < markedAlong[index].size(); ++at) {
                const double along = markedAlong[index][at];
                if (along - stretch / 2 < candidate.loop.after ||
                    along + stretch / 2 > loopLength) {
                    added.onEntry.push_back(marks[markedBy[index][at]]);
                } else {
                    placement.centres.push_back(along);
                }
            }
            std::sort(placement.centres.begin(), placement.centres.end());
            added.marked += static_cast<int>(placement.centres.size());
        } else {
            // Beside the wall an arc of the path stands for one of half a diameter less radius
            // where the part is on its centre's side, more where not; a rolled corner for none.
            std::vector<double> wallLengths;
            double total = 0;
            for (const Segment& element : candidate.loopPath) {
                double length = LengthOf(element);
                if (settings.besideWall && IsArc(element)) {
                    const bool centreOnPartSide = element.clockwise != partOnLeft;
                    const double wallRadius =
                        element.radius + (centreOnPartSide ? -diameter / 2 : diameter / 2);
                    length = Sweep(element) * std::max(0.0, wallRadius);
                }
                wallLengths.push_back(length);
                total += length;
            }
            const int count =
                settings.count > 0
                    ? settings.count
                    : std::max(1,
                               static_cast<int>(std::ceil(total / *settings.spacing - kSamePlace)));
            // The overcut runs over the loop's beginning at the pass depth: no tab there.
            placement = PlaceTabs(candidate.loopPath, count, settings.width, diameter,
                                  candidate.loop.after, wallLengths);
            if (placement.leftOut > 0) {
                added.leftOut.push_back(
                    {candidate.number, placement.leftOut, placement.tooShort, total, stretch});
            }
        }
        if (placement.centres.empty()) continue;
        std::vector<Interval> stretches;
        for (const double centre : placement.centres) {
            const double along = candidate.loop.before + centre;
            stretches.push_back({along - stretch / 2, along + stretch / 2});
            const auto [onPath, heading] = PointOnPath(candidate.loopPath, centre);
            const Point towardsPart = Scaled(LeftNormal(heading), partOnLeft ? 1.0 : -1.0);
            const Point mark =
                settings.besideWall ? Sum(onPath, Scaled(towardsPart, diameter / 2)) : onPath;
            contour.comments.push_back(TabComment(mark, settings.width, top, form));
        }
        contour.moves = MovesOverTabs(contour, candidate.path, stretches, top);
        added.tabs += static_cast<int>(placement.centres.size());
        ++added.contours;
    }
    return added;
}

}  // namespace kopa::tools
