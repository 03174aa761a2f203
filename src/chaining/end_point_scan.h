// The end points of the path elements laid out for the scan of every join: chaining scans the
// slots in the order read for the first element touching the current point, so a path of 1000
// elements stored in the worst order takes half a million window tests.
#pragma once

#include <vector>

#include "exchange/element_table.h"

namespace kopa {

class EndPointScan {
  public:
    // The end points of slots 0 to elementCount - 1 as they are now. The table is looked at
    // again for the slots in use, which are passed over.
    explicit EndPointScan(const ElementTable& table);

    // The first unused slot from `from` on with a start or end point that may lie inside the
    // window around the point, or elementCount when there is none. Every such slot with a
    // point inside is found; the caller tests the candidates exactly.
    int NextCandidate(int from, float currentX, float currentY, float tolerance);

  private:
    const ElementTable& table_;
    int count_;
    // The slots in use only grow in number: those before the first unused slot and after the
    // last one need no test.
    int firstUnused_ = 0;
    int lastUnused_;
    // One float per slot each, padded with NaN (never inside) to whole blocks.
    std::vector<float> x1_, y1_, x2_, y2_;
};

}  // namespace kopa
