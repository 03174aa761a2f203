#include "nc_read/nc_check.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "text/wording.h"

namespace kopa::tools {

namespace {

// Below half a thousandth the centre word cannot be told from the start point.
constexpr double kZeroRadius = 0.0005;

// A tenth of a thousandth more than the words hold, so that a difference of rounding shows.
constexpr int kCheckDecimals = 4;

std::string Length(double value) { return Millimetres(value, kCheckDecimals); }
std::string PointText(Point p) { return tools::PointText(p.x, p.y, kCheckDecimals); }

}  // namespace

PathLengths MeasurePath(const NcProgram& program) {
    PathLengths lengths;
    for (const NcMove& move : program.moves) {
        if (move.positioning) continue;
        (move.kind == MoveKind::Rapid ? lengths.rapid : lengths.cutting) += MoveLength(move);
    }
    return lengths;
}

std::vector<NcProblem> CheckNcProgram(const NcProgram& program, double arcTolerance) {
    std::vector<NcProblem> problems = program.problems;
    problems.insert(problems.end(), program.wideWords.begin(), program.wideWords.end());
    problems.insert(problems.end(), program.refusedBlocks.begin(), program.refusedBlocks.end());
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
        // The small allowance keeps a difference of exactly the tolerance inside it.
        if (difference > arcTolerance + 1e-9) {
            report("the arc's start and end do not lie on one circle: radius " +
                   Length(startRadius) + " mm at the start " + PointText(move.from) + ", " +
                   Length(endRadius) + " mm at the end " + PointText(move.to) +
                   ", a difference of " + Length(difference) +
                   " mm, more than the arc tolerance of " + Length(arcTolerance) +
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
