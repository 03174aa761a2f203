#include "nc_read/plunge_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "nc_read/move_path.h"
#include "nc_read/nc_check.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// The cell's side as a share of the tool's diameter.
constexpr double kCellsPerDiameter = 10.0;
// Samples along a move per cell of travel.
constexpr double kSamplesPerCell = 2.0;
// More than a move across the largest map needs; a bound for the int the count is kept in.
constexpr double kMostSamplesPerMove = 1e9;

// A count of cells too large for any integer, as a whole number.
std::string CellCount(double cells) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", cells);
    return text;
}
// The steepest descent the cutter's side takes on, as dz per unit of XY travel: 45°.
constexpr double kSteepestSideEntry = 1.0;
// Half a thousandth, the rounding of the words: descents and heights closer than this are
// the same.
constexpr double kHeightTolerance = 0.0005;

class HeightMap {
  public:
    HeightMap(const Bounds& extent, double cell, long long columns, long long rows, double top)
        : minX_(extent.minX),
          minY_(extent.minY),
          cell_(cell),
          columns_(columns),
          rows_(rows),
          heights_(static_cast<std::size_t>(columns * rows), static_cast<float>(top)) {}

    // The highest cell under a disc, or -infinity where the disc covers no cell of stock.
    double Highest(Point centre, double radius) const {
        double highest = -HUGE_VAL;
        ForDisc(centre, radius, [&](std::size_t index) {
            highest = std::max(highest, static_cast<double>(heights_[index]));
        });
        return highest;
    }

    void Lower(Point centre, double radius, double z) {
        const float level = static_cast<float>(z);
        ForDisc(centre, radius,
                [&](std::size_t index) { heights_[index] = std::min(heights_[index], level); });
    }

  private:
    template <typename Visit>
    void ForDisc(Point centre, double radius, Visit visit) const {
        const double x = (centre.x - minX_) / cell_;
        const double y = (centre.y - minY_) / cell_;
        const double r = radius / cell_;
        const long long firstColumn = std::max(0LL, static_cast<long long>(std::ceil(x - r)));
        const long long lastColumn =
            std::min(columns_ - 1, static_cast<long long>(std::floor(x + r)));
        for (long long column = firstColumn; column <= lastColumn; ++column) {
            const double dx = static_cast<double>(column) - x;
            const double half = std::sqrt(std::max(0.0, r * r - dx * dx));
            const long long firstRow = std::max(0LL, static_cast<long long>(std::ceil(y - half)));
            const long long lastRow =
                std::min(rows_ - 1, static_cast<long long>(std::floor(y + half)));
            for (long long row = firstRow; row <= lastRow; ++row) {
                visit(static_cast<std::size_t>(row * columns_ + column));
            }
        }
    }

    double minX_, minY_, cell_;
    long long columns_, rows_;
    std::vector<float> heights_;
};

bool ZKnown(const NcMove& move) { return !std::isnan(move.zFrom) && !std::isnan(move.zTo); }

}  // namespace

PlungeCheckResult CheckPlunges(const NcProgram& program, const PlungeCheckSettings& settings) {
    PlungeCheckResult result;
    const double radius = settings.toolDiameter / 2;
    const double cell = settings.toolDiameter / kCellsPerDiameter;

    // The stock needs to be known only where the tool goes below its top.
    Bounds extent;
    const NcMove* firstBelowTop = nullptr;
    for (const NcMove& move : program.moves) {
        if (!ZKnown(move) || std::min(move.zFrom, move.zTo) >= settings.stockTop) continue;
        AddMoveToBounds(move, extent);
        if (!firstBelowTop) firstBelowTop = &move;
    }
    if (extent.empty) return result;
    extent.minX -= radius;
    extent.minY -= radius;
    extent.maxX += radius;
    extent.maxY += radius;
    const double columns = std::floor(extent.Width() / cell) + 1;
    const double rows = std::floor(extent.Height() / cell) + 1;
    if (columns * rows > static_cast<double>(kMostMapCells)) {
        result.refused = true;
        result.problems.push_back(
            {firstBelowTop->lineNumber, firstBelowTop->block,
             "the plunges are not checked: the stock of " + Millimetres(extent.Width()) + " x " +
                 Millimetres(extent.Height()) + " mm in cells of " + Millimetres(cell) +
                 " mm (a tenth of the tool) " + "would take " + CellCount(columns * rows) +
                 " cells, more than the " + std::to_string(kMostMapCells) + " the check keeps"});
        return result;
    }
    result.mapCells = static_cast<long long>(columns * rows);
    HeightMap map(extent, cell, static_cast<long long>(columns), static_cast<long long>(rows),
                  settings.stockTop);

    // The rim of the disc is measured a cell inside the edge that lowers the map, so that the
    // sampling never takes for material what the tool's own earlier cuts removed.
    const double measureRadius = std::max(0.0, radius - cell);
    double plunged = 0;  // the descent into material since the last step that was no plunge
    for (const NcMove& move : program.moves) {
        if (!ZKnown(move)) continue;
        // Above the stock top nothing is cut, and the map need not be sampled there: such a
        // move may run far beyond it.
        if (std::min(move.zFrom, move.zTo) >= settings.stockTop) {
            plunged = 0;
            continue;
        }
        const double length = MoveLength(move);
        if (length == 0 && move.zFrom == move.zTo) continue;
        const bool judged = move.kind != MoveKind::Rapid && !move.cannedCycle;
        // A move below the top lies on the map, so its samples are bounded by the map's size.
        const int steps = static_cast<int>(
            std::clamp(std::ceil(length / cell * kSamplesPerCell), 1.0, kMostSamplesPerMove));
        const double stepLength = length / steps;
        PathPoint previous = PointAlongMove(move, 0);
        map.Lower(previous.at, radius, previous.z);
        double plungedByMove = 0;
        for (int step = 1; step <= steps; ++step) {
            const PathPoint next = PointAlongMove(move, static_cast<double>(step) / steps);
            const double descent = previous.z - next.z;
            const double steepPart = descent - stepLength * kSteepestSideEntry;
            if (judged && steepPart > 0) {
                const double material = map.Highest(next.at, measureRadius) - next.z;
                const double entered = std::clamp(material, 0.0, steepPart);
                plunged += entered;
                plungedByMove += entered;
            } else if (descent != 0 || stepLength != 0) {
                plunged = 0;
            }
            map.Lower(next.at, radius, next.z);
            previous = next;
        }
        if (plungedByMove > 0 && plunged > settings.maxPlunge + kHeightTolerance) {
            result.problems.push_back(
                {move.lineNumber, move.block,
                 "a feed move goes down " + Millimetres(plunged) + " mm into uncut material at " +
                     PointText(move.to.x, move.to.y) + ", more than the " +
                     Millimetres(settings.maxPlunge) +
                     " mm --max-plunge allows (a descent steeper than 45\xC2\xB0 counts)"});
        }
    }
    return result;
}

}  // namespace kopa::tools
