// A picture written to the files the user named: SVG as it stands, PNG rendered by the PNG
// module, which is loaded only then.
#pragma once

#include <string>

#include "pictures/picture.h"

namespace kopa::tools {

// Writes the picture to `svgFile` and to `pngFile`, each when named. Returns an empty text
// on success, else what went wrong.
std::string WritePictures(const Picture& picture, const std::string& svgFile,
                          const std::string& pngFile);

// Empty when PNG pictures can be written (the module is found and loads), else why not: a
// run that asks for one can stop before it writes anything.
std::string PngUnavailable();

}  // namespace kopa::tools
