// The path kopa-host writes into the exchange file: the drawing's lines and arcs joined into
// contours, ordered and directed as a machinist would cut them, and joined by rapid lines into
// one path that the converter's chaining follows as it stands, with every depth note where
// the converter looks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contours/contour_order.h"
#include "kopa_host/dxf/drawing.h"
#include "kopa_host/host/tool_side.h"
#include "leads/leads.h"

namespace kopa::tools {

struct ToolPathOptions {
    double tolerance = 0.01;  // the converter's joining window, from the machining information file
    double noteReach = 0.01;  // how far from its contour, or an arc's centre, a depth note may be
    bool keepDuplicates = false;  // keep repeated and zero-length elements
    CutOrder order = CutOrder::Nearest;
    CutDirection direction = CutDirection::Climb;
    Point start;  // where the tool stands before the first contour
    // More lines, arcs and depth notes than this, before any rapid line is added, stop the
    // plan there: the converter takes no more, and the path of a drawing of many thousand
    // pieces need not be found to refuse it.
    std::size_t elementLimit = SIZE_MAX;
    // Outlines of drawings made of crossing lines: each pen's figures cut by the outer
    // boundary of the region each encloses, and the closed contours inside it that do not
    // touch it, instead of the lines as drawn.
    bool outlines = false;
    // The start height and depth of every cut contour that no drawn note owns (--depth),
    // written where that contour's note is looked for; nothing: only the drawn notes.
    std::optional<DepthNote> unnotedDepth;
    // Leads, overcut and entry points of the closed contours; none: the path as drawn.
    LeadOptions leads;
    // The tool's diameter and side: without a diameter every contour is cut on its line.
    ToolSideOptions toolSide;
};

// A contour as the picture shows it.
struct ContourMark {
    Point entry;
    Point heading;  // the unit direction the cut leaves the entry in
    bool closed = false;
};

struct ToolPath {
    // What is written, in this order: the path (rapid lines between the contours), then the
    // full circles that are not cut.
    std::vector<PathShape> shapes;
    std::vector<DepthNote> depthNotes;  // on the points where the converter looks for them
    // The numbers of the cut contours that neither a drawn note nor --depth gives a depth.
    std::vector<int> withoutDepth;
    std::vector<ContourMark> contours;  // in cut order: contour n is contours[n - 1]
    // Contour numbers in cut order, counted from 1: the ends that almost meet, the free ends
    // that stop on another element (a T), and the open contours that end at a T.
    std::vector<NearMiss> nearMisses;
    std::vector<NearMiss> tees;
    std::vector<int> openAtTees;
    std::size_t rapidLines = 0;  // written between contours
    double rapidLength = 0;
    std::size_t duplicates = 0;  // left out
    double duplicateLength = 0;
    std::size_t zeroLength = 0;  // left out
    std::vector<std::string> warnings;
    // False when the pieces alone were more than the element limit: `shapes` holds them as
    // the drawing gave them, without contours or rapid lines.
    bool planned = true;
    // Outlines of drawings made of crossing lines: those found and what is left out of them.
    std::vector<Piece> outlinePieces;
    std::vector<Piece> leftOutOfOutlines;
    std::size_t outlineCount = 0;
    std::size_t holeCount = 0;
    // Without --outlines, the figures cut by their outlines because the tool goes round closed
    // contours and their lines cross, touch or meet in T's.
    std::size_t figuresOutlined = 0;
    // Leads, overcut and entry points: what had no room, with its place, and the contours
    // left without leads (numbers in cut order): open ones, and closed ones that change pen
    // or hold rapid moves.
    std::vector<std::string> leadTexts;
    std::vector<int> openUnled;
    std::vector<int> mixedUnled;

    // As the converter counts its elements: lines, arcs and depth notes, not full circles.
    std::size_t ElementCount() const;
};

// The pieces replaced by the outlines of the figures they draw, each group (a pen) on its
// own, pieces of group -1 (rapid lines) kept as they are; each piece keeps its source.
struct OutlinedPieces {
    std::vector<Piece> pieces;    // the outlines and holes, the open figures, the pieces kept
    std::vector<Piece> outlines;  // the outlines' and holes' pieces alone
    std::vector<Piece> leftOut;   // lines inside or sticking out of a figure
    std::size_t outlineCount = 0;
    std::size_t holeCount = 0;
};
OutlinedPieces OutlinePieces(const std::vector<Piece>& pieces, const std::vector<int>& groups,
                             double tolerance);

ToolPath PlanToolPath(const Drawing& drawing, const ToolPathOptions& options);

}  // namespace kopa::tools
