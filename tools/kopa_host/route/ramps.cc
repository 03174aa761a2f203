#include "kopa_host/route/ramps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "depth/depth_passes.h"
#include "geometry/plane_vector.h"
#include "nc/nc_words.h"

namespace kopa::tools {

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;
// Below a thousandth of a millimetre the words of the program cannot tell two points apart:
// a shorter piece is no piece, and a helix may touch its contour by that much.
constexpr double kWordResolution = 0.001;
// The helix diameters tried, as parts of the tool's diameter: down to its radius, so that
// the centre of the helix is always cut.
constexpr double kHelixDiameterParts[] = {1.0, 0.75, 0.5};
// A length that is a whole number of legs or turns, but for the rounding of its sum, needs no
// further one.
constexpr double kWholeCountSlack = 1e-9;
// Arcs are followed in chords of at most this angle where a point is tested inside a contour.
constexpr double kChordDegrees = 2.0;

// The route's arcs whose ends meet are full circles, as the converter reads them.
double Sweep(const Segment& arc) { return SweepRadians(arc, EqualEnds::FullTurn); }
double SweepInDegrees(const Segment& arc) { return Sweep(arc) / kRadiansPerDegree; }
double LengthOf(const Segment& segment) { return Length(segment, EqualEnds::FullTurn); }

Point Rotated(Point v, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The point `along` millimetres on from the segment's start.
Point PointAfter(const Segment& segment, double along) {
    if (segment.kind == Segment::Kind::Line) {
        const double length = LengthOf(segment);
        if (length <= 0) return segment.start;
        const double part = along / length;
        return Sum(segment.start, Scaled(Difference(segment.end, segment.start), part));
    }
    const double turn = (segment.clockwise ? -along : along) / segment.radius;
    return Sum(segment.centre, Rotated(Difference(segment.start, segment.centre), turn));
}

// The stretch of the segment from `from` to `to` millimetres after its start.
Segment Stretch(const Segment& segment, double from, double to) {
    Segment stretch = segment;
    stretch.start = from <= 0 ? segment.start : PointAfter(segment, from);
    stretch.end = to >= LengthOf(segment) ? segment.end : PointAfter(segment, to);
    return stretch;
}

RouteMove MoveOf(const Segment& segment, std::optional<float> z, bool plunge) {
    RouteMove move;
    move.x = segment.end.x;
    move.y = segment.end.y;
    if (segment.kind == Segment::Kind::Arc) {
        move.motion = segment.clockwise ? MotionType::ArcCw : MotionType::ArcCcw;
        move.i = static_cast<float>(segment.centre.x - segment.start.x);
        move.j = static_cast<float>(segment.centre.y - segment.start.y);
    }
    move.z = z;
    move.plunge = plunge;
    return move;
}

// The segments of the path, each with the index of the move it comes from.
struct IndexedSegment {
    Segment segment;
    std::size_t move = 0;
};

std::vector<IndexedSegment> IndexedSegmentsOf(Point start, const std::vector<RouteMove>& moves) {
    std::vector<IndexedSegment> segments;
    Point at = start;
    for (std::size_t index = 0; index < moves.size(); ++index) {
        const RouteMove& move = moves[index];
        if (move.vertical) continue;
        const Point end{move.x, move.y};
        if (move.motion == MotionType::CuttingLine) {
            segments.push_back({LineSegment(at, end), index});
        } else {
            const Point centre{at.x + move.i, at.y + move.j};
            segments.push_back({ArcSegment(centre, Distance(at, centre), at, end,
                                           move.motion == MotionType::ArcCw),
                                index});
        }
        at = end;
    }
    return segments;
}

double PathLength(const std::vector<IndexedSegment>& segments) {
    double length = 0;
    for (const IndexedSegment& piece : segments) length += LengthOf(piece.segment);
    return length;
}

// The path's first `length` millimetres as segments, in its direction.
std::vector<Segment> FirstStretch(const std::vector<IndexedSegment>& segments, double length) {
    std::vector<Segment> stretch;
    double done = 0;
    for (const IndexedSegment& piece : segments) {
        if (length - done < kWordResolution) break;
        const double pieceLength = LengthOf(piece.segment);
        if (pieceLength < kWordResolution) {
            done += pieceLength;
            continue;
        }
        stretch.push_back(Stretch(piece.segment, 0, std::min(pieceLength, length - done)));
        done += pieceLength;
    }
    return stretch;
}

double StretchLength(const std::vector<Segment>& stretch) {
    double length = 0;
    for (const Segment& segment : stretch) length += LengthOf(segment);
    return length;
}

// The stretch as moves that descend evenly with its length from `from` to `to`.
void AppendDescent(const std::vector<Segment>& stretch, float from, float to,
                   std::vector<RouteMove>& moves) {
    const double total = StretchLength(stretch);
    double done = 0;
    for (const Segment& segment : stretch) {
        done += LengthOf(segment);
        const double part = total > 0 ? done / total : 1.0;
        moves.push_back(MoveOf(segment, static_cast<float>(from + (to - from) * part), true));
    }
}

std::vector<Segment> ReversedStretch(const std::vector<Segment>& stretch) {
    std::vector<Segment> reversed;
    for (auto it = stretch.rbegin(); it != stretch.rend(); ++it) reversed.push_back(Reversed(*it));
    return reversed;
}

// Where a pass enters in Z alone: no more than the allowed plunge below its top.
float PlungeTo(const PassHeights& heights, double maxPlunge) {
    return std::max(heights.depth, static_cast<float>(heights.top - maxPlunge));
}

Point Unit(Point v) {
    const double length = Length(v);
    return length > 0 ? Scaled(v, 1 / length) : Point{};
}

// The direction the path leaves its start in.
Point LeavingDirection(const Segment& segment) {
    if (segment.kind == Segment::Kind::Line) return Unit(Difference(segment.end, segment.start));
    const Point radial = Unit(Difference(segment.start, segment.centre));
    const Point left = LeftNormal(radial);
    return segment.clockwise ? Scaled(left, -1) : left;
}

double DistanceToSegment(Point p, const Segment& segment) {
    if (segment.kind == Segment::Kind::Line) {
        const Point run = Difference(segment.end, segment.start);
        const double squared = Dot(run, run);
        const double part =
            squared > 0 ? std::clamp(Dot(Difference(p, segment.start), run) / squared, 0.0, 1.0)
                        : 0.0;
        return Distance(p, Sum(segment.start, Scaled(run, part)));
    }
    const double toCentre = Distance(p, segment.centre);
    if (toCentre > 0) {
        const double sweep = SweepInDegrees(segment);
        const double toPoint = ArcSweepDegrees(segment.centre, segment.start, p, segment.clockwise);
        if (toPoint <= sweep || sweep >= 360) return std::fabs(toCentre - segment.radius);
    }
    return std::min(Distance(p, segment.start), Distance(p, segment.end));
}

// Signed area of a closed path, arcs exactly: positive when it runs counter-clockwise.
double SignedArea(const std::vector<Segment>& path) {
    double area = 0;
    for (const Segment& segment : path) {
        area += Cross(segment.start, segment.end) / 2;
        if (segment.kind == Segment::Kind::Arc) {
            const double sweep = Sweep(segment);
            const double cap = segment.radius * segment.radius * (sweep - std::sin(sweep)) / 2;
            area += segment.clockwise ? -cap : cap;
        }
    }
    return area;
}

// Crossings of a ray to the right of `p` with the path, arcs in short chords.
bool Contains(const std::vector<Segment>& path, Point p) {
    bool inside = false;
    auto crossEdge = [&](Point a, Point b) {
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > p.x) inside = !inside;
        }
    };
    for (const Segment& segment : path) {
        if (segment.kind == Segment::Kind::Line) {
            crossEdge(segment.start, segment.end);
            continue;
        }
        const double sweep = SweepInDegrees(segment);
        const int chords = std::max(1, static_cast<int>(std::ceil(sweep / kChordDegrees)));
        Point from = segment.start;
        for (int chord = 1; chord <= chords; ++chord) {
            const Point to = chord == chords
                                 ? segment.end
                                 : PointAfter(segment, LengthOf(segment) * chord / chords);
            crossEdge(from, to);
            from = to;
        }
    }
    return inside;
}

