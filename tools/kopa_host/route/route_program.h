// kopa-host's own route to a depth program: the path as the converter chains it, contour by
// contour, and the program written from it with the converter's own writer pieces (its words
// in the run's number form, its N counter, the texts of the machining information file per
// pen), so that a program with Z inside a contour reads like the converter's programs. A
// contour's moves may carry a Z end of their own, and comment lines may stand before it: the
// moves a tab, a ramp or a helix needs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "exchange/element_table.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"

namespace kopa::tools {

// One block of a contour's pass.
struct RouteMove {
    MotionType motion = MotionType::CuttingLine;  // a cutting line, or an arc either way
    // The end point from the origin (unused by a move in Z alone).
    double x = 0;
    double y = 0;
    // An arc's centre from its start point.
    float i = 0;
    float j = 0;
    // A Z end of the move's own; without one a line cuts at the pass depth and an arc level.
    std::optional<float> z;
    // A G01 in Z alone to `z`, where the tool stands.
    bool vertical = false;
    // Written with the pen's plunge text instead of its tail: a move that goes down into
    // material not yet cut (in Z alone after a tab, or along a ramp or a helix).
    bool plunge = false;
    // A move over a holding tab, whose top this is: on a pass below it the tool stays at the
    // top (a vertical move is written on those passes alone); on the passes above, the move
    // cuts as without the tab.
    std::optional<float> tabTop;
};

// The heights of one pass: the top of the material the passes before it left (the start
// height for the first) and the depth it cuts at.
struct PassHeights {
    float top = 0;
    float depth = 0;
};

// How a pass enters and what it cuts when that changes from pass to pass: a move in Z alone
// down to `plungeTo` (no lower than the pass's top unless a plunge is allowed), then `moves`.
struct PassEntry {
    float plungeTo = 0;
    std::vector<RouteMove> moves;
};
using PassMoves = std::function<PassEntry(const PassHeights& heights)>;

// A contour cut in passes from its start height down to its depth.
struct RouteContour {
    std::int16_t pen = 0;
    float startHeight = 0;
    float depth = 0;
    // Where every further pass returns to at the rapid height, from the origin.
    float returnX = 0;
    float returnY = 0;
    // Lines written before the first pass, each as one block, such as "(TAB X1. Y2.)".
    std::vector<std::string> comments;
    std::vector<RouteMove> moves;
    // When set, every pass is entered and cut as this gives it, instead of plunging to its
    // depth and cutting `moves`.
    PassMoves passMoves;
};

// A rapid move in X and Y at the rapid height: to the start point, or between contours.
struct RouteRapid {
    float x = 0;
    float y = 0;
};

// The start text of a pen, after the end text of the pen before it.
struct RoutePenChange {
    std::int16_t pen = 0;
};

// A hole drilled at its centre, from the approach above its top down to its bottom.
struct RouteHole {
    float x = 0;
    float y = 0;
    float top = 0;
    float bottom = 0;
};

// Holes drilled one after the other with the pen in force, from and back to the rapid height:
// a canned cycle (G81, or G83 with pecks of `peck`) repeated by blocks of X and Y, closed by
// G80; or, for a controller without cycles, the same moves in G00 and G01. Its plunge text
// gives the feed down.
struct RouteDrilling {
    std::int16_t pen = 0;
    bool cannedCycle = false;
    std::optional<float> peck;
    std::vector<RouteHole> holes;
};

// A circle bored by a helix from its start point on it: down from the approach to its top at
// the plunge text's feed, then round and down in half turns of helical arcs, no turn deeper
// than the pen's depth step, to its depth; one turn level there clears the floor; back up.
struct RouteBore {
    std::int16_t pen = 0;
    MotionType motion = MotionType::ArcCcw;
    float startX = 0;
    float startY = 0;
    double centreX = 0;
    double centreY = 0;
    float top = 0;
    float depth = 0;
};

using RouteStep = std::variant<RouteRapid, RoutePenChange, RouteContour, RouteDrilling, RouteBore>;

struct RouteProgram {
    kopa::Point startOffset;  // the first positioning block, from the origin
    std::vector<RouteStep> steps;
    // The pen whose end text closes the program.
    std::int16_t endPen = 0;
    // A path that broke off gets no passes, only its start and end texts.
    bool broken = false;
};

// What the written program holds that the run reports.
struct RouteCounts {
    // Feed moves in Z alone that go down into what a pass cuts: below the floor it started
    // on, or down again after a stretch it cut higher (a tab).
    int verticalPlunges = 0;
};

// The whole program into the writer's stream: the program start text, the positioning block,
// the steps and the end texts. A missing or bad section of the machining information file,
// or a contour whose passes cannot be cut, stops as the converter stops (RunStop).
RouteCounts WriteRouteProgram(const RouteProgram& program, MachiningInfo& info, NcWriter& nc,
                              platform::TextSink& stream);

}  // namespace kopa::tools
