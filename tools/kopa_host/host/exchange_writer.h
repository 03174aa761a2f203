// The exchange file jwc_temp.txt as the CAD host writes it for an external transformation:
// "hq" first, the scales, text sizes and indicated points, then the figures with their pen
// and line-type records, the texts and the depth notes; Shift-JIS, CR LF. Every record fits
// one of the converter's lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kopa_host/dxf/drawing.h"

namespace kopa::tools {

// The lines, arcs and depth notes together that the converter reading the exchange file
// takes: the kopa program its table of 1000; the one linked into kopa-host, run in its process,
// a table sized for the drawing, up to what the table's 16-bit counters hold.
std::size_t ConverterElementLimit(bool linkedConverter);

struct IndicatedPoints {
    Point origin;  // hp1: the program origin
    Point start;   // hp2: where the path starts
    Point note;    // hp3: where the converter puts its notes
};

struct ExchangeFile {
    std::string bytes;
    // Characters of the texts that Shift-JIS cannot hold, written as '?'.
    std::size_t replacedCharacters = 0;
    // Texts written otherwise than they stand in the drawing (cut to fit a line, line
    // breaks written as blanks), one sentence each, in UTF-8.
    std::vector<std::string> changedTexts;
    // Numbers the converter cannot take (not finite, or beyond its 32-bit floats): the file
    // must not be handed over while there are any.
    std::vector<std::string> errors;
};

// `noteSize` is the character width, and height, of the texts the converter writes back.
ExchangeFile WriteExchangeFile(const Drawing& drawing, const IndicatedPoints& points,
                               double noteSize);

// The files that the texts of the exchange file name, as the converter takes them (the
// last note of each kind), in their Shift-JIS bytes; nothing for a kind that none names.
struct NamedFiles {
    std::optional<std::string> program;
    std::optional<std::string> machiningInfo;
};
NamedFiles FilesNamedIn(const ExchangeFile& file);

// A coordinate as the exchange file carries it: fixed point, no trailing zeros.
std::string ExchangeNumber(double value);

}  // namespace kopa::tools