struct ContourGeometry {
    RouteContour* contour = nullptr;
    Point start;
    std::vector<Segment> segments;
    bool closed = false;
};

// The moves as one pass at `depth` cuts them: over a tab whose top is above the depth at the
// tab's top, the moves in Z alone of the tabs on those passes alone; so that a descent after
// a tab is a move in Z alone the ramp can take.
std::vector<RouteMove> OverTabsAt(const std::vector<RouteMove>& moves, float depth) {
    std::vector<RouteMove> pass;
    for (RouteMove move : moves) {
        if (move.tabTop) {
            const bool overTab = depth < *move.tabTop;
            if (move.vertical && !overTab) continue;
            if (overTab && !move.vertical) move.z = *move.tabTop;
            move.tabTop.reset();
        }
        pass.push_back(move);
    }
    return pass;
}

std::optional<double> ToolDiameterOf(const RampRule& rule, const std::map<int, double>& pens,
                                     int pen) {
    if (rule.toolDiameter) return rule.toolDiameter;
    const auto found = pens.find(pen);
    if (found == pens.end()) return std::nullopt;
    return found->second;
}

std::string Millimetres(double value) {
    std::string text = FormatDecimal(static_cast<float>(value));
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// How far the path runs from its start at the pass's depth before a move of a height of its
// own (over a tab) or in Z alone: the stretch a ramp may take.
double ClearLength(const std::vector<IndexedSegment>& segments,
                   const std::vector<RouteMove>& path) {
    double clear = 0;
    std::size_t next = 0;
    for (const IndexedSegment& piece : segments) {
        for (; next < piece.move; ++next) {
            if (path[next].vertical) return clear;
        }
        if (path[piece.move].z) return clear;
        clear += LengthOf(piece.segment);
        next = piece.move + 1;
    }
    return clear;
}

// Back and forth over the first `legLength` of the path, an even number of legs no steeper
// than the ramp, so that the descent from `from` to `to` ends where it began.
void AppendBackAndForth(const std::vector<IndexedSegment>& segments, double legLength, float from,
                        float to, double rampLength, std::vector<RouteMove>& moves) {
    legLength = std::min(legLength, rampLength / 2);
    if (legLength < kWordResolution) return;
    const int legs =
        2 * static_cast<int>(std::ceil(rampLength / (2 * legLength) - kWholeCountSlack));
    const std::vector<Segment> forward = FirstStretch(segments, legLength);
    const std::vector<Segment> backward = ReversedStretch(forward);
    const float descent = from - to;
    for (int leg = 0; leg < legs; ++leg) {
        const float legFrom = from - descent * static_cast<float>(leg) / legs;
        const float legTo =
            leg + 1 == legs ? to : from - descent * static_cast<float>(leg + 1) / legs;
        AppendDescent(leg % 2 == 0 ? forward : backward, legFrom, legTo, moves);
    }
}

}  // namespace

