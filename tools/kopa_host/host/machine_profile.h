// Machine profiles: machining information files whose first comment lines name the controller
// they write for and the switches the converter needs for it,
//     ' kopa-host: dialect=grbl switches=-J
// which the converter skips as a comment. The shipped ones lie where the program's own files
// are; a user's edited copy is named by its file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_options.h"
#include "kopa_host/dxf/drawing.h"
#include "machines/machine_dialect.h"

namespace kopa::tools {

struct ProfileLine {
    bool found = false;  // the file has a profile line
    MachineDialect dialect = MachineDialect::Grbl;
    std::vector<std::string> switches;
    std::string error;  // a profile line that cannot be read; empty when it can
};

// The profile line among the comment lines that follow the signature line.
ProfileLine ReadProfileLine(std::string_view machiningInformation);

// The folders the shipped profiles are looked for in: beside the program in the build tree,
// and in share/kopa/machines of an installation.
std::vector<std::string> MachineFolders();

// The file --machine names: a shipped profile by its dialect's name, or a file. An error text
// instead when there is neither.
struct MachineFile {
    std::string path;
    std::string error;
};
MachineFile FindMachineFile(const std::string& nameOrFile);

// The lines of --list-machines: every dialect with its summary and its shipped file.
std::vector<std::string> ListMachines();

// Why the dialect cannot take these converter switches; nothing when it can.
std::optional<std::string> RefusedByDialect(const DialectTraits& traits,
                                            const RunOptions& switches);

// The pen kopa-host puts every rapid line on for a controller that keeps the spindle or the
// torch on during G00: one of 1 to 8 that no cutting element uses, the highest first, so that
// its empty start and end texts leave every rapid framed by the cutting pen's end text (off)
// and start text (on). Nothing when all eight cut.
std::optional<int> FreeTravelPen(const std::vector<PathShape>& path);

// The machining information file as the converter gets it: the travel pen's sections, empty
// but for the line ends its blocks need, put before the file's own, since the converter takes
// the first section of a code. Under -N (`numbered`) the start and end texts are a comment
// line each, since the N word of an empty text would stand before the next line's own.
std::string WithTravelPen(std::string_view machiningInformation, int travelPen, bool numbered);

// Why the path cannot be handed over: it leaves pen 9 for another pen, and pen 9's end text is
// the program end. Nothing when pen 9 is last or unused.
std::optional<std::string> PenNineNotLast(const std::vector<PathShape>& path,
                                          std::optional<int> travelPen);

}  // namespace kopa::tools
