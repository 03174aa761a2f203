/*
 * Turns progress and break events into console text, and a break also into a circle drawn through
 * the shared marks writer.
 */
#include "driver/chain_reports.h"

#include "base/stop.h"
#include "base/texts.h"
#include "platform/format.h"

namespace kopa {

void ChainReports::Progress(int writtenCount, int elementCount) {
    console_.Write(platform::FormatText(texts::kChainProgress, writtenCount, elementCount));
}

void ChainReports::Break(const PathBreak& pathBreak) {
    if (reporting_.markBreaks) marks_.WriteBreakCircle(pathBreak.at);
    // A break that was joined on keeps its circle but is not reported as an error.
    if (pathBreak.joinedOn) return;
    // ReportError prints and returns, so the lines below still follow it.
    ReportError(console_, kErrorPathBroken);
    console_.Write(
        platform::FormatText(texts::kBreakCount, pathBreak.writtenCount, pathBreak.elementCount));
    console_.Write(texts::kBreakHint);
    // Taken in double: rounding the difference to a float first can change the last digit.
    const double x = double{pathBreak.at.x} - reporting_.origin.x;
    const double y = double{pathBreak.at.y} - reporting_.origin.y;
    console_.Write(platform::FormatText(texts::kBreakPoint, x, y));
}

}  // namespace kopa
