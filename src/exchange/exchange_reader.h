// The records of the host's exchange file that the converter reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kopa {

struct DrawingData;
struct ElementTable;
namespace platform {
class Console;
class DosTextReader;
}  // namespace platform

// Reads every line after the "hq" line: lines and arcs into the element table, depth notes
// at its far end, the indicated points, character sizes, the layer group, and the file
// names of "_CFG" and "_OUT" notes. Stops the run with error 3, 4 or 5.
void ReadExchangeFile(platform::DosTextReader& file, ElementTable& table, DrawingData& drawing,
                      platform::Console& console);

enum class NamedFile { MachiningInfo, Output };

struct TextFileName {
    NamedFile file = NamedFile::Output;
    std::string name;  // as the record holds it, however long
};

// The file a text record names through a "_CFG" or "_OUT" note; nothing when it names none.
std::optional<TextFileName> FileNameOfText(std::string_view record);

// The second pass over the kept copy of the exchange file: the "hs" scale of the layer
// group of the first "lg" record becomes the drawing scale. Ends at the first '#' line.
void ScanDrawingScale(platform::DosTextReader& file, DrawingData& drawing,
                      platform::Console& console);

}  // namespace kopa
