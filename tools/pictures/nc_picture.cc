/*
 * Turns the moves of an NC program into figures, legend entries and captions of a picture. The
 * depths of the passes are collected first, because the colour and width of a cut depend on how
 * many there are. Rapid moves are added before the cuts, and the cuts before the rings and
 * markers, since the picture paints its figures in the order they are added. The legend walks the
 * depths in the same order, so its samples match the cuts.
 */
#include "pictures/nc_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "nc_read/nc_check.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

const Style kRapidStyle{"#d97706", 1.2, "6 4", "none"};
const Style kCuttingStyle{"#1d4ed8", 2.0, "", "none"};
const Style kDrillStyle{"#7c3aed", 2.0, "", "none"};

// Depths shown apart when they differ by at least a thousandth.
long DepthKey(double z) { return std::lround(z * 1000.0); }

// From a light blue for the shallowest pass to a dark blue for the deepest.
Style DepthStyle(std::size_t index, std::size_t count) {
    // A single pass gets t = 1, the dark end, which also avoids a division by zero. Of three
    // passes the middle one has t = 0.5: colour #5575a9 and a width of 5 pixels, between 8 and 2.
    const double t = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 1.0;
    auto channel = [&](int light, int dark) {
        return static_cast<int>(std::lround(light + (dark - light) * t));
    };
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(147, 23), channel(197, 37),
                  channel(253, 84));
    // Deeper passes are drawn later and thinner, so the shallower ones show round them.
    const double width = 2.0 + 6.0 * (1.0 - t);
    return Style{colour, width, "", "none"};
}

Point Shifted(Point p, Point origin) { return {p.x + origin.x, p.y + origin.y}; }

void DrawMove(const NcMove& move, Point origin, const Style& style, Picture& picture) {
    const Point from = Shifted(move.from, origin);
    const Point to = Shifted(move.to, origin);
    if (IsArc(move.kind)) {
        // An arc is passed on even if it ends where it starts, as a full circle does; a straight
        // move without length in the plane leaves no line.
        picture.AddArc(Shifted(move.centre, origin), from, to, move.kind == MoveKind::ArcClockwise,
                       style);
    } else if (Distance(from, to) > 0) {
        picture.AddLine(from, to, style);
    }
}

}  // namespace

void DrawNcProgram(const NcProgram& program, Point origin, Picture& picture) {
    // Depths of the cutting moves in the plane, shallowest first; plunges and retracts
    // along Z alone are no passes.
    std::map<long, double, std::greater<long>> depths;
    for (const NcMove& move : program.moves) {
        const bool inPlane = IsArc(move.kind) || Distance(move.from, move.to) > 0;
        if (move.kind != MoveKind::Rapid && inPlane && !std::isnan(move.zTo)) {
            // The first depth met stands for its key: -1.0002 after -1 has the same key, -1000, so
            // the legend shows -1.
            depths.emplace(DepthKey(move.zTo), move.zTo);
        }
    }
    std::map<long, std::size_t> depthIndex;
    for (const auto& [key, z] : depths) depthIndex.emplace(key, depthIndex.size());

    for (const NcMove& move : program.moves) {
        if (move.kind == MoveKind::Rapid && !move.positioning) {
            DrawMove(move, origin, kRapidStyle, picture);
        }
    }
    std::vector<const NcMove*> cuts;
    for (const NcMove& move : program.moves) {
        if (move.kind != MoveKind::Rapid) cuts.push_back(&move);
    }
    auto indexOf = [&](const NcMove* move) {
        // An unknown depth counts as the shallowest. A depth without a pass gets 0 from the map as
        // well, but such a move runs along Z alone and draws nothing.
        return std::isnan(move->zTo) ? 0 : depthIndex[DepthKey(move->zTo)];
    };
    // The sort is stable, so cuts at one depth keep the order of the program.
    std::stable_sort(cuts.begin(), cuts.end(),
                     [&](const NcMove* a, const NcMove* b) { return indexOf(a) < indexOf(b); });
    for (const NcMove* move : cuts) {
        const Style style =
            depths.empty() ? kCuttingStyle : DepthStyle(indexOf(move), depths.size());
        DrawMove(*move, origin, style, picture);
    }

    // A drilling cycle goes down along Z alone: its holes are ringed, once for all the pecks
    // of one hole.
    std::size_t holes = 0;
    std::optional<Point> lastHole;
    for (const NcMove& move : program.moves) {
        if (!move.cannedCycle) {
            // A move in the plane outside a cycle forgets the last hole, so a later cycle at the
            // same point is ringed and counted again.
            if (Distance(move.from, move.to) > 0 || IsArc(move.kind)) lastHole.reset();
            continue;
        }
        if (move.kind != MoveKind::Cutting) continue;
        if (lastHole && Distance(*lastHole, move.to) == 0) continue;
        picture.AddRing(Shifted(move.to, origin), kDrillStyle);
        lastHole = move.to;
        ++holes;
    }

    for (const NcMove& move : program.moves) {
        // The end of the first positioning move is the start point; later ones get no marker.
        if (move.positioning) {
            picture.AddMarker(Shifted(move.to, origin), "start", "#15803d");
            break;
        }
    }
    // The label goes below the dot, so it stays clear of the "start" label when both points
    // coincide.
    picture.AddMarker(origin, "program origin", "#6b7280", true);

    picture.AddLegend(kRapidStyle, "rapid move (G00)");
    if (depths.empty()) {
        picture.AddLegend(kCuttingStyle, "cutting move (G01 to G03)");
    } else {
        std::size_t index = 0;
        for (const auto& [key, z] : depths) {
            picture.AddLegend(DepthStyle(index++, depths.size()), "cutting at Z " + Millimetres(z));
        }
    }
    if (holes > 0) picture.AddLegend(kDrillStyle, "drilled hole (G73, G81 to G83)");
    const PathLengths lengths = MeasurePath(program);
    if (holes > 0) picture.AddCaption(Counted(holes, "hole", "holes") + " drilled");
    picture.AddCaption("rapid moves " + Millimetres(lengths.rapid) + " mm, cutting moves " +
                       Millimetres(lengths.cutting) + " mm" +
                       (program.lathe ? " (lathe program: X as radius, Z along y)" : ""));
}

}  // namespace kopa::tools
