#include "kopa_host/route/drilled_holes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "contours/tour_search.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// How far two centres, or an arc's end and the contour's start, may lie apart and still be
// one: the words' thousandths round the start point by up to half of one.
constexpr double kSamePoint = 0.002;

// How far the arcs' turns may add up from one full turn, radians: far below any arc's.
constexpr double kFullTurnTolerance = 1e-3;

bool Near(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by) <= kSamePoint;
}

bool IsArc(const RouteMove& move) {
    return !move.vertical && !move.z && move.motion != MotionType::CuttingLine;
}

// The holes in a short tour from `from`, each a full circle of the tour's contours.
std::vector<RouteHole> InTourOrder(const std::vector<RouteHole>& holes,
                                   const std::vector<double>& diameters, Point from) {
    std::vector<Contour> contours;
    for (std::size_t index = 0; index < holes.size(); ++index) {
        const Point centre{holes[index].x, holes[index].y};
        const double radius = diameters[index] / 2;
        const Point onCircle{centre.x + radius, centre.y};
        Contour contour;
        contour.closed = true;
        Piece piece;
        static_cast<Segment&>(piece) = ArcSegment(centre, radius, onCircle, onCircle, false);
        contour.pieces.push_back(piece);
        contours.push_back(std::move(contour));
    }
    std::vector<RouteHole> ordered;
    for (const Stop& stop : SearchTour(contours, from).stops) {
        ordered.push_back(holes[static_cast<std::size_t>(stop.contour)]);
    }
    return ordered;
}

// The steps removed circles leave behind: pen changes that another one follows, pen changes
// to the pen in force, and rapid moves that another rapid move follows.
void DropEmptySteps(std::vector<RouteStep>& steps) {
    bool dropped = true;
    while (dropped) {
        dropped = false;
        std::optional<std::int16_t> inForce;
        std::vector<RouteStep> kept;
        for (std::size_t index = 0; index < steps.size(); ++index) {
            const RouteStep& step = steps[index];
            const RouteStep* next = index + 1 < steps.size() ? &steps[index + 1] : nullptr;
            if (const auto* change = std::get_if<RoutePenChange>(&step)) {
                const bool followedByChange = next && std::holds_alternative<RoutePenChange>(*next);
                if (followedByChange || inForce == change->pen) {
                    dropped = true;
                    continue;
                }
                inForce = change->pen;
            } else if (std::holds_alternative<RouteRapid>(step) && next &&
                       std::holds_alternative<RouteRapid>(*next)) {
                dropped = true;
                continue;
            }
            kept.push_back(step);
        }
        steps = std::move(kept);
    }
}

}  // namespace

std::optional<RouteCircle> CircleOfContour(const RouteContour& contour) {
    const std::vector<RouteMove>& moves = contour.moves;
    if (moves.empty()) return std::nullopt;
    const double startX = contour.returnX;
    const double startY = contour.returnY;
    double fromX = startX;
    double fromY = startY;
    double turned = 0;  // radians, in the arcs' direction
    std::optional<RouteCircle> circle;
    for (const RouteMove& move : moves) {
        if (!IsArc(move) || move.motion != moves.front().motion) return std::nullopt;
        const double centreX = fromX + move.i;
        const double centreY = fromY + move.j;
        const double diameter = 2 * std::hypot(double{move.i}, double{move.j});
        if (circle && (!Near(circle->x, circle->y, centreX, centreY) ||
                       std::abs(circle->diameter - diameter) > 2 * kSamePoint)) {
            return std::nullopt;
        }
        if (!circle) circle = RouteCircle{centreX, centreY, diameter};
        double sweep = std::atan2(move.y - centreY, move.x - centreX) -
                       std::atan2(fromY - centreY, fromX - centreX);
        if (move.motion == MotionType::ArcCw) sweep = -sweep;
        // An arc whose ends meet runs round once, as the converter reads it.
        if (Near(fromX, fromY, move.x, move.y)) sweep = 0;
        if (sweep <= 0) sweep += 2 * std::numbers::pi;
        turned += sweep;
        fromX = move.x;
        fromY = move.y;
    }
    // Once round, back where the contour began: however the entry point split the circle.
    if (!Near(fromX, fromY, startX, startY)) return std::nullopt;
    if (std::abs(turned - 2 * std::numbers::pi) > kFullTurnTolerance) return std::nullopt;
    return circle;
}

std::optional<double> DiameterOfCircle(const Contour& contour) {
    if (!contour.closed || contour.pieces.empty()) return std::nullopt;
    const Piece& first = contour.pieces.front();
    double turned = 0;
    for (const Piece& piece : contour.pieces) {
        if (piece.rapid || piece.kind != Segment::Kind::Arc || piece.clockwise != first.clockwise ||
            !Near(piece.centre.x, piece.centre.y, first.centre.x, first.centre.y) ||
            std::abs(piece.radius - first.radius) > kSamePoint) {
            return std::nullopt;
        }
        turned += SweepRadians(piece, EqualEnds::FullTurn);
    }
    if (std::abs(turned - 2 * std::numbers::pi) > kFullTurnTolerance) return std::nullopt;
    return 2 * first.radius;
}

