#include "chaining/end_point_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "chaining/chain_elements.h"

namespace kopa {
namespace {

// Points on and around the edges of the window, where the float bounds of the scan and the
// double bounds of the exact test meet: every slot the exact test joins is a candidate.
TEST(EndPointScan, FindsEverySlotWithAPointInsideTheWindow) {
    std::mt19937 random(11);
    const float tolerances[] = {0.001f, 0.01f, 0.3f, 1.0f};
    const float centres[] = {0.0f, 10.0f, -123.456f, 1e6f, 3e38f, -3e38f, 1e-40f};
    for (const float tolerance : tolerances) {
        for (const float centre : centres) {
            SCOPED_TRACE(testing::Message() << "centre " << centre << " tolerance " << tolerance);
            // Floats a few steps either side of each edge, as start or end points.
            ElementTable table;
            auto near = [&](double edge) {
                float value = static_cast<float>(edge);
                const int steps = std::uniform_int_distribution<int>(-3, 3)(random);
                for (int i = 0; i < std::abs(steps); ++i) {
                    value = std::nextafter(value, steps < 0 ? -INFINITY : INFINITY);
                }
                return value;
            };
            for (int i = 0; i < 200; ++i) {
                const double edge =
                    i % 2 == 0 ? double{centre} - tolerance : double{centre} + tolerance;
                const float x = near(edge);
                const float y = i % 3 == 0 ? near(edge) : centre;
                const bool atStart = i % 4 < 2;
                const ElementRecord record = atStart ? ElementRecord{x, y, 5e37f, 5e37f, 0, 0}
                                                     : ElementRecord{5e37f, 5e37f, x, y, 0, 0};
                AddPathElement(table, record, 1, MotionType::CuttingLine);
            }
            EndPointScan scan(table);
            int candidate = scan.NextCandidate(0, centre, centre, tolerance);
            for (int slot = 0; slot < table.elementCount; ++slot) {
                const ElementRecord& r = table.records[slot];
                const bool inside = InsideTolerance(centre, centre, tolerance, r.x1, r.y1) ||
                                    InsideTolerance(centre, centre, tolerance, r.x2, r.y2);
                if (!inside) continue;
                ASSERT_LE(candidate, slot) << "slot " << slot << " was passed over";
                if (candidate < slot)
                    candidate = scan.NextCandidate(slot, centre, centre, tolerance);
                ASSERT_EQ(candidate, slot);
                candidate = scan.NextCandidate(slot + 1, centre, centre, tolerance);
            }
        }
    }
}

}  // namespace
}  // namespace kopa
