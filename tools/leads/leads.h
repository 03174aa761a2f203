// Lead-ins, lead-outs, overcuts and entry points of the closed contours the tool follows: the
// tool reaches the wall moving along it from a point in the waste, where a plunge leaves no
// mark on the part, runs on past its entry so that no step is left where the cut closes, and
// leaves the wall the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "contours/contour_order.h"

namespace kopa::tools {

enum class LeadShape { Arc, Line };
enum class EntryRule { Nearest, Corner, Edge };

struct LeadOptions {
    double leadIn = 0;   // the lead-in's radius, or its length as a line; 0: none
    double leadOut = 0;  // the same for the lead-out
    // An arc tangent to the wall; or a line meeting the wall at 45 degrees, the way it runs.
    LeadShape shape = LeadShape::Arc;
    double overcut = 0;  // how far the cut runs on past the entry along the contour
    EntryRule entry = EntryRule::Nearest;

    // Whether anything is cut beyond the contours.
    bool LeadsOrOvercut() const { return leadIn > 0 || leadOut > 0 || overcut > 0; }
    // Whether the path differs from one without leads at all.
    bool Any() const { return LeadsOrOvercut() || entry != EntryRule::Nearest; }
};

// What was made of a lead asked for.
struct LeadFit {
    // From what was asked to none.
    enum class Kind {
        AsAsked,   // the shape and size asked for, or none asked
        Smaller,   // the same shape, smaller
        Straight,  // a line at right angles to the wall
        None,      // no room for any
    };
    Kind kind = Kind::AsAsked;
    double size = 0;  // the radius or length made
};

// A closed contour as cut with its leads.
struct LeadedLoop {
    // The lead-in, the contour from its entry round to it, the overcut and the lead-out, each
    // piece running the way the tool goes.
    std::vector<Piece> pieces;
    Point entry;  // where the lead-in meets the wall
    Point exit;   // where the lead-out leaves it: the end of the overcut
    LeadFit in;
    LeadFit out;
    double overcut = 0;  // the overcut cut
    // The overcut asked for was longer than the contour: it runs once round.
    bool overcutShortened = false;
};

// The side of the waste of a closed contour cut on its line, the way it runs: outside an
// outline (an even nesting depth), inside a hole.
bool WasteOnLeft(const std::vector<Piece>& loop, int depth);

// Where the rule enters the closed contour, from the tool's place: for Corner the convex
// corner of the part nearest to the tool (a sharp corner itself, a rounded one in the middle
// of its arc), for Edge the middle of the longest line (of those, the nearest). Nothing for
// Nearest, and for a contour without such a corner or line: it keeps its entry.
std::optional<Point> ChooseEntry(const std::vector<Piece>& loop, bool wasteOnLeft, Point tool,
                                 EntryRule rule);

// The leads and the overcut of the closed contour `loop`, which begins at its entry. A lead
// that would leave the waste, or cross or touch the contour or one of `others`, is made
// smaller (a half, a quarter), then straight at right angles to the wall, or left out, never
// shorter than ten of the converter's windows. Each piece made knows the source of the piece
// of the contour it adjoins.
LeadedLoop AddLeads(const std::vector<Piece>& loop, bool wasteOnLeft, const LeadOptions& options,
                    const std::vector<const Contour*>& others, double tolerance);

// A contour of an ordered path and how to lead it.
struct LeadTarget {
    bool leads = false;        // a closed contour of one pen, all cut: leads, overcut, entry
    bool wasteOnLeft = false;  // its waste, the way it is cut
    int contour = -1;          // its index in the contours given as obstacles
};

struct LeadReport {
    std::size_t placed = 0;  // the index of the contour in the path
    LeadedLoop loop;         // its pieces left out
};

struct LeadedPath {
    OrderedPath path;
    std::vector<LeadReport> reports;  // every contour led, in cut order
};

// The ordered path with every targeted contour entered by the rule and led, the rapid lines
// between the contours drawn anew. Where the tour's entry leaves a lead less room than the
// middle of the same wall, the contour is entered there. `targets` follows the path's contours;
// `obstacles` holds every contour the leads must keep off, the targets' own among them.
LeadedPath LeadPath(const OrderedPath& ordered, const std::vector<LeadTarget>& targets,
                    const std::vector<Contour>& obstacles, Point start, const LeadOptions& options,
                    double tolerance);

}  // namespace kopa::tools
