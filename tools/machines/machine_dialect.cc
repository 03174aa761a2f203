#include "machines/machine_dialect.h"

#include <array>

namespace kopa::tools {

namespace {

// Grbl 1.1 refuses N words above 9,999,999 and blocks over 80 characters (its serial line
// buffer); LinuxCNC refuses line numbers above 99,999 up to 2.8 (2.9 takes any); Fanuc-like
// controls take five digits.
// Grbl reads eight digits of a number and drops the rest; LinuxCNC and Mach3 read a number
// into a double, which holds fifteen; Fanuc-like controls take eight.

// Grbl 1.1's status codes: invalid target, line overflow, unsupported command, word
// repeated, invalid line number.
constexpr ControllerErrorNumbers kGrblErrors{33, 11, 20, 25, 27};
constexpr ControllerErrorNumbers kByText{};

constexpr std::array<DialectTraits, 6> kDialects{{
    {MachineDialect::Grbl, "grbl",
     "Grbl 1.1 routers: millimetres, no tool changer, no canned cycles", true, false, false, false,
     false, false, false, 80, 9'999'999, "Grbl", ArcEndRule::Grbl, 8, false, kGrblErrors, true,
     true},
    {MachineDialect::LinuxCnc, "linuxcnc",
     "LinuxCNC: RS274 in millimetres, tool changes, canned cycles", true, false, true, true, true,
     false, false, 0, 99'999, "LinuxCNC", ArcEndRule::RadiusTolerance, 15, true, kByText, true,
     true},
    {MachineDialect::Mach3, "mach3", "Mach3, Mach4 and UCCNC: RS274 in millimetres, canned cycles",
     true, false, true, true, true, false, false, 0, 99'999, "Mach3", ArcEndRule::RadiusTolerance,
     15, true, kByText, true, true},
    {MachineDialect::Fanuc, "fanuc",
     "Fanuc and Fanuc-like controls: a word without a decimal point counts thousandths", true, true,
     true, true, true, true, false, 0, 99'999, "the Fanuc control", ArcEndRule::RadiusTolerance, 8,
     true, kByText, false, false},
    {MachineDialect::Laser, "laser",
     "Grbl 1.1 in laser mode ($32=1 required): the beam is off during every G00", false, false,
     false, false, false, false, true, 80, 9'999'999, "Grbl", ArcEndRule::Grbl, 8, false,
     kGrblErrors, true, true},
    {MachineDialect::Plasma, "plasma",
     "plasma torch: on with M03 and a pierce dwell, off with M05 around every rapid", false, false,
     false, false, false, false, false, 0, 99'999, "the plasma control",
     ArcEndRule::RadiusTolerance, 8, true, kByText, true, true},
}};

}  // namespace

std::span<const DialectTraits> AllDialects() { return kDialects; }

const DialectTraits& TraitsOf(MachineDialect dialect) {
    for (const DialectTraits& traits : kDialects) {
        if (traits.dialect == dialect) return traits;
    }
    return kDialects.front();
}

std::optional<MachineDialect> DialectNamed(std::string_view name) {
    for (const DialectTraits& traits : kDialects) {
        if (name == traits.name) return traits.dialect;
    }
    return std::nullopt;
}

std::string DialectNamesInWords() {
    std::string words;
    for (std::size_t i = 0; i < kDialects.size(); ++i) {
        if (i > 0) words += i + 1 == kDialects.size() ? " or " : ", ";
        words += kDialects[i].name;
    }
    return words;
}

std::string RefusalOpening(const DialectTraits& traits, int errorNumber) {
    std::string opening = traits.controller;
    opening += " refuses the block";
    if (errorNumber != 0) {
        opening += " (error ";
        opening += std::to_string(errorNumber);
        opening += ")";
    }
    opening += ": ";
    return opening;
}

}  // namespace kopa::tools
