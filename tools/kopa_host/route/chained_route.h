// The route's path read as the converter reads it: the exchange file through the converter's
// own reader and chaining, every contour closed by its depth note, every value rounded as the
// converter's depth passes round it on its way through their intermediate file. The same
// drawing thus gives the route the very words the converter's -Z writes.
#pragma once

#include <string>

#include "base/element_capacity.h"
#include "kopa_host/route/route_program.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_words.h"

namespace kopa::tools {

struct RouteSwitches {
    kopa::NumberForm numberForm = kopa::NumberForm::Thousandths;  // -J
    bool forceJoin = false;                                       // -S
    int elementCapacity = kProgramElementCapacity;  // the table, sized as the run's converter's
};

// The program of the exchange file's bytes, its tolerance from `info`. What the converter
// refuses (a malformed file, too many elements, a contour without its depth note) stops as
// the converter stops, with its report on info's console (RunStop).
RouteProgram ChainedRoute(const std::string& exchangeBytes, MachiningInfo& info,
                          const RouteSwitches& switches);

}  // namespace kopa::tools
