/*
 * Writes what a run leaves for the host in its exchange file: break circles, messages and text
 * notes. Circles go where the caller puts them, while notes start from a copy of the drawing's
 * note point that each note moves on, so the order of the calls decides how the notes stack.
 */
#include "writeback/marks_and_notes.h"

#include "base/numbers.h"
#include "base/texts.h"
#include "platform/format.h"

namespace kopa {

MarksAndNotes::MarksAndNotes(platform::TextSink& file, float markRadius, const DrawingData& drawing)
    : file_(file), markRadius_(markRadius), drawing_(drawing), notePoint_(drawing.notePoint) {}

void MarksAndNotes::WriteBreakCircle(Point at) {
    file_.Write("lt5\nlc1\n");
    file_.Write(platform::FormatText("ci %e %e %e\n", at.x, at.y, markRadius_));
}

void MarksAndNotes::WriteBreakMessage() { file_.Write(texts::kBreakNote); }

void MarksAndNotes::WriteDepthNoteError(Point at) {
    file_.Write(texts::kDepthNoteMissingNote);
    WriteBreakCircle(at);
}

void MarksAndNotes::WriteTextNote(std::string_view text) {
    // Index 2 is character type 3, the type the cn3 record below selects; the two have to change
    // together.
    const float characterWidth = drawing_.charWidths[2];
    const float characterSpacing = drawing_.charSpacings[2];
    const int bytes = static_cast<int>(text.size());
    // A full-width character is two bytes, so it counts a whole width, a half-width one half.
    // The halves are doubles: halving a float rounds where the width is below the normal range.
    const float widthPart = NarrowToFloat(double{characterWidth} / 2.0 * bytes);
    // There is one gap fewer than bytes: with width 2.5 and spacing 0.5, 10 bytes give 12.5 + 2.25
    // = 14.75. An empty text would give minus half a spacing.
    const float width = NarrowToFloat(widthPart + double{characterSpacing} / 2.0 * (bytes - 1));
    file_.Write("cn3\n");
    file_.Write(
        platform::FormatText("ch %e %e %e 0.000000e+000 \"", notePoint_.x, notePoint_.y, width));
    file_.Write(text);
    notePoint_.y = NarrowToFloat(notePoint_.y + static_cast<double>(characterWidth) * 1.5 *
                                                    static_cast<double>(drawing_.drawingScale));
}

void MarksAndNotes::WritePathNotes(float rapidLengthTotal, float cuttingLengthTotal) {
    WriteTextNote(
        platform::FormatText(texts::kPathLengthNote, rapidLengthTotal, cuttingLengthTotal));
    WriteTextNote(platform::FormatText(texts::kStartPointNote, drawing_.startOffset.x,
                                       drawing_.startOffset.y));
}

}  // namespace kopa