double RampSlope(const RampRule& rule, float step) {
    if (rule.lengthPerStep) return std::fabs(step) / *rule.lengthPerStep;
    return std::tan(rule.angleDegrees.value_or(kDefaultRampDegrees) * kRadiansPerDegree);
}

std::vector<Segment> SegmentsOf(Point start, const std::vector<RouteMove>& moves) {
    std::vector<Segment> segments;
    for (const IndexedSegment& piece : IndexedSegmentsOf(start, moves)) {
        segments.push_back(piece.segment);
    }
    return segments;
}

RampSplit RampDown(Point start, const std::vector<RouteMove>& path, float from, float to,
                   double length) {
    RampSplit split;
    const std::vector<IndexedSegment> segments = IndexedSegmentsOf(start, path);
    double done = 0;
    // The moves the ramp has taken: a move in Z alone after them stays in the rest.
    std::size_t taken = 0;
    std::vector<Segment> stretch;
    for (const IndexedSegment& piece : segments) {
        const double pieceLength = LengthOf(piece.segment);
        const double left = length - done;
        if (left < kWordResolution) break;
        taken = piece.move + 1;
        if (pieceLength <= left + kWordResolution) {
            stretch.push_back(piece.segment);
            done += pieceLength;
            continue;
        }
        // The ramp ends inside this piece: its rest keeps the piece's own Z.
        stretch.push_back(Stretch(piece.segment, 0, left));
        split.rest.push_back(MoveOf(Stretch(piece.segment, left, pieceLength), path[piece.move].z,
                                    path[piece.move].plunge));
        break;
    }
    AppendDescent(stretch, from, to, split.ramp);
    split.rest.insert(split.rest.end(), path.begin() + static_cast<std::ptrdiff_t>(taken),
                      path.end());
    return split;
}

