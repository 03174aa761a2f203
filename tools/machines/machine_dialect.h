// The controllers kopa-host writes for and kopa-view checks against: what each one reads and
// what it refuses. The machine profiles name their dialect; the checks and the tool path ask
// these traits, never a dialect's name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kopa::tools {

enum class MachineDialect { Grbl, LinuxCnc, Mach3, Fanuc, Laser, Plasma };

// How a controller decides that an arc's end lies on the circle its centre words give.
enum class ArcEndRule {
    // Its own rule is not modelled here: kopa-view's radius tolerance, stricter than any
    // controller's, stands in for it.
    RadiusTolerance,
    // Grbl 1.1: refused when the radii differ by more than 0.5 mm, or by more than both
    // 0.005 mm and 0.1 % of the start radius, in millimetres after G20 is applied.
    Grbl,
};

// Grbl 1.1's arc end rule, in millimetres and as a share of the start radius.
inline constexpr double kGrblArcLargestRadiusDifference = 0.5;
inline constexpr double kGrblArcSmallRadiusDifference = 0.005;
inline constexpr double kGrblArcRadiusShare = 0.001;

// The numbers a controller reports its refusals by; 0 where it reports that refusal by text
// only.
struct ControllerErrorNumbers {
    int arcEnd = 0;
    int blockTooLong = 0;
    int unsupportedCommand = 0;
    int repeatedWord = 0;
    int lineNumber = 0;
};

struct DialectTraits {
    MachineDialect dialect;
    const char* name;     // as written after --machine and in a profile's dialect= comment
    const char* summary;  // one line for --list-machines
    bool hasZ;            // a laser or a torch has no Z to go down or up
    // A word without a decimal point counts thousandths of a millimetre (Fanuc-like); every
    // other dialect reads it as millimetres, as RS274 does.
    bool thousandthsWithoutPoint;
    bool cannedCycles;            // G81-G83, G73, G80
    bool cutterCompensation;      // G41/G42
    bool toolChange;              // Tn M06 and G43 Hn
    bool programNumber;           // an O word and the % lines
    bool offOnRapid;              // switches the beam off during every G00 by itself
    int longestBlock;             // characters without blanks and comments; 0: no limit
    long long highestLineNumber;  // the largest N word it takes
    const char* controller;       // as messages name it: "Grbl", "LinuxCNC"
    ArcEndRule arcEndRule;
    int digitsRead;        // of a word's number, sign, point and leading zeros not counted
    bool lineNumberFirst;  // an N word anywhere but first in its block is refused
    ControllerErrorNumbers errorNumbers;
    // RS274 reads the rest of a line after ";" as a comment; a Fanuc-like control takes it
    // for the end of a block.
    bool semicolonComment;
    // One N word a block, at its start: the second N of a numbered 2D program's first motion
    // line is refused.
    bool oneLineNumberPerBlock;
};

// Every dialect, in the order --list-machines shows them.
std::span<const DialectTraits> AllDialects();

const DialectTraits& TraitsOf(MachineDialect dialect);

// The dialect of a name (exact, lower case), or nothing.
std::optional<MachineDialect> DialectNamed(std::string_view name);

// "grbl, linuxcnc, mach3, fanuc, laser or plasma", for usage errors.
std::string DialectNamesInWords();

// How a refusal of the controller begins: "Grbl refuses the block (error 20): ", or
// "LinuxCNC refuses the block: " where it gives no number (errorNumber 0).
std::string RefusalOpening(const DialectTraits& traits, int errorNumber);

}  // namespace kopa::tools
