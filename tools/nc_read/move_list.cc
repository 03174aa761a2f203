/*
 * Writes moves as text in the order the program holds them, each line built from the move's source
 * line number, kind and end point, with the centre added for arcs alone. Coordinates all pass
 * through one formatter, so equal values give equal text.
 */
#include "nc_read/move_list.h"

#include <cmath>
#include <cstdio>

namespace kopa::tools {

namespace {

// A tenth of a thousandth: finer than any word, so that a rounding shows.
constexpr int kListDecimals = 4;

const char* KindName(MoveKind kind) {
    switch (kind) {
        case MoveKind::Rapid:
            return "rapid";
        case MoveKind::Cutting:
            return "feed";
        case MoveKind::ArcClockwise:
            return "cw";
        case MoveKind::ArcCounterClockwise:
            return "ccw";
    }
    return "";
}

std::string Number(double value) {
    // Caught before printing, since the C library may write a NaN with a sign or in another form.
    if (std::isnan(value)) return "nan";
    char text[64];
    // Negative zero compares equal to 0 and is replaced, so it prints as 0.0000 and not -0.0000.
    std::snprintf(text, sizeof text, "%.*f", kListDecimals, value == 0 ? 0.0 : value);
    return text;
}

}  // namespace

std::string MoveListText(const NcProgram& program) {
    std::string text;
    for (const NcMove& move : program.moves) {
        text += std::to_string(move.lineNumber);
        text += ' ';
        text += KindName(move.kind);
        for (const double value : {move.to.x, move.to.y, move.zTo}) {
            text += ' ';
            text += Number(value);
        }
        if (IsArc(move.kind)) {
            text += ' ';
            text += Number(move.centre.x);
            text += ' ';
            text += Number(move.centre.y);
        }
        if (move.cannedCycle) text += " cycle";
        text += '\n';
    }
    return text;
}

}  // namespace kopa::tools
