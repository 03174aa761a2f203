#include "nc_read/nc_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "text/wording.h"

namespace kopa::tools {

namespace {

// Below half a thousandth the centre word cannot be told from the start point.
constexpr double kZeroRadius = 0.0005;

// A tenth of a thousandth more than the words hold, so that a difference of rounding shows.
constexpr int kCheckDecimals = 4;

// Heights compare with what a double's rounding of the words leaves, so that a rapid move at
// the stock top itself is taken.
constexpr double kHeightRounding = 1e-9;

std::string Length(double value) { return Millimetres(value, kCheckDecimals); }
std::string PointText(Point p) { return tools::PointText(p.x, p.y, kCheckDecimals); }

constexpr double kPercent = 100.0;

bool Below(double z, double top) { return z < top - kHeightRounding; }

// The checks of the tool's height on the rapid moves of a milling program.
void CheckRapidHeights(const NcProgram& program, const CheckSettings& settings,
                       std::vector<NcProblem>& problems) {
    const bool machineHasZ = program.dialect == nullptr || program.dialect->hasZ;
    if (program.lathe || !settings.checkHeights || !machineHasZ) return;
    std::string top = "Z";
    top += Length(settings.stockTop);
    // A drilling cycle's pecks come back down at rapid into the hole they drilled: the depth
    // its feeds have reached where the tool stands.
    std::optional<double> holeReached;
    for (const NcMove& move : program.moves) {
        if (!move.cannedCycle || move.movesInPlane) holeReached.reset();
        if (move.cannedCycle && move.kind == MoveKind::Cutting) {
            holeReached = std::min(holeReached.value_or(move.zTo), move.zTo);
        }
        if (move.kind != MoveKind::Rapid) continue;
        if (holeReached && !move.movesInPlane && move.zTo > *holeReached) continue;
        auto report = [&](std::string message) {
            problems.push_back({move.lineNumber, move.block, std::move(message)});
        };
        if (!program.hasZWord) {
            if (!move.movesInPlane) continue;
            // Once: every rapid move of such a program is the same fault.
            report(
                "the program has no Z word: every rapid move travels at whatever height the "
                "tool was left at, through the stock if it stands in it");
            return;
        }
        if (move.movesInPlane && std::isnan(move.zFrom)) {
            report("a rapid move in X/Y before any Z word has set the tool's height");
        } else if (move.movesInPlane && Below(move.zFrom, settings.stockTop)) {
            report("a rapid move in X/Y with the tool at Z" + Length(move.zFrom) +
                   ", below the stock top " + top);
        } else if (!std::isnan(move.zTo) && Below(move.zTo, settings.stockTop)) {
            report("a rapid move that ends at Z" + Length(move.zTo) + ", below the stock top " +
                   top + ": the tool goes into the stock at rapid speed");
        }
    }
}

// What the program's controller makes of its units: a unit it was left in, and words
// without a decimal point read as millimetres where they meant thousandths.
void CheckUnits(const NcProgram& program, std::vector<NcProblem>& problems) {
    if (program.dialect == nullptr || program.moves.empty()) return;
    const DialectTraits& dialect = *program.dialect;
    if (!program.unitsBeforeFirstMove) {
        const NcMove& first = program.moves.front();
        problems.push_back({first.lineNumber, first.block,
                            std::string("no G21 before the first move: ") + dialect.controller +
                                " reads the words in whatever unit it was left in"});
    }
    for (const NcMove& move : program.moves) {
        const double reach = std::max(std::fabs(move.to.x), std::fabs(move.to.y));
        if (reach <= kLargestMachineTravel) continue;
        std::string message = "the move goes " + Length(reach) +
                              " mm from the origin, farther than any machine travels (" +
                              Length(kLargestMachineTravel) + " mm)";
        if (!dialect.thousandthsWithoutPoint) {
            message += ": ";
            message += dialect.controller;
            message += " reads a word without a decimal point as millimetres, not thousandths";
        }
        problems.push_back({move.lineNumber, move.block, std::move(message)});
        return;
    }
}

// The fault Grbl's arc rule finds in the radii, or nothing.
std::optional<std::string> GrblArcEndFault(double startRadius, double difference) {
    if (difference > kGrblArcLargestRadiusDifference) {
        return "more than " + Millimetres(kGrblArcLargestRadiusDifference) + " mm";
    }
    if (difference > kGrblArcSmallRadiusDifference &&
        difference > kGrblArcRadiusShare * startRadius) {
        return "more than both " + Millimetres(kGrblArcSmallRadiusDifference) + " mm and " +
               Millimetres(kGrblArcRadiusShare * kPercent, 1) + " % of the radius";
    }
    return std::nullopt;
}

}  // namespace

PathLengths MeasurePath(const NcProgram& program) {
    PathLengths lengths;
    for (const NcMove& move : program.moves) {
        if (move.positioning) continue;
        (move.kind == MoveKind::Rapid ? lengths.rapid : lengths.cutting) += MoveLength(move);
    }
    return lengths;
}

std::vector<NcProblem> CheckNcProgram(const NcProgram& program, const CheckSettings& settings) {
    const double arcTolerance = settings.arcTolerance;
    std::vector<NcProblem> problems = program.problems;
    problems.insert(problems.end(), program.controllerRefusals.begin(),
                    program.controllerRefusals.end());
    problems.insert(problems.end(), program.wideWords.begin(), program.wideWords.end());
    problems.insert(problems.end(), program.refusedBlocks.begin(), program.refusedBlocks.end());
    CheckUnits(program, problems);
    CheckRapidHeights(program, settings, problems);
    const bool grblArcs = program.dialect && program.dialect->arcEndRule == ArcEndRule::Grbl;
    for (const NcMove& move : program.moves) {
        if (!IsArc(move.kind)) continue;
        auto report = [&](std::string message) {
            problems.push_back({move.lineNumber, move.block, std::move(message)});
        };
        const double startRadius = Distance(move.from, move.centre);
        const double endRadius = Distance(move.to, move.centre);
        if (startRadius < kZeroRadius || endRadius < kZeroRadius) {
            report("an arc of zero radius: its centre " + PointText(move.centre) + " lies on its " +
                   (startRadius < kZeroRadius ? "start" : "end") + " point");
            continue;
        }
        const double difference = std::fabs(startRadius - endRadius);
        const std::string radii = "radius " + Length(startRadius) + " mm at the start " +
                                  PointText(move.from) + ", " + Length(endRadius) +
                                  " mm at the end " + PointText(move.to) + ", a difference of " +
                                  Length(difference) + " mm";
        if (grblArcs) {
            if (const auto fault = GrblArcEndFault(startRadius, difference)) {
                report(RefusalOpening(*program.dialect, program.dialect->errorNumbers.arcEnd) +
                       "the arc's end does not lie on its circle: " + radii + ", " + *fault);
            }
        } else if (difference > arcTolerance + 1e-9) {
            // The small allowance keeps a difference of exactly the tolerance inside it.
            report("the arc's start and end do not lie on one circle: " + radii +
                   ", more than the arc tolerance of " + Length(arcTolerance) +
                   " mm. A path joined across gaps within a chaining tolerance t can "
                   "legitimately need up to \xE2\x88\x9A"
                   "2 \xC3\x97 t plus the rounding of "
                   "the words; if the machining information allows such gaps, give a larger "
                   "--arc-tolerance");
        }
        if (move.declaredStart && Distance(*move.declaredStart, move.from) > arcTolerance + 1e-9) {
            report("the arc's start words U/W name " + PointText(*move.declaredStart) +
                   ", but the tool stands at " + PointText(move.from));
        }
    }
    return problems;
}

}  // namespace kopa::tools
