// The words of the program the converter will write, measured before it runs: it writes a
// word of any length, and a controller stops at one longer than it takes, or misreads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kopa_host/dxf/drawing.h"

namespace kopa::tools {

// The converter's switches that shape its words.
struct WordForm {
    bool decimalPoint = false;  // -J: millimetres with a point, else whole thousandths
    bool lathe = false;         // -G: X as a diameter, Z along the drawing's y, I/K centres
};

// The first X, Y, Z, I, J (under -G: X, Z, I, K) word of the path and its depth notes,
// measured from the origin as the converter measures them, with more digits than
// `maxDigits` (kopa-view's rule: sign, point and leading zeros not counted), as a sentence
// that names its place. Nothing when every word fits.
std::optional<std::string> WordLongerThan(const std::vector<PathShape>& shapes,
                                          const std::vector<DepthNote>& depthNotes, Point origin,
                                          WordForm form, int maxDigits);

}  // namespace kopa::tools
