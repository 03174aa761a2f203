#include "exchange/element_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kopa {
namespace {

constexpr float kPi = 3.14159265f;

// Every bit of a float, readable in a failure.
std::string HexFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

ElementTable TableWithArc(float x1, float y1, float x2, float y2, float cx, float cy) {
    ElementTable table;
    AddPathElement(table, ElementRecord{x1, y1, x2, y2, cx, cy}, 1, MotionType::ArcCcw);
    return table;
}

TEST(ArcEndPoints, RotationIsAddedAndWrappedOnce) {
    const ArcPoints quarter = ArcEndPoints(0, 0, 5, 0, 90, 0);
    EXPECT_FLOAT_EQ(quarter.x1, 5.0f);
    EXPECT_NEAR(quarter.y1, 0.0f, 1e-6);
    EXPECT_NEAR(quarter.x2, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(quarter.y2, 5.0f);
    const ArcPoints rotated = ArcEndPoints(0, 0, 5, 0, 90, 90);
    EXPECT_NEAR(rotated.x1, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(rotated.y1, 5.0f);
    EXPECT_FLOAT_EQ(rotated.x2, -5.0f);
    // 350 + 20 is taken as 10 degrees.
    const ArcPoints wrapped = ArcEndPoints(0, 0, 1, 350, 0, 20);
    const ArcPoints direct = ArcEndPoints(0, 0, 1, 10, 20, 0);
    EXPECT_FLOAT_EQ(wrapped.x1, direct.x1);
    EXPECT_FLOAT_EQ(wrapped.y1, direct.y1);
}

TEST(ElementLength, ArcsAreMeasuredCounterClockwiseFromTheirFirstPoint) {
    EXPECT_NEAR(ElementLength(TableWithArc(10, 0, 0, 10, 0, 0), 0), 5 * kPi, 1e-4);
    // Equal start and end: a full turn.
    EXPECT_NEAR(ElementLength(TableWithArc(10, 0, 10, 0, 0, 0), 0), 20 * kPi, 1e-4);
    // From 90 to 0 degrees counter-clockwise is three quarters.
    EXPECT_NEAR(ElementLength(TableWithArc(0, 10, 10, 0, 0, 0), 0), 15 * kPi, 1e-4);
    // A start point left of the centre, where the sine of the angle is not exactly zero.
    EXPECT_NEAR(ElementLength(TableWithArc(-10, 0, 10, 0, 0, 0), 0), 10 * kPi, 1e-4);
    EXPECT_EQ(ElementLength(TableWithArc(0, 0, 0, 0, 0, 0), 0), 0.0f);
}

// Arcs whose length comes out one float off when a step before the sweep is rounded to a
// float: the start point's differences from the centre, the radius, the end point's differences.
TEST(ElementLength, AnArcIsMeasuredInDoublePrecisionUpToItsSweep) {
    struct Case {
        double cx, cy, r, start, end;
        float length;
    };
    const Case cases[] = {
        {-0.142, 0.924, 16.393, 19, 202, 0x1.a2de24p+5f},    // 0x1.a2de22p+5 with float dx1, dy1
        {-0.159, -0.736, 21.975, 121, 255, 0x1.9b2696p+5f},  // 0x1.9b2694p+5 with a float radius
        {0.811, -0.758, 16.371, 155, 156, 0x1.2495cp-2f},    // 0x1.2495c4p-2 with float dx2, dy2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arc from " << c.start << " to " << c.end << " degrees");
        const ArcPoints p = ArcEndPoints(c.cx, c.cy, c.r, c.start, c.end, 0);
        const ElementTable table = TableWithArc(p.x1, p.y1, p.x2, p.y2, static_cast<float>(c.cx),
                                                static_cast<float>(c.cy));
        EXPECT_EQ(HexFloat(ElementLength(table, 0)), HexFloat(c.length));
    }
}

TEST(ElementLength, LinesFromTheirEndPoints) {
    ElementTable table;
    AddPathElement(table, ElementRecord{0, 0, 3, 4, 0, 0}, 1, MotionType::CuttingLine);
    EXPECT_EQ(ElementLength(table, 0), 5.0f);
}

TEST(BoundingBox, CoversEndPointsOnlyAndGivesTheMarkRadius) {
    ElementTable table;
    AddPathElement(table, ElementRecord{0, 0, 30, 10, 0, 0}, 1, MotionType::CuttingLine);
    AddDepthNote(table, 500, 500, 0, -1);
    const BoundingBox box = ComputeBoundingBox(table);
    EXPECT_EQ(box.xmax, 30.0f);
    EXPECT_EQ(box.ymax, 10.0f);
    EXPECT_EQ(MarkRadius(box), 0.75f);
    const BoundingBox empty = ComputeBoundingBox(ElementTable{});
    EXPECT_EQ(empty.xmin, 0.0f);
    EXPECT_EQ(empty.xmax, 0.0f);
}

// The kopa program's table, one between, and the largest, whose count runs to the last value
// of its 16-bit counter as it overflows.
TEST(ElementTable, HoldsItsCapacityInAnyMix) {
    for (const int capacity : {kProgramElementCapacity, 1500, kLargestElementCapacity}) {
        SCOPED_TRACE(capacity);
        ElementTable lines =
            capacity == kProgramElementCapacity ? ElementTable() : ElementTable(capacity);
        EXPECT_EQ(lines.capacity, capacity);
        for (int i = 0; i < capacity; ++i) {
            AddPathElement(lines, ElementRecord{}, 1, MotionType::CuttingLine);
            ASSERT_TRUE(HasElementCapacity(lines));
        }
        AddPathElement(lines, ElementRecord{}, 1, MotionType::CuttingLine);
        EXPECT_FALSE(HasElementCapacity(lines));
        EXPECT_EQ(lines.elementCount, capacity + 1);

        ElementTable mixed(capacity);
        for (int i = 0; i < capacity - 1; ++i) {
            AddPathElement(mixed, ElementRecord{}, 1, MotionType::RapidLine);
        }
        AddDepthNote(mixed, 1, 2, 0, -1);
        EXPECT_TRUE(HasElementCapacity(mixed));
        EXPECT_EQ(mixed.records[capacity].x1, 1.0f);
        AddDepthNote(mixed, 3, 4, 0, -1);
        EXPECT_FALSE(HasElementCapacity(mixed));
        // The overflowing note took the free slot between the ends; the slot below is untouched.
        EXPECT_EQ(mixed.motions[capacity - 2], MotionType::RapidLine);
        EXPECT_EQ(mixed.states[capacity - 2], SlotState::Unused);
        EXPECT_EQ(mixed.records[capacity - 1].x1, 3.0f);
    }
    // More than the counters hold is never asked for; it gets the largest table.
    EXPECT_EQ(ElementTable(kLargestElementCapacity + 1).capacity, kLargestElementCapacity);
}

}  // namespace
}  // namespace kopa
