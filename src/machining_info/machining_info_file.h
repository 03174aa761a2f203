// The machining information file: numbered text sections holding the tolerance, the
// depth-machining values and every NC text the converter inserts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machining_info/sections.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"

namespace kopa {

inline constexpr const char* kDefaultConfigFileName = "kopa.cfg";

// A section text holds at most this many characters, as a 400-byte buffer does.
inline constexpr std::size_t kSectionTextLimit = 399;

// The open file and what has been taken from it.
struct MachiningInfo {
    explicit MachiningInfo(platform::Console& console) : console(console) {}

    platform::Console& console;  // where a missing or bad section is reported
    std::unique_ptr<platform::DosTextReader> file;
    // Tail texts by pen byte: those among the sections read at the start are loaded then, the
    // others when first needed.
    std::array<std::optional<std::string>, 256> penTailTexts{};
    float tolerance = 0.0f;
    // -Z only.
    float rapidHeight = 0.0f;     // section 5
    float approachOffset = 0.0f;  // section 6
};

// Opens the named file, tests its signature, and takes the sections read at the start: the
// tolerance, the depth values (depth machining only) and the first pens' tail texts.
void OpenMachiningInfo(MachiningInfo& info, const std::string& fileName, bool depthMachining);
// The same for a file already open, such as a copy held in memory.
void TakeMachiningInfo(MachiningInfo& info, std::unique_ptr<platform::DosTextReader> file,
                       bool depthMachining);

// The text of the section; a missing or unclosed section, or a text longer than 399
// characters, stops the run with error 20 and the section code.
std::string SectionText(MachiningInfo& info, int code);

// Error 20 followed by the line naming the section code.
[[noreturn]] void FailOnSection(MachiningInfo& info, int code);

// The number a section text holds, converted as the exchange file's numbers are.
double SectionNumber(const std::string& text);

// The text written after the motion words of every block of the pen. Pen 0 ends its
// blocks' lines; a pen whose tail text was not read at the start takes it when first needed.
const std::string& PenTailText(MachiningInfo& info, std::int16_t pen);

}  // namespace kopa
