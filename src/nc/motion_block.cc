/*
 * Writes one move of the path as NC lines: pen texts when the pen changes, an optional M line, G90
 * or G91 ahead of the first block, the G word with its coordinates, the pen's tail text and a
 * closing M line. WriteMotionBlock takes the current pen and element from run.state and leaves the
 * pen and the end point there for the next call, so calls must follow the order of the path.
 */
#include "nc/motion_block.h"

#include "base/numbers.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_words.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

void WriteMCodeLine(Run& run) {
    WriteNumbered(run, "M0");
    NcStream(run).Write(platform::FormatText("%d\n", run.options.mCode));
}

}  // namespace

void WritePenChangeTexts(Run& run, void (*writeText)(Run&, std::string_view)) {
    ConversionState& state = run.state;
    if (state.previousPen != 0) {
        // Going from pen 2 to pen 3 fetches section 28, then 31. Both land in sectionText, so the
        // first must be written before the second is fetched.
        FetchSection(run.info, state.previousPen * 10 + 8);
        writeText(run, run.info.sectionText);
    }
    if (state.currentPen != 0) {
        FetchSection(run.info, state.currentPen * 10 + 1);
        writeText(run, run.info.sectionText);
    }
}

void WriteMotionBlock(Run& run, double x, double y, ElementKind motionType) {
    ConversionState& state = run.state;
    const RunOptions& options = run.options;
    const bool lathe = options.lathe != 0;
    // Lathe X words carry diameters.
    const double xScale = lathe ? 2.0 : 1.0;
    platform::DosTextWriter& target = NcStream(run);

    const float relativeX = NarrowToFloat(x) - state.origin.x;
    const float relativeY = NarrowToFloat(y) - state.origin.y;

    // Each text in one piece: with -N one N word before its first line only.
    if (state.currentPen != state.previousPen) WritePenChangeTexts(run, WriteNumbered);
    const bool rapid = motionType == ElementKind::RapidLine;
    if (options.mCode != kNoMCode && rapid) WriteMCodeLine(run);
    if (state.firstBlockPending) {
        state.firstBlockPending = false;
        if (options.incremental != 0) {
            WriteNumbered(run, "G91");
        } else if (!lathe) {
            WriteNumbered(run, "G90");
        }
    }
    WriteNumbered(run, "G0");
    // The enum's number completes the G word, so renumbering ElementKind would change the program.
    NcStream(run).Write(platform::FormatText("%d", static_cast<int>(motionType)));
    WriteXY(run, target, relativeX * xScale, relativeY);

    if (motionType == ElementKind::ArcCw || motionType == ElementKind::ArcCcw) {
        const ElementRecord& arc = run.table.records[state.currentElement];
        const bool fromFirstPoint = motionType == ElementKind::ArcCcw;
        const float startX = fromFirstPoint ? arc.x1 : arc.x2;
        const float startY = fromFirstPoint ? arc.y1 : arc.y2;
        if (!lathe) {
            WriteIJ(run, target, arc.cx - startX, arc.cy - startY);
        } else {
            // The centre and the arc's start, both from the origin; the rewrite makes them
            // I/K and U/W.
            WriteIJ(run, target, (arc.cx - state.origin.x) * 2.0, arc.cy - state.origin.y);
            WriteIJ(run, target, state.previousBlockEnd.x * 2.0, state.previousBlockEnd.y);
        }
    }
    NcStream(run).Write(PenTailText(run.info, state.currentPen));
    state.previousPen = state.currentPen;
    if (options.mCode != kNoMCode && rapid) WriteMCodeLine(run);
    // Set last, since a lathe arc above still needs the previous end. X stays undoubled here.
    state.previousBlockEnd = Point{relativeX, relativeY};
}

}  // namespace kopa
