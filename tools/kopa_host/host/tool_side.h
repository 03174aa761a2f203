// Which side of each contour the tool runs on, and the contours of its centre that replace the
// drawn ones there: outlines cut outside and holes inside, so that the part comes out the
// size it is drawn.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contours/contour_order.h"

namespace kopa::tools {

enum class ToolSide { Auto, Outside, Inside, On };

struct ToolSideOptions {
    std::optional<double> toolDiameter;  // --tool-diameter, for every pen
    // The pens' own tools, from section n2 of the machining information file where it gives
    // one; --tool-diameter stands over them.
    std::map<int, double> penToolDiameters;
    ToolSide side = ToolSide::Auto;
    double allowance = 0;  // material left on the wall; negative removes more
    // Drilled holes: contours cut as drawn whatever their tool, the circles drilled instead.
    std::function<bool(const Contour&)> keptAsDrawn;

    // The tool's diameter for the pen, nothing where the pen has none: it cuts on the line.
    std::optional<double> DiameterOf(int pen) const;
    bool AnyTool() const { return toolDiameter || !penToolDiameters.empty(); }
};

struct SidedContours {
    ContourSet set;
    // For each contour of `set`, the drawn contour it replaces.
    std::vector<int> drawnContour;
    std::vector<std::string> warnings;
};

// The contours of the tool's centre. `pens` gives each drawn contour's pen. A closed contour
// cut outside or inside is replaced by its offset, none where the tool does not fit and
// several where it splits; open contours and those cut on the line stay as drawn. The
// nesting depth of an offset says the side for the direction of cut: even outside, odd
// inside.
// A piece of an offset that comes apart keeps the sense of cut `direction` gives it.
SidedContours ContoursOfToolCentre(const ContourSet& drawn, const std::vector<int>& pens,
                                   const ToolSideOptions& options, CutDirection direction);

}  // namespace kopa::tools
