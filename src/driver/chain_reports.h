// The chaining's events as the run shows them: every move to the NC writer or the depth
// recorder, the progress on the console, a break as a circle in the write-back and, where the
// path ends there, the report of error 1.
#pragma once

#include <functional>
#include <utility>

#include "base/point.h"
#include "chaining/chain_elements.h"
#include "chaining/path_move.h"
#include "platform/console.h"
#include "writeback/marks_and_notes.h"

namespace kopa {

struct BreakReporting {
    bool markBreaks = true;  // a circle where the path breaks off (not under -E)
    Point origin;            // the report gives the point from it
};

class ChainReports final : public ChainReceiver {
  public:
    using MoveWriter = std::function<void(const PathMove&)>;

    ChainReports(MoveWriter writeMove, MarksAndNotes& marks, platform::Console& console,
                 const BreakReporting& reporting)
        : writeMove_(std::move(writeMove)),
          marks_(marks),
          console_(console),
          reporting_(reporting) {}

    void Move(const PathMove& move) override { writeMove_(move); }
    void Progress(int writtenCount, int elementCount) override;
    void Break(const PathBreak& pathBreak) override;

  private:
    MoveWriter writeMove_;
    MarksAndNotes& marks_;
    platform::Console& console_;
    const BreakReporting reporting_;
};

}  // namespace kopa
