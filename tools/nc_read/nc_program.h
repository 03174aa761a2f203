// An NC program as the converter writes it, read back into moves the way a controller
// would execute it: milling programs (G00 to G03 with X/Y/Z and I/J) and lathe programs
// (G600 to G603 with X as a diameter, Z along the drawing's y, I/K and U/W).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.h"
#include "machines/machine_dialect.h"
#include "nc_read/tab_mark.h"

namespace kopa::tools {

enum class NumberForm {
    // A word without a decimal point counts thousandths of a millimetre; with one, millimetres.
    Thousandths,
    // Every word counts millimetres.
    Decimal,
};

enum class MoveKind { Rapid, Cutting, ArcClockwise, ArcCounterClockwise };

inline bool IsArc(MoveKind kind) {
    return kind == MoveKind::ArcClockwise || kind == MoveKind::ArcCounterClockwise;
}

struct NcMove {
    MoveKind kind = MoveKind::Rapid;
    // In program coordinates (relative to the program origin); lathe X as a radius.
    Point from;
    Point to;
    Point centre;                        // arcs only
    std::optional<Point> declaredStart;  // lathe arcs: the start point their U/W words name
    // NaN until the program has given a Z word.
    double zFrom = 0;
    double zTo = 0;
    // The move that brings the tool from where it stood to the first point of the program.
    bool positioning = false;
    // A move of a drilling cycle (G73, G81 to G83), not written out in the program.
    bool cannedCycle = false;
    bool movesInPlane = false;  // the block gives X or Y (lathe: X or Z)
    // The feed in force, in millimetres a minute; nothing before any F word.
    std::optional<double> feed;
    int lineNumber = 0;
    std::string block;
};

struct NcProblem {
    int lineNumber = 0;
    std::string block;
    std::string message;
};

// The usual limit of a controller: eight digits to a word, sign, decimal point and leading
// zeros not counted.
inline constexpr int kDefaultMaxDigits = 8;

struct NcProgram {
    std::vector<NcMove> moves;
    std::vector<NcProblem> problems;  // words and blocks that could not be understood
    // Words with more digits than the controller takes: a problem for the check only, since
    // the path they give can still be drawn.
    std::vector<NcProblem> wideWords;
    // Blocks a controller refuses though the path they give can be drawn: a cutting move at
    // feed 0, a sequence number after other words of its block.
    std::vector<NcProblem> refusedBlocks;
    // Blocks the controller of the dialect the program was read for refuses outright: they
    // are not executed, as on the machine.
    std::vector<NcProblem> controllerRefusals;
    // The holding tabs the program's comments mark, in the order they stand.
    std::vector<TabMark> tabs;
    bool lathe = false;
    int blockCount = 0;
    bool hasZWord = false;
    // A G20 or G21 stood before the first move, so that the unit does not depend on what the
    // controller was left in.
    bool unitsBeforeFirstMove = false;
    // The controller the program was read for; nothing for kopa's own reading.
    const DialectTraits* dialect = nullptr;
};

// The digits of a word's number that a controller counts: from the first digit other than 0
// on, sign and decimal point not counted ("-0012.50" has 4).
int SignificantDigits(std::string_view number);

// Blanks may stand between a word's letter and its number, as controllers take them.
NcProgram ReadNcProgram(std::string_view text, NumberForm form, int maxDigits = kDefaultMaxDigits);

// The program as that controller reads it: its number form, its digits, its units (G20 is
// applied) and the blocks it refuses outright.
NcProgram ReadNcProgram(std::string_view text, const DialectTraits& dialect);

// How a controller reads the words without a decimal point.
NumberForm NumberFormOf(const DialectTraits& dialect);

// Length of a move in the plane (Z changes do not count).
double MoveLength(const NcMove& move);

}  // namespace kopa::tools
