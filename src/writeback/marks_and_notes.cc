#include "writeback/marks_and_notes.h"

#include "base/numbers.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

void WriteBreakCircle(Run& run) {
    platform::DosTextWriter& writeBack = *run.files.writeBack;
    writeBack.Write("lt5\nlc1\n");
    writeBack.Write(platform::FormatText("ci %e %e %e\n", run.state.currentPoint.x,
                                         run.state.currentPoint.y, run.state.markRadius));
}

void WriteBreakMessage(Run& run) {
    // "h# エラー 1  丸印部分の接続チェック\n"
    run.files.writeBack->Write(
        "h# \x83G\x83\x89\x81[ 1  \x8A\xDB\x88\xF3\x95\x94\x95\xAA\x82\xCC\x90\xDA\x91\xB1\x83`"
        "\x83"
        "F\x83"
        "b\x83N\n");
}

void WriteDepthNoteError(Run& run) {
    // "h# エラー 30  加工深さ入力チェック\n"
    run.files.writeBack->Write(
        "h# \x83G\x83\x89\x81[ 30  \x89\xC1\x8DH\x90[\x82\xB3\x93\xFC\x97\xCD\x83`\x83"
        "F\x83"
        "b\x83N\n");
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
    // "**周長 ： (早送り) =%.1f mm  ： (加工部) =%.1f mm \n"
    WriteTextNote(run,
                  platform::FormatText("**\x8E\xFC\x92\xB7 \x81"
                                       "F (\x91\x81\x91\x97\x82\xE8) =%.1f mm  \x81"
                                       "F (\x89\xC1\x8DH\x95\x94) =%.1f mm \n",
                                       run.state.rapidLengthTotal, run.state.cuttingLengthTotal));
    // "**開始点座標 X= %.3f ： Y= %.3f\n"
    WriteTextNote(run, platform::FormatText("**\x8AJ\x8En\x93_\x8D\xC0\x95W X= %.3f \x81"
                                            "F Y= %.3f\n",
                                            run.state.startOffset.x, run.state.startOffset.y));
}

}  // namespace kopa
