// The machining information file: numbered text sections holding the tolerance, the
// depth-machining values and every NC text the converter inserts.
#pragma once

#include <cstdint>
#include <string>

namespace kopa {

struct Run;

// Opens the file of the run (the -C name, a "_CFG" note, or kopa.cfg), tests its signature,
// and takes the tolerance, the depth values (-Z only) and the tail texts of pens 1 to 6.
void OpenMachiningInfo(Run& run);

// Leaves the text of the section in sectionText; a missing or unclosed section, or a text
// longer than 399 characters, stops the run with error 20 and the section code.
void FetchSection(Run& run, int code);

// Error 20 followed by the line naming the section code.
[[noreturn]] void FailOnSection(Run& run, int code);

// The number a section text holds, converted as the exchange file's numbers are.
double SectionNumber(const std::string& text);

// The text written after the motion words of every block of the pen. Pen 0 ends its
// blocks' lines; pens other than 1 to 6 take section pen*10+3 when first needed.
const std::string& PenTailText(Run& run, std::int16_t pen);

}  // namespace kopa