std::vector<RouteMove> RampDescents(Point start, const std::vector<RouteMove>& moves,
                                    float enteredAt, float depth, double slope, double maxPlunge) {
    std::vector<RouteMove> ramped;
    Point at = start;
    float toolZ = enteredAt;
    for (std::size_t index = 0; index < moves.size(); ++index) {
        const RouteMove& move = moves[index];
        if (!move.vertical) {
            ramped.push_back(move);
            at = {move.x, move.y};
            if (move.z) {
                toolZ = *move.z;
            } else if (move.motion == MotionType::CuttingLine) {
                toolZ = depth;
            }
            continue;
        }
        const float target = move.z.value_or(depth);
        const float plungeTo = std::max(target, static_cast<float>(toolZ - maxPlunge));
        if (target >= toolZ || slope <= 0 || plungeTo <= target) {
            ramped.push_back(move);
            toolZ = target;
            continue;
        }
        if (plungeTo < toolZ) {
            RouteMove plunge = move;
            plunge.z = plungeTo;
            ramped.push_back(plunge);
        }
        const std::vector<RouteMove> following(
            moves.begin() + static_cast<std::ptrdiff_t>(index) + 1, moves.end());
        const double rampLength = (plungeTo - target) / slope;
        const std::vector<IndexedSegment> ahead = IndexedSegmentsOf(at, following);
        const double clear = ClearLength(ahead, following);
        if (clear < rampLength) {
            // The next tab comes before the ramp's end: back and forth before it.
            const std::size_t before = ramped.size();
            AppendBackAndForth(ahead, clear, plungeTo, target, rampLength, ramped);
            if (ramped.size() == before) {
                RouteMove rest = move;
                rest.z = target;
                ramped.push_back(rest);
            }
            std::vector<RouteMove> rest =
                RampDescents(at, following, target, depth, slope, maxPlunge);
            ramped.insert(ramped.end(), rest.begin(), rest.end());
            return ramped;
        }
        RampSplit split = RampDown(at, following, plungeTo, target, rampLength);
        ramped.insert(ramped.end(), split.ramp.begin(), split.ramp.end());
        // The rest is taken as it stands; a further descent in it is ramped too.
        std::vector<RouteMove> rest =
            RampDescents(split.ramp.empty() ? at : Point{split.ramp.back().x, split.ramp.back().y},
                         split.rest, target, depth, slope, maxPlunge);
        ramped.insert(ramped.end(), rest.begin(), rest.end());
        return ramped;
    }
    return ramped;
}

