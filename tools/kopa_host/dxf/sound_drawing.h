// A drawing kopa-host can hand over: a DXF file whose structure is sound, read by dxflib,
// with every number inside the converter's range.
#pragma once

#include <optional>
#include <string>

#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/dxf_reader.h"

namespace kopa::tools {

// Reads the DXF file with dxflib once its structure is sound. Returns an empty text on
// success, else why the drawing cannot be taken.
std::string ReadSoundDxfFile(const std::string& path, DxfContent& content,
                             const DxfReadOptions& options = {});

// A number of the drawing the converter cannot take: beyond its range, or not a number at
// all (from a huge scale or bulge). Nothing when every number fits.
std::optional<std::string> NumberBeyondRange(const Drawing& drawing);

}  // namespace kopa::tools
