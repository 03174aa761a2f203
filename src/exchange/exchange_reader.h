// The records of the host's exchange file that the converter reads.
#pragma once

namespace kopa {

struct Run;

// Reads every line after the "hq" line: lines and arcs into the element table, depth notes
// at its far end, the indicated points, character sizes, the layer group, and the file
// names of "_CFG" and "_OUT" notes. Stops the run with error 3, 4 or 5.
void ReadExchangeFile(Run& run);

// The second pass over the kept copy of the exchange file: the "hs" scale of the layer
// group of the first "lg" record becomes the drawing scale. Ends at the first '#' line.
void ScanDrawingScale(Run& run);

}  // namespace kopa