std::optional<Drill> DrillFor(double diameter, const std::vector<Drill>& drills, double tolerance) {
    std::optional<Drill> best;
    for (const Drill& drill : drills) {
        const double off = std::abs(drill.diameter - diameter);
        if (off <= tolerance && (!best || off < std::abs(best->diameter - diameter))) best = drill;
    }
    return best;
}

float HoleBottom(float depth, double drillDiameter, double breakthrough) {
    return static_cast<float>(depth - kDrillPointShare * drillDiameter - breakthrough);
}

std::vector<DrilledGroup> DrillHoles(RouteProgram& program, const HoleOptions& options) {
    std::vector<DrilledGroup> groups;
    // A path that broke off is written without its steps, its end text its last pen's.
    if (program.broken) return groups;
    std::map<std::int16_t, std::vector<RouteHole>> holesOfPen;
    std::map<std::int16_t, std::vector<double>> diametersOfPen;
    std::vector<std::int16_t> penOrder;
    // The steps of each pen change up to the next: a pen whose every contour was a hole
    // leaves its steps out, its tool never taken for rapid moves alone.
    std::vector<RouteStep> kept;
    std::vector<RouteStep> ofPen;
    bool penHadHole = false;
    bool penCuts = false;
    auto closePen = [&] {
        if (!penHadHole || penCuts) kept.insert(kept.end(), ofPen.begin(), ofPen.end());
        ofPen.clear();
        penHadHole = false;
        penCuts = false;
    };
    for (RouteStep& step : program.steps) {
        if (std::holds_alternative<RoutePenChange>(step)) closePen();
        const auto* contour = std::get_if<RouteContour>(&step);
        const auto circle = contour ? CircleOfContour(*contour) : std::nullopt;
        const auto drill =
            circle ? DrillFor(circle->diameter, options.drills, options.tolerance) : std::nullopt;
        if (!drill) {
            penCuts = penCuts || contour;
            ofPen.push_back(std::move(step));
            continue;
        }
        const RouteHole hole{static_cast<float>(circle->x), static_cast<float>(circle->y),
                             contour->startHeight,
                             HoleBottom(contour->depth, drill->diameter, options.breakthrough)};
        if (!holesOfPen.contains(drill->pen)) penOrder.push_back(drill->pen);
        holesOfPen[drill->pen].push_back(hole);
        diametersOfPen[drill->pen].push_back(drill->diameter);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const DrilledGroup& known) {
            return known.drill.pen == drill->pen && known.drill.diameter == drill->diameter;
        });
        if (group == groups.end()) group = groups.insert(groups.end(), DrilledGroup{*drill, 0});
        ++group->count;
        penHadHole = true;
        // The path goes on from the circle's start, where it ended: the tool goes there.
        ofPen.emplace_back(RouteRapid{contour->returnX, contour->returnY});
    }
    closePen();
    program.steps = std::move(kept);
    if (groups.empty()) return groups;
    std::vector<RouteStep> drilling;
    Point from{program.startOffset.x, program.startOffset.y};
    for (std::int16_t pen : penOrder) {
        RouteDrilling step;
        step.pen = pen;
        step.cannedCycle = options.cannedCycles;
        if (options.peck) step.peck = static_cast<float>(*options.peck);
        step.holes = InTourOrder(holesOfPen[pen], diametersOfPen[pen], from);
        from = Point{step.holes.back().x, step.holes.back().y};
        drilling.emplace_back(RoutePenChange{pen});
        drilling.emplace_back(std::move(step));
    }
    std::vector<RouteStep>& steps = program.steps;
    const auto firstChange = std::find_if(steps.begin(), steps.end(), [](const RouteStep& step) {
        return std::holds_alternative<RoutePenChange>(step);
    });
    steps.insert(firstChange, drilling.begin(), drilling.end());
    DropEmptySteps(steps);
    for (const RouteStep& step : steps) {
        if (const auto* change = std::get_if<RoutePenChange>(&step)) program.endPen = change->pen;
    }
    return groups;
}

int BoreCircles(RouteProgram& program) {
    int bored = 0;
    for (RouteStep& step : program.steps) {
        const auto* contour = std::get_if<RouteContour>(&step);
        const auto circle = contour ? CircleOfContour(*contour) : std::nullopt;
        if (!circle) continue;
        step = RouteBore{contour->pen,
                         contour->moves.front().motion,
                         contour->returnX,
                         contour->returnY,
                         circle->x,
                         circle->y,
                         contour->startHeight,
                         contour->depth};
        ++bored;
    }
    return bored;
}

std::string DescribeGroup(const DrilledGroup& group) {
    return Millimetres(group.drill.diameter) + " mm \xC3\x97 " + std::to_string(group.count) +
           " \xE2\x86\x92 pen " + std::to_string(group.drill.pen);
}

}  // namespace kopa::tools
