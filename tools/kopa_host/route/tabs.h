// Holding tabs: short bridges left standing on a closed contour's last passes, so that the
// part stays in the stock instead of breaking free and being thrown by the cutter. Over each
// tab the tool centre stays at the tab's top along the tab's width plus the tool's diameter
// (the cutter's edge reaches the tab half a diameter before its centre does), rising just
// before that stretch and going back down just after it at the plunge feed, on every pass below
// the top.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geometry/segment.h"
#include "kopa_host/route/route_program.h"
#include "nc/nc_words.h"

namespace kopa::tools {

inline constexpr double kDefaultTabWidth = 5.0;
// Without a height given, the smaller of this and a third of the contour's cut depth.
inline constexpr double kDefaultTabHeightLimit = 1.5;
inline constexpr double kDefaultTabHeightShareOfDepth = 1.0 / 3.0;

struct TabSettings {
    int count = 0;                  // per closed contour; 0: from the spacing
    std::optional<double> spacing;  // the longest distance between two tabs along the contour
    double width = kDefaultTabWidth;
    std::optional<double> height;  // above the contour's depth
    bool onHoles = false;          // holes get tabs too, not only outlines
    // The contours are the tool centre's path half a diameter off the part's wall: the marks
    // of the tabs go on the wall.
    bool besideWall = false;
    // Tabs drawn on this layer (its name as given; none when empty): a POINT on the contour
    // or a short line across it. A contour with marks takes them instead of the count.
    std::string layer;
};

// A tab drawn on the tab layer, in the program's coordinates: a point, or a line from `at`.
struct DrawnTabMark {
    Point at;
    std::optional<Point> to;
};
// How far beyond the tool's path (or, beside the wall, beyond the wall) a drawn point may lie
// and still mark the contour's tab.
inline constexpr double kTabMarkReach = 0.5;

// Where the tabs of a closed contour go: their centres as distances along the path from its
// entry, spaced evenly where every tab finds room off corners, off arcs of a radius below two
// tool diameters and clear of the entry and of the overcut that runs on past it; else each as
// near its even place as it finds room. With `wallLengths` (one for each element) the tabs
// are spaced evenly along the part's wall beside the path.
struct TabPlacement {
    std::vector<double> centres;  // ascending
    int leftOut = 0;              // tabs without room
    bool tooShort = false;        // the contour is shorter than its tabs at twice their stretch
};
TabPlacement PlaceTabs(const std::vector<Segment>& path, int count, double width,
                       double toolDiameter, double overcut = 0,
                       const std::vector<double>& wallLengths = {});

// A contour's tabs that were left out.
struct TabsLeftOut {
    int contour = 0;  // in cut order, from 1
    int tabs = 0;
    bool tooShort = false;  // else: no room for them
    double contourLength = 0;
    double stretch = 0;  // the tab's width plus the tool's diameter
};

// A contour whose tabs would stand the whole height of its cut: it gets none.
struct TabsTooHigh {
    int contour = 0;  // in cut order, from 1
    double height = 0;
    double cutDepth = 0;  // below the contour's start height
};

struct TabsAdded {
    int tabs = 0;
    int contours = 0;
    std::vector<TabsLeftOut> leftOut;
    std::vector<TabsTooHigh> tooHigh;
    int marked = 0;                       // tabs taken from the marks
    std::vector<DrawnTabMark> unmatched;  // marks on no closed contour
    std::vector<DrawnTabMark> onEntry;    // marks whose stretch would take in the contour's entry
};

// The tabs put on the program's closed contours (outlines only, unless `onHoles`; a marked
// contour, hole or not, at its marks: each at the nearest point of the path), on the loop
// between a contour's lead-in and its overcut and lead-out where it has them, their
// moves split where the stretches begin and end (arcs stay arcs), and a comment line
// "(TAB X… Y… W… TOP…)" before the contour for each, in the program's number form.
TabsAdded AddTabs(RouteProgram& program, const TabSettings& settings,
                  const std::function<double(std::int16_t pen)>& toolDiameter,
                  kopa::NumberForm form, const std::vector<DrawnTabMark>& marks = {});

}  // namespace kopa::tools
