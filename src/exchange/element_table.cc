/*
 * Fills the element table from both ends and measures what lies in it. Path elements grow up from
 * slot 0 and depth notes grow down from the last slot, so comparing the two counters is enough to
 * tell when the table is full. The adding functions do not check for room themselves; the caller
 * asks after each addition and stops at the first refusal. The measuring functions read the stored
 * float coordinates and return floats, and the exact places where they round decide the last bit
 * of a result.
 */
#include "exchange/element_table.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"

namespace kopa {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
}  // namespace

// The capacity is clamped first because the vectors and the note counter are built from it, in the
// order the members are declared. A capacity of 1500 gives slots 0 to 1500, with the first note in
// slot 1500; a negative one becomes 0 and leaves one slot.
ElementTable::ElementTable(int elementCapacity)
    : capacity(std::clamp(elementCapacity, 0, kLargestElementCapacity)),
      records(static_cast<std::size_t>(capacity) + 1),
      pens(records.size()),
      motions(records.size()),
      states(records.size()),
      nextNoteSlot(static_cast<std::int16_t>(capacity)) {}

// Writes without a bounds check. One element too many still has the free slot, but another after
// that would overwrite a note or run past the vectors.
void AddPathElement(ElementTable& table, const ElementRecord& record, std::uint8_t pen,
                    MotionType motion) {
    const int slot = table.elementCount;
    table.records[slot] = record;
    table.pens[slot] = pen;
    table.motions[slot] = motion;
    table.states[slot] = SlotState::Unused;
    ++table.elementCount;
}

void AddDepthNote(ElementTable& table, float x, float y, float startHeight, float depth) {
    const int slot = table.nextNoteSlot;
    ElementRecord note;
    note.x1 = x;
    note.y1 = y;
    note.startHeight = startHeight;
    note.depth = depth;
    table.records[slot] = note;
    // Notes carry this fixed pen whatever pen the drawing had set. Their entry in motions is not
    // written, as it has meaning for path elements only.
    table.pens[slot] = kDepthNotePen;
    table.states[slot] = SlotState::DepthNote;
    --table.nextNoteSlot;
}

bool HasElementCapacity(const ElementTable& table) {
    // Both counters name the next free slot of their end. With capacity 1500, 1499 elements and
    // one note give 1499 <= 1499, which fits; a second note gives 1499 <= 1498, which does not.
    return table.elementCount <= table.nextNoteSlot;
}

ArcPoints ArcEndPoints(double x, double y, double r, double startAngle, double endAngle,
                       double rotation) {
    if (rotation != 0.0) {
        startAngle += rotation;
        endAngle += rotation;
        // One subtraction is enough for angles that were below 360 before the rotation: 350 + 20
        // becomes 10.
        if (startAngle >= 360.0) startAngle -= 360.0;
        if (endAngle >= 360.0) endAngle -= 360.0;
    }
    const double start = startAngle * kPi / 180.0;
    const double end = endAngle * kPi / 180.0;
    return ArcPoints{NarrowToFloat(x + r * std::cos(start)), NarrowToFloat(y + r * std::sin(start)),
                     NarrowToFloat(x + r * std::cos(end)), NarrowToFloat(y + r * std::sin(end))};
}

// Depth notes are left out, and an arc counts by its end points only: a half circle from (10, 0)
// to (-10, 0) about the origin gives ymax 0 although it rises to 10.
BoundingBox ComputeBoundingBox(const ElementTable& table) {
    BoundingBox box;
    // Starting from the first element, not from zero, keeps the origin out of the box of a drawing
    // that lies far from it.
    box.xmin = box.xmax = table.records[0].x1;
    box.ymin = box.ymax = table.records[0].y1;
    for (int i = 0; i < table.elementCount; ++i) {
        const ElementRecord& r = table.records[i];
        if (r.y1 < box.ymin) box.ymin = r.y1;
        if (r.y2 < box.ymin) box.ymin = r.y2;
        if (r.y1 > box.ymax) box.ymax = r.y1;
        if (r.y2 > box.ymax) box.ymax = r.y2;
        if (r.x1 < box.xmin) box.xmin = r.x1;
        if (r.x2 < box.xmin) box.xmin = r.x2;
        if (r.x1 > box.xmax) box.xmax = r.x1;
        if (r.x2 > box.xmax) box.xmax = r.x2;
    }
    return box;
}

// A fortieth of the longer side: a box 30 wide and 10 high gives 0.75.
float MarkRadius(const BoundingBox& box) {
    // Formed from the float box in double and rounded once; the double difference also stays
    // finite for a box wider than the float range.
    const double byWidth = (double{box.xmax} - box.xmin) / 40.0;
    const double byHeight = (double{box.ymax} - box.ymin) / 40.0;
    return NarrowToFloat(byWidth > byHeight ? byWidth : byHeight);
}

namespace {

// Angle of the point (dx, dy) seen from the centre, in degrees from 0 to below 360.
double AngleInDegrees(double dx, double dy) {
    double degrees = std::atan2(dy, dx) * kDegreesPerRadian;
    // atan2 gives -180 to 180 degrees, so a point straight below the centre comes as -90 and
    // becomes 270.
    if (degrees < 0.0) degrees += 360.0;
    return degrees;
}

}  // namespace

float LineLength(Point from, Point to) {
    const float dx = from.x - to.x;
    const float dy = from.y - to.y;
    // The squares are rounded to float before they are added in double; squaring in double could
    // change the last bit of the length.
    const float dxSquared = dx * dx;
    const float dySquared = dy * dy;
    return NarrowToFloat(
        std::sqrt(static_cast<double>(dxSquared) + static_cast<double>(dySquared)));
}

// The slot must hold a path element, since a depth note has no motion or second point of its own.
float ElementLength(const ElementTable& table, int slot) {
    const ElementRecord& r = table.records[slot];
    const MotionType motion = table.motions[slot];
    if (motion == MotionType::RapidLine || motion == MotionType::CuttingLine) {
        return LineLength(Point{r.x1, r.y1}, Point{r.x2, r.y2});
    }
    // Only the sine is held as a float; everything else of an arc is double.
    const double dx1 = double{r.x1} - r.cx;
    const double dy1 = double{r.y1} - r.cy;
    const double a1 = std::atan2(dy1, dx1);
    // The radius comes from the start point; the sine test keeps the division defined.
    const float sine = NarrowToFloat(std::sin(a1));
    double radius;
    if (sine == 0.0f) {
        radius = dx1;
    } else {
        radius = dy1 / sine;
        // Reached when the start point is level with the centre on its left: the sine of pi is not
        // exactly zero in floating point, so 0 / sine gives 0. For dx1 = -10 the cosine is -1 and
        // the radius comes out as 10.
        if (radius == 0.0) radius = dx1 / std::cos(a1);
    }
    const double startDegrees = AngleInDegrees(dx1, dy1);
    double endDegrees = AngleInDegrees(double{r.x2} - r.cx, double{r.y2} - r.cy);
    // An end on the positive x axis counts as 360, so an arc from 90 to 0 degrees sweeps 270.
    if (endDegrees == 0.0) endDegrees = 360.0;
    // Equal angles take the second branch and give a full turn; from 202 to 19 degrees the sweep
    // is 360 - 183 = 177.
    const float sweep =
        NarrowToFloat(endDegrees > startDegrees ? endDegrees - startDegrees
                                                : 360.0 - (startDegrees - endDegrees));
    return NarrowToFloat(radius * 2.0 * kPi * (sweep / 360.0));
}

}  // namespace kopa