PassEntry RampedEntry(Point start, const std::vector<RouteMove>& path, bool closed,
                      const PassHeights& heights, double slope, double maxPlunge) {
    PassEntry entry{PlungeTo(heights, maxPlunge), {}};
    const float descent = entry.plungeTo - heights.depth;
    const std::vector<IndexedSegment> segments = IndexedSegmentsOf(start, path);
    const double pathLength = PathLength(segments);
    if (descent <= 0 || slope <= 0 || pathLength < kWordResolution) {
        entry.plungeTo = heights.depth;
        entry.moves = path;
        return entry;
    }
    const double rampLength = descent / slope;
    const double clear = ClearLength(segments, path);
    if (closed && clear >= rampLength) {
        RampSplit split = RampDown(start, path, entry.plungeTo, heights.depth, rampLength);
        entry.moves = std::move(split.ramp);
        entry.moves.insert(entry.moves.end(), split.rest.begin(), split.rest.end());
        // Once round, the ramped stretch again at the depth: the wedge under the ramp.
        for (const Segment& segment : FirstStretch(segments, rampLength)) {
            entry.moves.push_back(MoveOf(segment, std::nullopt, false));
        }
        return entry;
    }
    AppendBackAndForth(segments, std::min(pathLength, clear), entry.plungeTo, heights.depth,
                       rampLength, entry.moves);
    entry.moves.insert(entry.moves.end(), path.begin(), path.end());
    return entry;
}

std::optional<HelixCircle> FitHelix(Point start, const std::vector<RouteMove>& path,
                                    bool wasteInside, double toolDiameter,
                                    const std::vector<std::vector<Segment>>& walls) {
    const std::vector<Segment> segments = SegmentsOf(start, path);
    if (segments.empty() || !(toolDiameter > 0)) return std::nullopt;
    const Point leaving = LeavingDirection(segments.front());
    const bool counterClockwise = SignedArea(segments) > 0;
    // Inside a counter-clockwise contour lies on the left of its direction.
    const bool wasteOnLeft = wasteInside == counterClockwise;
    const Point towardsWaste = wasteOnLeft ? LeftNormal(leaving) : Scaled(LeftNormal(leaving), -1);
    for (const double part : kHelixDiameterParts) {
        const double radius = toolDiameter * part / 2;
        const Point centre = Sum(start, Scaled(towardsWaste, radius));
        bool clear = true;
        for (const std::vector<Segment>& wall : walls) {
            for (const Segment& segment : wall) {
                if (DistanceToSegment(centre, segment) < radius - kWordResolution) {
                    clear = false;
                    break;
                }
            }
            if (!clear) break;
        }
        if (!clear) continue;
        // Round the circle the way the contour leaves its start: on from there without a turn.
        return HelixCircle{centre, radius, !wasteOnLeft};
    }
    return std::nullopt;
}

PassEntry HelixEntry(const HelixCircle& helix, Point start, const std::vector<RouteMove>& path,
                     const PassHeights& heights, double slope, double maxPlunge) {
    PassEntry entry{PlungeTo(heights, maxPlunge), {}};
    const float descent = entry.plungeTo - heights.depth;
    if (descent <= 0 || slope <= 0) {
        entry.plungeTo = heights.depth;
        entry.moves = path;
        return entry;
    }
    const Point opposite = Difference(Scaled(helix.centre, 2), start);
    const Segment out = ArcSegment(helix.centre, helix.radius, start, opposite, helix.clockwise);
    const Segment back = ArcSegment(helix.centre, helix.radius, opposite, start, helix.clockwise);
    // Whole turns, so that the helix ends where the contour begins.
    const double turn = 2 * kPi * helix.radius;
    const int halves =
        2 * std::max(1, static_cast<int>(std::ceil(descent / slope / turn - kWholeCountSlack)));
    for (int half = 1; half <= halves; ++half) {
        const float z = half == halves
                            ? heights.depth
                            : entry.plungeTo - descent * static_cast<float>(half) / halves;
        entry.moves.push_back(MoveOf(half % 2 == 1 ? out : back, z, true));
    }
    // Once round at the depth: the floor under the last turn.
    entry.moves.push_back(MoveOf(out, std::nullopt, false));
    entry.moves.push_back(MoveOf(back, std::nullopt, false));
    entry.moves.insert(entry.moves.end(), path.begin(), path.end());
    return entry;
}

