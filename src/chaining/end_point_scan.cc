#include "chaining/end_point_scan.h"

#include <cmath>
#include <limits>

#include "base/numbers.h"

namespace kopa {

namespace {

// Slots tested together, in a loop the compiler turns into vector instructions.
constexpr int kBlock = 16;

// A float window that holds every float the window of the exact test holds: that one is
// formed in double precision, so its bounds are taken one float further out.
struct FloatWindow {
    float lowX, highX, lowY, highY;
};

float Below(double bound) {
    return std::nextafter(NarrowToFloat(bound), -std::numeric_limits<float>::infinity());
}

float Above(double bound) {
    return std::nextafter(NarrowToFloat(bound), std::numeric_limits<float>::infinity());
}

FloatWindow WindowAround(float x, float y, float tolerance) {
    const double t = tolerance;
    return {Below(x - t), Above(x + t), Below(y - t), Above(y + t)};
}

}  // namespace

EndPointScan::EndPointScan(const ElementTable& table)
    : table_(table), count_(table.elementCount), lastUnused_(table.elementCount - 1) {
    const std::size_t padded = static_cast<std::size_t>((count_ + kBlock - 1) / kBlock * kBlock);
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (std::vector<float>* points : {&x1_, &y1_, &x2_, &y2_}) points->assign(padded, none);
    for (int slot = 0; slot < count_; ++slot) {
        const ElementRecord& record = table.records[static_cast<std::size_t>(slot)];
        const auto at = static_cast<std::size_t>(slot);
        x1_[at] = record.x1;
        y1_[at] = record.y1;
        x2_[at] = record.x2;
        y2_[at] = record.y2;
    }
}

int EndPointScan::NextCandidate(int from, float currentX, float currentY, float tolerance) {
    auto used = [&](int slot) { return table_.states[slot] == SlotState::Used; };
    while (firstUnused_ <= lastUnused_ && used(firstUnused_)) ++firstUnused_;
    while (lastUnused_ >= firstUnused_ && used(lastUnused_)) --lastUnused_;
    const int end = lastUnused_ + 1;
    const FloatWindow w = WindowAround(currentX, currentY, tolerance);
    const float* x1 = x1_.data();
    const float* y1 = y1_.data();
    const float* x2 = x2_.data();
    const float* y2 = y2_.data();
    auto inside = [=](std::size_t at) {
        const bool startInside =
            (x1[at] > w.lowX) & (x1[at] < w.highX) & (y1[at] > w.lowY) & (y1[at] < w.highY);
        const bool endInside =
            (x2[at] > w.lowX) & (x2[at] < w.highX) & (y2[at] > w.lowY) & (y2[at] < w.highY);
        return startInside | endInside;
    };
    // The slots up to the next whole block one by one, then block by block.
    int slot = from > firstUnused_ ? from : firstUnused_;
    for (; slot < end && slot % kBlock != 0; ++slot) {
        if (inside(static_cast<std::size_t>(slot))) return slot;
    }
    for (; slot < end; slot += kBlock) {
        const auto first = static_cast<std::size_t>(slot);
        int hits = 0;
        for (std::size_t at = first; at < first + kBlock; ++at) hits |= inside(at) ? 1 : 0;
        if (hits == 0) continue;
        for (std::size_t at = first; at < first + kBlock; ++at) {
            if (inside(at)) return static_cast<int>(at) < end ? static_cast<int>(at) : count_;
        }
    }
    return count_;
}

}  // namespace kopa
