// What the host finds in its exchange file after the run: circles, messages and notes.
#pragma once

#include <string_view>

#include "base/point.h"
#include "exchange/drawing_data.h"
#include "platform/text_sink.h"

namespace kopa {

class MarksAndNotes {
  public:
    // file: the new jwc_temp.txt. The notes take their place, size and scale from the drawing.
    MarksAndNotes(platform::TextSink& file, float markRadius, const DrawingData& drawing);

    // A full circle of the mark radius around the point, in line type 5 and pen 1.
    void WriteBreakCircle(Point at);
    // "h# エラー 1 ..." after a run whose path broke off.
    void WriteBreakMessage();
    // The message and the circle of a contour without its depth note; error 30 follows.
    void WriteDepthNoteError(Point at);

    // One horizontal text at the note point, as wide as its bytes take in character type 3;
    // the note point then moves up by one and a half character widths, times the drawing scale.
    void WriteTextNote(std::string_view text);

    // The path-length note and the start point note.
    void WritePathNotes(float rapidLengthTotal, float cuttingLengthTotal);

  private:
    platform::TextSink& file_;
    const float markRadius_;
    const DrawingData& drawing_;
    Point notePoint_;
};

}  // namespace kopa
