// The offset on drawings nobody here drew (Debian's openscad-testing-data): every closed
// contour of each drawing offset both ways, measured against Clipper 1 on the contour
// flattened, and its move count against the bound L + A + J + 2X.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "contours/contour_order.h"
#include "curves/curve_pieces.h"
#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/sound_drawing.h"
#include "offset/offset.h"
#include "offset/offset_oracle.h"

namespace kopa::tools::testing {
namespace {

constexpr const char* kDrawings = "/usr/share/openscad/testdata/dxf";
constexpr double kJoinTolerance = 0.01;  // the converter's window of the tests
// The offset distance: a small router's cutter radius, a little less than 1 mm, so that no
// gap of these drawings (their sizes are whole millimetres) fits the tool exactly: there our
// path runs into the gap and back, where Clipper's rounding leaves it out.
constexpr double kDistance = 0.9;

std::vector<Piece> CuttingPieces(const Drawing& drawing) {
    std::vector<Piece> pieces;
    for (const PathShape& figure : drawing.shapes) {
        if (figure.role != PathRole::Cutting) continue;
        const Shape& shape = figure.shape;
        const Segment& drawn = shape.segment;
        std::vector<Segment> segments;
        if (drawn.kind == Segment::Kind::Arc && Distance(drawn.start, drawn.end) < 1e-9) {
            const auto halves = HalfCircles(drawn.centre, drawn.radius,
                                            DirectionDegrees(drawn.centre, drawn.start));
            segments.assign(halves.begin(), halves.end());
        } else {
            segments.push_back(drawn);
        }
        for (const Segment& segment : segments) {
            if (Length(segment, EqualEnds::NoTurn) <= kJoinTolerance) continue;
            Piece piece;
            static_cast<Segment&>(piece) = segment;
            piece.source = static_cast<int>(pieces.size());
            pieces.push_back(piece);
        }
    }
    return pieces;
}

TEST(OffsetRealDrawings, AgreesWithClipperWithinTheBound) {
    if (!std::filesystem::is_directory(kDrawings)) GTEST_SKIP() << kDrawings << " is missing";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kDrawings)) {
        if (entry.path().extension() == ".dxf") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    std::size_t contours = 0;
    double worst = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        DxfContent content;
        if (!ReadSoundDxfFile(file, content).empty()) continue;
        const Drawing drawing = MapDrawing(content, {});
        const ContourSet set = FindContours(CuttingPieces(drawing), kJoinTolerance);
        std::size_t moves = 0;
        std::size_t bound = 0;
        std::size_t closed = 0;
        std::size_t crossing = 0;
        double farthest = 0;
        for (const Contour& contour : set.contours) {
            if (!contour.closed) continue;
            const std::vector<Segment> segments(contour.pieces.begin(), contour.pieces.end());
            const bool counterClockwise = SignedArea(contour) > 0;
            // A contour that crosses itself has no inside and outside: kopa-host cuts it on
            // the line.
            if (CrossesItself(segments)) {
                ++crossing;
                continue;
            }
            ++closed;
            for (const bool outside : {true, false}) {
                const OffsetSide side =
                    outside == counterClockwise ? OffsetSide::Right : OffsetSide::Left;
                const OffsetResult ours = OffsetContour(segments, true, side, kDistance);
                std::vector<Segment> path;
                for (const OffsetPath& piece : ours.paths) {
                    path.insert(path.end(), piece.pieces.begin(), piece.pieces.end());
                }
                const ClipperLib::Paths theirs = ClipperOffsetOf({{segments, outside}}, kDistance);
                const double hausdorff = path.empty() && theirs.empty()
                                             ? 0
                                             : HausdorffDistance(path, ClipperSegments(theirs));
                EXPECT_LT(hausdorff, kOracleAgreement)
                    << (outside ? "outside" : "inside") << " of the contour at ("
                    << segments[0].start.x << ", " << segments[0].start.y << ")";
                EXPECT_LE(ours.counts.moves, ours.counts.Bound());
                farthest = std::max(farthest, hausdorff);
                moves += ours.counts.moves;
                bound += ours.counts.Bound();
            }
        }
        contours += closed;
        worst = std::max(worst, farthest);
        std::printf(
            "[ offset ] %s: %zu closed contours (%zu more that cross themselves), %zu "
            "moves against a bound of %zu, Hausdorff to Clipper at most %.6f mm\n",
            std::filesystem::path(file).filename().c_str(), closed, crossing, moves, bound,
            farthest);
    }
    std::printf("[ offset ] %zu closed contours in all, Hausdorff at most %.6f mm\n", contours,
                worst);
}

}  // namespace
}  // namespace kopa::tools::testing
