// Every newline as CR LF, as the host writes its files: for the tests and the fuzz harnesses.
#pragma once

#include <string>
#include <string_view>

namespace kopa::testing {

inline std::string DosLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace kopa::testing
