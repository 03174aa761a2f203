#include "writeback/marks_and_notes.h"

#include "base/numbers.h"
#include "base/texts.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

void WriteBreakCircle(Run& run) {
    platform::DosTextWriter& writeBack = *run.files.writeBack;
    writeBack.Write("lt5\nlc1\n");
    writeBack.Write(platform::FormatText("ci %e %e %e\n", run.state.currentPoint.x,
                                         run.state.currentPoint.y, run.state.markRadius));
}

void WriteBreakMessage(Run& run) { run.files.writeBack->Write(texts::kBreakNote); }

void WriteDepthNoteError(Run& run) {
    run.files.writeBack->Write(texts::kDepthNoteMissingNote);
    WriteBreakCircle(run);
}

void WriteTextNote(Run& run, std::string_view text) {
    ConversionState& state = run.state;
    const float characterWidth = state.charWidths[2];
    const float characterSpacing = state.charSpacings[2];
    const int bytes = static_cast<int>(text.size());
    // A full-width character is two bytes, so it counts a whole width, a half-width one half.
    // The halves are doubles: halving a float rounds where the width is below the normal range.
    const float widthPart = NarrowToFloat(double{characterWidth} / 2.0 * bytes);
    const float width = NarrowToFloat(widthPart + double{characterSpacing} / 2.0 * (bytes - 1));
    platform::DosTextWriter& writeBack = *run.files.writeBack;
    writeBack.Write("cn3\n");
    writeBack.Write(platform::FormatText("ch %e %e %e 0.000000e+000 \"", state.notePoint.x,
                                         state.notePoint.y, width));
    writeBack.Write(text);
    state.notePoint.y =
        NarrowToFloat(state.notePoint.y + static_cast<double>(characterWidth) * 1.5 *
                                              static_cast<double>(state.drawingScale));
}

void WritePathNotes(Run& run) {
    WriteTextNote(run, platform::FormatText(texts::kPathLengthNote, run.state.rapidLengthTotal,
                                            run.state.cuttingLengthTotal));
    WriteTextNote(run, platform::FormatText(texts::kStartPointNote, run.state.startOffset.x,
                                            run.state.startOffset.y));
}

}  // namespace kopa