std::vector<std::string> AddSafeEntries(RouteProgram& program, const RampRule& rule,
                                        MachiningInfo& info,
                                        const std::map<int, double>& penToolDiameters) {
    std::vector<ContourGeometry> contours;
    for (RouteStep& step : program.steps) {
        auto* contour = std::get_if<RouteContour>(&step);
        if (contour == nullptr) continue;
        ContourGeometry geometry;
        geometry.contour = contour;
        geometry.start = {contour->returnX, contour->returnY};
        geometry.segments = SegmentsOf(geometry.start, contour->moves);
        geometry.closed =
            !geometry.segments.empty() && Distance(geometry.segments.back().end, geometry.start) <=
                                              std::max<double>(info.tolerance, kWordResolution);
        contours.push_back(std::move(geometry));
    }
    std::vector<std::vector<Segment>> walls;
    for (const ContourGeometry& geometry : contours) walls.push_back(geometry.segments);

    std::vector<std::string> report;
    for (std::size_t index = 0; index < contours.size(); ++index) {
        ContourGeometry& geometry = contours[index];
        RouteContour& contour = *geometry.contour;
        const double slope = RampSlope(rule, FetchPassTexts(info, contour.pen).step);
        const Point start = geometry.start;
        const bool closed = geometry.closed;
        std::optional<HelixCircle> helix;
        if (rule.helix && closed) {
            // A hole lies inside an odd number of the other closed contours.
            int around = 0;
            for (std::size_t other = 0; other < contours.size(); ++other) {
                if (other != index && contours[other].closed &&
                    Contains(contours[other].segments, start)) {
                    ++around;
                }
            }
            const bool hole = around % 2 == 1;
            const std::string which = "contour " + std::to_string(index + 1) + " (" +
                                      (hole ? "a hole" : "an outline") + " from X" +
                                      Millimetres(start.x) + " Y" + Millimetres(start.y) + ")";
            const std::optional<double> tool = ToolDiameterOf(rule, penToolDiameters, contour.pen);
            if (!tool) {
                report.push_back(which + ": pen " + std::to_string(contour.pen) +
                                 " gives no tool diameter for its helix (section " +
                                 std::to_string(contour.pen) +
                                 "2 or --tool-diameter): it ramps along the contour");
            } else {
                helix = FitHelix(start, contour.moves, hole, *tool, walls);
                if (!helix) {
                    report.push_back(which + ": no helix of " + Millimetres(*tool / 2) + " to " +
                                     Millimetres(*tool) + " mm fits in the waste beside it: it " +
                                     "ramps along the contour");
                }
            }
        }
        const double maxPlunge = rule.maxPlunge;
        // The moves of each pass before the entry: as they stand, or as the contour changes
        // them from pass to pass.
        PassMoves inner = contour.passMoves;
        std::vector<RouteMove> path = contour.moves;
        auto pathOf = [inner, path](const PassHeights& heights) {
            return OverTabsAt(inner ? inner(heights).moves : path, heights.depth);
        };
        if (rule.afterTabsOnly) {
            contour.passMoves = [start, pathOf, slope, maxPlunge](const PassHeights& heights) {
                PassEntry entry;
                entry.plungeTo = heights.depth;
                entry.moves = RampDescents(start, pathOf(heights), heights.depth, heights.depth,
                                           slope, maxPlunge);
                return entry;
            };
        } else if (helix) {
            contour.passMoves = [circle = *helix, start, pathOf, slope,
                                 maxPlunge](const PassHeights& heights) {
                PassEntry entry =
                    HelixEntry(circle, start, pathOf(heights), heights, slope, maxPlunge);
                entry.moves = RampDescents(start, entry.moves, entry.plungeTo, heights.depth, slope,
                                           maxPlunge);
                return entry;
            };
        } else {
            contour.passMoves = [start, pathOf, closed, slope,
                                 maxPlunge](const PassHeights& heights) {
                PassEntry entry =
                    RampedEntry(start, pathOf(heights), closed, heights, slope, maxPlunge);
                entry.moves = RampDescents(start, entry.moves, entry.plungeTo, heights.depth, slope,
                                           maxPlunge);
                return entry;
            };
        }
    }
    return report;
}

}  // namespace kopa::tools
