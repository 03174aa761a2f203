// The machining information file the end-to-end cases convert with: pens 1 and 2 with their
// texts, the depth values, tolerance 0.01.
#pragma once

#include <string>

namespace kopa::tools::testing {

// Each section is its ##number## line, an opening brace, the text and a closing brace. In section
// 4 the brace closes on the text's own line, and sections 33, 43, 53 and 63 hold one empty line.
inline std::string MachiningInformationFile() {
    const char* lines[] = {
        "KOPA machining information for the companion tests",
        "##1##", "{", "0.01", "}",
        "##4##", "{", "G00}",
        "##5##", "{", "10", "}",
        "##6##", "{", "2", "}",
        "##11##", "{", "S1000M03", "}",
        "##13##", "{", "F300", "}",
        "##14##", "{", " F100", "}",
        "##15##", "{", " F500", "}",
        "##16##", "{", "-1.5", "}",
        "##18##", "{", "M05", "}",
        "##21##", "{", "T02", "}",
        "##23##", "{", "F150", "}",
        "##24##", "{", " F50", "}",
        "##25##", "{", " F500", "}",
        "##26##", "{", "-2", "}",
        "##28##", "{", "M05", "}",
        "##33##", "{", "", "}",
        "##43##", "{", "", "}",
        "##53##", "{", "", "}",
        "##63##", "{", "", "}",
        "##98##", "{", "M30", "}",
    };
    std::string text;
    // Every line, the last included, ends in CR LF. The conversion to std::string is needed
    // because two character pointers cannot be added.
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

}  // namespace kopa::tools::testing
