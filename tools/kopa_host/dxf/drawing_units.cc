/*
 * Turns a drawing's unit code, or the unit named by --units, into millimetres per unit and a
 * sentence for the report. Both routes end in InsertUnit, the one lookup in the table of factors,
 * so an option holds only a code. ScaleOfDrawing tries the option first, then the header's code,
 * and falls back to millimetres when neither gives a unit.
 */
#include "kopa_host/dxf/drawing_units.h"

#include <cstdio>
#include <iterator>

namespace kopa::tools {

namespace {

constexpr int kMillimetreCode = 4;
constexpr int kImperialMeasurement = 0;
// The US survey foot, 1200/3937 m, which the US survey inch, yard and mile are made of.
constexpr double kSurveyFoot = 1200000.0 / 3937.0;

// The codes 1 to 24, in their order.
constexpr LengthUnit kInsertUnits[] = {
    {"inches", 25.4},
    {"feet", 304.8},
    {"miles", 1609344},
    {"millimetres", 1},
    {"centimetres", 10},
    {"metres", 1e3},
    {"kilometres", 1e6},
    {"microinches", 25.4e-6},
    {"mils", 25.4e-3},
    {"yards", 914.4},
    {"angstroms", 1e-7},
    {"nanometres", 1e-6},
    {"micrometres", 1e-3},
    {"decimetres", 100},
    {"decametres", 1e4},
    {"hectometres", 1e5},
    {"gigametres", 1e12},
    {"astronomical units", 1.495978707e14},
    {"light years", 9.4607304725808e18},
    {"parsecs", 3.0856775814913673e19},
    {"US survey feet", kSurveyFoot},
    {"US survey inches", kSurveyFoot / 12},
    {"US survey yards", kSurveyFoot * 3},
    {"US survey miles", kSurveyFoot * 5280},
};

struct UnitName {
    const char* option;
    int code;
};
constexpr UnitName kUnitOptions[] = {
    {"mm", 4}, {"cm", 5}, {"m", 6}, {"inch", 1}, {"foot", 2},
};

// Ten significant digits without trailing zeros: 25.4 stays "25.4", and the US survey foot becomes
// "304.8006096".
std::string Factor(double millimetres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", millimetres);
    return text;
}

std::string ScaledBy(const LengthUnit& unit) {
    return unit.millimetres == 1 ? ""
                                 : ": scaled by " + Factor(unit.millimetres) + " to millimetres";
}

}  // namespace

std::optional<LengthUnit> InsertUnit(int code) {
    // The table starts at code 1, so code 1 reads entry 0 and code 24 the last; zero, negative and
    // larger codes stop here, before the index.
    if (code < 1 || code > static_cast<int>(std::size(kInsertUnits))) return std::nullopt;
    return kInsertUnits[code - 1];
}

std::optional<LengthUnit> UnitOption(const std::string& name) {
    for (const UnitName& unit : kUnitOptions) {
        if (name == unit.option) return InsertUnit(unit.code);
    }
    return std::nullopt;
}

DrawingScale ScaleOfDrawing(const DrawingUnits& header, const std::string& chosen) {
    DrawingScale scale;
    for (const UnitName& unit : kUnitOptions) {
        if (chosen != unit.option) continue;
        // Dereferenced untested: every code in kUnitOptions must have its entry in kInsertUnits.
        const LengthUnit length = *InsertUnit(unit.code);
        scale.millimetresPerUnit = length.millimetres;
        scale.unitCode = unit.code;
        scale.report = std::string("the drawing taken in ") + length.name + " (--units " + chosen +
                       ")" + ScaledBy(length);
        return scale;
    }
    // A missing $INSUNITS and a written 0 both find no unit; the report below tells them apart by
    // the optional itself.
    const int code = header.insertUnits.value_or(0);
    if (const std::optional<LengthUnit> unit = InsertUnit(code)) {
        scale.millimetresPerUnit = unit->millimetres;
        scale.unitCode = code;
        if (code != kMillimetreCode) {
            scale.report = std::string("the drawing is in ") + unit->name + " ($INSUNITS " +
                           std::to_string(code) + ")" + ScaledBy(*unit);
        }
        return scale;
    }
    // From here the scale keeps its default of 1 and unitCode stays empty, which marks the
    // millimetres as assumed.
    const std::string why =
        !header.insertUnits ? "names no units ($INSUNITS)"
        : code == 0         ? "names no units ($INSUNITS 0, unitless)"
                    : "names units no CAD program writes ($INSUNITS " + std::to_string(code) + ")";
    scale.report = "the drawing " + why + ": taken as millimetres";
    // An absent $MEASUREMENT never equals 0, so the hint needs a written 0; it changes the report,
    // not the scale.
    if (header.measurement == kImperialMeasurement) {
        scale.report +=
            ", though $MEASUREMENT 0 says it measures in inches and feet: give --units inch "
            "if it is drawn in inches";
    }
    return scale;
}

}  // namespace kopa::tools
