// The unit of length a drawing is drawn in, and the scale that turns it into the millimetres
// of the program.
#pragma once

#include <optional>
#include <string>

namespace kopa::tools {

struct LengthUnit {
    const char* name;    // as the reports say it, in the plural: "inches"
    double millimetres;  // one unit
};

// A unit code of $INSUNITS or of a block record (1 inches ... 24 US survey miles); nothing for
// 0, unitless, and for codes no CAD program writes.
std::optional<LengthUnit> InsertUnit(int code);

// The units --units names: mm, cm, m, inch, foot.
std::optional<LengthUnit> UnitOption(const std::string& name);

// What the drawing's header says of its units.
struct DrawingUnits {
    std::optional<int> insertUnits;  // $INSUNITS
    std::optional<int> measurement;  // $MEASUREMENT: 0 imperial, 1 metric
};

struct DrawingScale {
    double millimetresPerUnit = 1;
    std::optional<int> unitCode;  // the drawing's unit as a code of InsertUnit; none: unknown
    std::string report;           // what the run says of it; empty for a drawing in millimetres
};

// The drawing's scale: the unit --units chose (its name as given), else the header's, else
// millimetres.
DrawingScale ScaleOfDrawing(const DrawingUnits& header, const std::string& chosen = "");

}  // namespace kopa::tools
