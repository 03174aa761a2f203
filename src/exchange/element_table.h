// The two-ended table of path elements (from slot 0 up) and depth notes (from the last slot
// down).
#pragma once

#include <cstdint>
#include <vector>

#include "base/element_capacity.h"
#include "base/point.h"

namespace kopa {

// How the tool moves along an element, numbered as its code G00 to G03.
enum class MotionType : std::uint8_t {
    RapidLine = 0,    // G00; line types 2 to 4
    CuttingLine = 1,  // G01; line type 1
    ArcCw = 2,        // G02; only handed to the writers, never stored
    ArcCcw = 3,       // G03; every arc is stored this way
};

// What a slot holds: an element not yet written to the path, one written, or a depth note.
enum class SlotState : std::uint8_t { Unused, Used, DepthNote };

// A path element from (x1, y1) to (x2, y2), or a depth note standing at (x1, y1).
struct ElementRecord {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float cx = 0.0f;  // arc centre
    float cy = 0.0f;
    float startHeight = 0.0f;  // of a depth note
    float depth = 0.0f;        // of a depth note
};

struct BoundingBox {
    float xmin = 0.0f;
    float ymin = 0.0f;
    float xmax = 0.0f;
    float ymax = 0.0f;
};

inline constexpr std::uint8_t kDepthNotePen = 5;

// Slots 0 to `capacity`: one more than the elements it holds, so that the one that overflows
// has a free slot to lie in.
struct ElementTable {
    ElementTable() : ElementTable(kProgramElementCapacity) {}
    // At most kLargestElementCapacity: the counters hold no more.
    explicit ElementTable(int elementCapacity);

    // The slot of the first depth note read; later ones lie below it.
    int FirstNoteSlot() const { return capacity; }

    int capacity;
    std::vector<ElementRecord> records;
    std::vector<std::uint8_t> pens;
    std::vector<MotionType> motions;  // of the path elements
    std::vector<SlotState> states;
    std::int16_t elementCount = 0;
    std::int16_t nextNoteSlot;
};

void AddPathElement(ElementTable& table, const ElementRecord& record, std::uint8_t pen,
                    MotionType motion);
void AddDepthNote(ElementTable& table, float x, float y, float startHeight, float depth);
// False once lines, arcs and depth notes together number more than the capacity. The element
// that overflows lies in the free slot between the two ends, so no slot in use is overwritten.
bool HasElementCapacity(const ElementTable& table);

struct ArcPoints {
    float x1, y1, x2, y2;
};
// Angles in degrees; the arc runs counter-clockwise from the first point to the second.
ArcPoints ArcEndPoints(double x, double y, double r, double startAngle, double endAngle,
                       double rotation);

BoundingBox ComputeBoundingBox(const ElementTable& table);
float MarkRadius(const BoundingBox& box);

// Length of the element in the slot; an arc is measured counter-clockwise from its first
// point, whichever way the path runs through it.
float ElementLength(const ElementTable& table, int slot);

// Length of the straight move between the two points, as a line element from the first to the
// second is measured: the rapid move of a forced join.
float LineLength(Point from, Point to);

}  // namespace kopa
