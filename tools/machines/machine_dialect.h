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
    // RS274 reads ";" as the start of a comment, where a Fanuc-like control ends its block:
    // a program with ";" delimiters would lose everything after the first one.
    bool semicolonStartsComment;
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

}  // namespace kopa::tools
