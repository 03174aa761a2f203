// The open machining information file and what has been taken from it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos_text_file.h"

namespace kopa {

// sectionText is a 400-byte buffer: a section text may hold at most this many characters.
inline constexpr std::size_t kSectionTextLimit = 399;

struct MachiningInfo {
    std::unique_ptr<platform::DosTextReader> file;
    std::string sectionText;  // the text of the last section fetched
    // Tail texts by pen byte: pens 1 to 6 are loaded at the start, the others when first needed.
    std::array<std::optional<std::string>, 256> penTailTexts{};
    float tolerance = 0.0f;
};

}  // namespace kopa
