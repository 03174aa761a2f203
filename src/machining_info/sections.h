// The sections of the machining information file by the codes of their headers: those of the
// whole program, the texts of every pen, and the ones read when the file is opened.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kopa::sections {

inline constexpr int kTolerance = 1;       // the chaining tolerance in mm
inline constexpr int kProgramStart = 4;    // written before the start block
inline constexpr int kRapidHeight = 5;     // -Z: the height of the moves between contours
inline constexpr int kApproachOffset = 6;  // -Z: how far above a pass the plunge begins
inline constexpr int kProgramEnd = 98;     // written after the last pen's end text

// A pen's texts lie in the sections pen * 10 + the number of the text. Pen 0's blocks end their
// lines instead of taking section 3, and its end text, section 8, ends a program without
// elements.
enum class PenText : std::uint8_t {
    Start = 1,      // when the pen becomes the current one
    Tail = 3,       // after the motion words of every block
    Plunge = 4,     // -Z: down into a pass
    Retract = 5,    // -Z: up out of the last pass
    DepthStep = 6,  // -Z: the depth of one pass
    End = 8,        // when another pen takes over, and at the program's end
};

constexpr int PenSection(int pen, PenText text) { return pen * 10 + static_cast<int>(text); }

// What a section read at the opening goes into.
enum class StartValue : std::uint8_t { Tolerance, RapidHeight, ApproachOffset, TailText };

struct SectionReadAtStart {
    int code = 0;
    StartValue value = StartValue::Tolerance;
    int pen = 0;  // of a tail text; 0 for the program's own values
};

// These are read in this order when the file is opened, so a run without any of them stops
// before it writes a block, whatever its drawing holds: the tail texts of pens 1 to 6 above
// all, which the drawing may never use.
inline constexpr std::array<SectionReadAtStart, 9> kSectionsReadAtStart = {{
    {kTolerance, StartValue::Tolerance, 0},
    {kRapidHeight, StartValue::RapidHeight, 0},
    {kApproachOffset, StartValue::ApproachOffset, 0},
    {PenSection(1, PenText::Tail), StartValue::TailText, 1},
    {PenSection(2, PenText::Tail), StartValue::TailText, 2},
    {PenSection(3, PenText::Tail), StartValue::TailText, 3},
    {PenSection(4, PenText::Tail), StartValue::TailText, 4},
    {PenSection(5, PenText::Tail), StartValue::TailText, 5},
    {PenSection(6, PenText::Tail), StartValue::TailText, 6},
}};

constexpr bool ReadOnlyInDepthMachining(StartValue value) {
    return value == StartValue::RapidHeight || value == StartValue::ApproachOffset;
}

// The sections read at the opening of a run with or without -Z, in their order.
inline std::vector<SectionReadAtStart> SectionsReadAtStart(bool depthMachining) {
    std::vector<SectionReadAtStart> read;
    for (const SectionReadAtStart& section : kSectionsReadAtStart) {
        if (depthMachining || !ReadOnlyInDepthMachining(section.value)) read.push_back(section);
    }
    return read;
}

}  // namespace kopa::sections
