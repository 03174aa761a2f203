#include "nc_read/tab_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "nc_read/move_path.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// The path may come this much further than half a diameter from the mark: the rounding of
// the words and of the mark.
constexpr double kPassingAllowance = 0.01;
// The rise to the top and the way back down stand at the ends of the stretch; the words'
// rounding may put them this far inside it.
constexpr double kStretchEndAllowance = 0.01;
// A word's step: heights closer than this are the same.
constexpr double kHeightTolerance = 0.001;

// One move of a contour's path, placed by the distance travelled in the plane.
struct PlacedMove {
    const NcMove* move = nullptr;
    double start = 0;
    double end = 0;
};

struct Heights {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    const NcMove* lowestMove = nullptr;
    const NcMove* highestMove = nullptr;

    void Add(double z, const NcMove* move) {
        if (std::isnan(z)) return;
        if (z < lowest) {
            lowest = z;
            lowestMove = move;
        }
        if (z > highest) {
            highest = z;
            highestMove = move;
        }
    }
};

// The heights of the tool centre along the path from `from` to `to`; a move along Z alone
// counts when it stands strictly inside.
Heights HeightsAlong(const std::vector<PlacedMove>& path, double from, double to) {
    Heights heights;
    for (const PlacedMove& placed : path) {
        const NcMove& move = *placed.move;
        if (placed.end == placed.start) {
            if (placed.start > from && placed.start < to) {
                heights.Add(move.zFrom, &move);
                heights.Add(move.zTo, &move);
            }
            continue;
        }
        const double begin = std::max(placed.start, from);
        const double finish = std::min(placed.end, to);
        if (begin >= finish) continue;
        const double length = placed.end - placed.start;
        for (const double at : {begin, finish}) {
            const double fraction = (at - placed.start) / length;
            heights.Add(move.zFrom + (move.zTo - move.zFrom) * fraction, &move);
        }
    }
    return heights;
}

std::string TabName(const TabMark& tab) {
    return "the tab at " + PointText(tab.at.x, tab.at.y) + " (W" + Millimetres(tab.width) +
           ", top Z" + Millimetres(tab.top) + ")";
}

}  // namespace

TabCheckResult CheckTabs(const NcProgram& program, double toolDiameter) {
    TabCheckResult result;
    for (const TabMark& tab : program.tabs) {
        // The contour's moves: up to the marks of the next contour.
        std::size_t end = program.moves.size();
        for (const TabMark& other : program.tabs) {
            if (other.firstMove > tab.firstMove) end = std::min(end, other.firstMove);
        }
        std::vector<PlacedMove> path;
        double travelled = 0;
        for (std::size_t index = tab.firstMove; index < end; ++index) {
            const NcMove& move = program.moves[index];
            const double length = MoveLength(move);
            path.push_back({&move, travelled, travelled + length});
            travelled += length;
        }

        // The passes: runs of moves within reach of the mark, each at its nearest point, from
        // the contour's first feed move to its last; a rapid move counts too, as a retract
        // over the tab does.
        std::size_t firstFeed = path.size();
        std::size_t lastFeed = 0;
        for (std::size_t index = 0; index < path.size(); ++index) {
            const NcMove& move = *path[index].move;
            if (move.kind == MoveKind::Rapid || move.cannedCycle) continue;
            firstFeed = std::min(firstFeed, index);
            lastFeed = index;
        }
        const double reach = toolDiameter / 2 + kPassingAllowance;
        std::vector<double> passes;
        std::optional<NearestOnMove> best;
        double bestAt = 0;
        auto closePass = [&] {
            if (best) passes.push_back(bestAt);
            best.reset();
        };
        for (std::size_t index = firstFeed; index <= lastFeed && index < path.size(); ++index) {
            const PlacedMove& placed = path[index];
            const NcMove& move = *placed.move;
            if (move.cannedCycle) {
                closePass();
                continue;
            }
            const NearestOnMove nearest = NearestPointOfMove(move, tab.at);
            if (nearest.distance > reach) {
                closePass();
                continue;
            }
            if (!best || nearest.distance < best->distance) {
                best = nearest;
                bestAt = placed.start + (placed.end - placed.start) * nearest.fraction;
            }
        }
        closePass();

        if (passes.empty()) {
            result.problems.push_back({tab.lineNumber, tab.block,
                                       TabName(tab) + " is never passed by the tool within " +
                                           Millimetres(toolDiameter / 2) + " mm of it"});
            continue;
        }
        const double half = (tab.width + toolDiameter) / 2;
        double previousEnd = -std::numeric_limits<double>::infinity();
        for (std::size_t pass = 0; pass < passes.size(); ++pass) {
            const double centre = passes[pass];
            const Heights approach = HeightsAlong(path, previousEnd, centre - half);
            previousEnd = centre + half;
            if (!(approach.lowest < tab.top - kHeightTolerance)) continue;
            ++result.passesBelowTop;
            const Heights over = HeightsAlong(path, centre - half + kStretchEndAllowance,
                                              centre + half - kStretchEndAllowance);
            const std::string where = TabName(tab) + " on pass " + std::to_string(pass + 1) +
                                      " (Z" + Millimetres(approach.lowest) + "): the tool centre ";
            const std::string stretch =
                " over the " + Millimetres(2 * half) + " mm of its path over the tab (W + D)";
            if (over.lowestMove && over.lowest < tab.top - kHeightTolerance) {
                result.problems.push_back({over.lowestMove->lineNumber, over.lowestMove->block,
                                           where + "goes down to Z" + Millimetres(over.lowest) +
                                               stretch + ", below the tab's top: it cuts the tab"});
            }
            if (over.highestMove && over.highest > tab.top + kHeightTolerance) {
                result.problems.push_back({over.highestMove->lineNumber, over.highestMove->block,
                                           where + "rises to Z" + Millimetres(over.highest) +
                                               stretch +
                                               ", above the tab's top: it leaves the wall uncut"});
            }
        }
    }
    return result;
}

}  // namespace kopa::tools
