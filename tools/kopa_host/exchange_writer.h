// The exchange file jwc_temp.txt as the CAD host writes it for an external transformation:
// "hq" first, the scales, text sizes and indicated points, then the figures with their pen
// and line-type records, the texts and the depth notes; Shift-JIS, CR LF.
#pragma once

#include <cstddef>
#include <string>

#include "kopa_host/drawing.h"

namespace kopa::tools {

struct IndicatedPoints {
    Point origin;  // hp1: the program origin
    Point start;   // hp2: where the path starts
    Point note;    // hp3: where the converter puts its notes
};

struct ExchangeFile {
    std::string bytes;
    // Characters of the texts that Shift-JIS cannot hold, written as '?'.
    std::size_t replacedCharacters = 0;
};

// `noteSize` is the character width, and height, of the texts the converter writes back.
ExchangeFile WriteExchangeFile(const Drawing& drawing, const IndicatedPoints& points,
                               double noteSize);

// A coordinate as the exchange file carries it: fixed point, no trailing zeros.
std::string ExchangeNumber(double value);

}  // namespace kopa::tools
