// What the host finds in its exchange file after the run: circles, messages and notes.
#pragma once

#include <string_view>

namespace kopa {

struct Run;

// A full circle of the mark radius around the current point, in line type 5 and pen 1.
void WriteBreakCircle(Run& run);
// "h# エラー 1 ..." after a run whose path broke off.
void WriteBreakMessage(Run& run);
// The message and circle of a contour without its depth note; error 30 follows.
void WriteDepthNoteError(Run& run);

// One horizontal text at the note point, as wide as its bytes take in character type 3;
// the note point then moves up by one and a half character widths, times the drawing scale.
void WriteTextNote(Run& run, std::string_view text);

// The path-length note and the start point note.
void WritePathNotes(Run& run);

}  // namespace kopa
