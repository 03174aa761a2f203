// The PNG module kopa-pictures.so: the one part of the companion programs that needs librsvg
// and cairo, loaded only when a PNG picture is asked for, so that a run without one starts
// without those libraries (and GLib, and the font stack behind them).
#pragma once

#include <cstddef>

namespace kopa::tools {

inline constexpr const char* kPngModuleFileName = "kopa-pictures.so";
// The name carries the version of the interface: a module of another build is refused, not
// called with the wrong arguments.
inline constexpr const char* kPngWriterSymbol = "kopa_write_png_v1";

// Renders `size` bytes of SVG into the PNG file `path`. Returns 1 on success; else 0, with
// what went wrong in `message` (at most `messageSize` bytes, ending in NUL).
using PngWriter = int (*)(const char* svg, std::size_t size, const char* path, char* message,
                          std::size_t messageSize);

}  // namespace kopa::tools
