// The command line of kopa-host.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "kopa_host/dxf/drawing.h"
#include "kopa_host/host/machining_info_edit.h"
#include "kopa_host/host/selection.h"
#include "kopa_host/host/tool_path.h"
#include "kopa_host/route/drilled_holes.h"
#include "kopa_host/route/ramps.h"
#include "kopa_host/route/tabs.h"
#include "nc_read/machining_time.h"
#include "nc_read/nc_program.h"

namespace kopa::tools {

struct HostOptions {
    std::string drawing;
    Point origin;
    std::optional<Point> start;
    std::optional<Point> note;
    MappingOptions mapping;
    ToolPathOptions path;  // its tolerance comes from the machining information file
    double curveTolerance = kDefaultCurveTolerance;
    std::optional<double> noteSize;
    std::string units;                  // --units, over the drawing's own; empty: the drawing's
    int maxDigits = kDefaultMaxDigits;  // the longest word the controller takes
    std::string svgFile;
    std::string pngFile;
    std::string converter;        // --kopa
    std::string consoleEncoding;  // empty: the terminal's
    bool exchangeOnly = false;
    bool keepExchange = false;    // run the converter in the working folder itself
    bool allowTextPaths = false;  // _OUT= and _CFG= names may leave the working folder
    bool takeHidden = false;      // figures on layers off or frozen, and invisible ones
    std::vector<std::string> converterArguments;  // everything after "--"
    // Depth from the command line: the passes of kopa's -Z down to `depth` below `top` for
    // every cut contour without a depth note drawn on it, and the values written into the
    // copy of the machining information file. Millimetres.
    std::optional<double> depth;  // above 0; nothing: only the drawn notes give depths
    double top = 0;               // the top of the stock
    MachiningValues machining;
    // The route of depth programs: kopa's -Z, or (--route own, for testing it until tabs, ramps
    // and holes take it) kopa-host's own, which writes the same program itself.
    bool ownRoute = false;
    // Drilled holes: circles of a drill's diameter drilled at their centre, by kopa-host's own
    // route, which any of their options chooses. The drills of the machining information file
    // are added to those of --drill at the run, and the dialect says whether cycles are written.
    bool drillHoles = false;
    HoleOptions holes;
    bool boreHelix = false;  // --bore helix: circles not drilled are bored by a helix
    // Holding tabs, cut by the own route: none without a count or a spacing. The option that
    // chose the own route, for the refusals that name it.
    TabSettings tabs;
    std::string tabDetail;  // the last of --tab-width, --tab-height and --tabs-on-holes given
    std::string routeChosenBy = "--route own";
    // Safe entry, on the own route: every pass ramps down or enters by a helix instead of
    // plunging, no feed move going straight down into the material by more than the rule's
    // plunge (its tool that of the tool's side, path.toolSide).
    RampRule entry;
    bool safeEntry = false;  // --ramp, --ramp-length or --helix, or --tab-ramp alone
    bool tabRamp = false;    // --tab-ramp
    // What is handed over, and the listing of the drawing instead of a run.
    Selection selection;
    bool list = false;
    // Machine profiles: the profile's name or file, and the listing of the shipped ones.
    std::string machineProfile;
    bool listMachines = false;
    // The machine the machining time of the program is reckoned for.
    MachineMotion machine;
    StandardOptions standard;
};

// Returns an error text, or nothing when the arguments are good.
std::optional<std::string> ParseHostOptions(const std::vector<std::string>& arguments,
                                            HostOptions& options);

// The usage text, its option lines from the same table the parse reads.
std::string HostUsage();

}  // namespace kopa::tools
