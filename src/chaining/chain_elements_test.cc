/*
 * Checks the edge of the join window on single points, then the full sequence of events the
 * chaining reports for small tables. For the second part each row of a case list becomes a fresh
 * ElementTable, ChainElements runs over it, and a receiver turns the calls it gets into lines of
 * text. Moves, progress and breaks land in one string, so a change in their order fails a case
 * just as a wrong coordinate does.
 */
#include "chaining/chain_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/format.h"

namespace kopa {
namespace {

// 0.5 and 0.25 put the bounds around 10 on floats, so a point exactly one tolerance away is
// a float that lies on the bound; 0.01 is no float sum with 10, its bounds lie between floats.
TEST(InsideTolerance, TheWindowIsAStrictSquare) {
    const float centre = 10;
    for (const float tolerance : {0.5f, 0.25f, 0.01f}) {
        SCOPED_TRACE(testing::Message() << "tolerance " << tolerance);
        struct Bound {
            const char* name;
            float dx, dy;  // the way out of the window, one axis at a time
        };
        for (const Bound& bound : {Bound{"right", 1, 0}, Bound{"left", -1, 0}, Bound{"top", 0, 1},
                                   Bound{"bottom", 0, -1}}) {
            SCOPED_TRACE(bound.name);
            // With tolerance 0.01 the sum is rounded: floats near 10 are 2^-20 apart and 0.01f is
            // about 10485.76 such steps, so onX lands 10486 steps out, just beyond the bound, and
            // the next float inward, at 10485 steps, is inside. The axis with a factor of 0 stays
            // at the centre, so one bound alone decides.
            const float onX = centre + bound.dx * tolerance;
            const float onY = centre + bound.dy * tolerance;
            EXPECT_FALSE(InsideTolerance(centre, centre, tolerance, onX, onY));
            // The bounds are not rounded to float: a float just inside the double bound joins.
            const float insideX = bound.dx == 0 ? centre : std::nextafter(onX, centre);
            const float insideY = bound.dy == 0 ? centre : std::nextafter(onY, centre);
            EXPECT_TRUE(InsideTolerance(centre, centre, tolerance, insideX, insideY));
        }
        // This point lies about 1.27 tolerances from the centre, so a round window of that radius
        // would reject it; the square one takes each axis by itself.
        EXPECT_TRUE(InsideTolerance(centre, centre, tolerance, centre + 0.9f * tolerance,
                                    centre - 0.9f * tolerance));
    }
}

// The chaining's events as text, one line each, in the order they came.
class RecordingReceiver final : public ChainReceiver {
  public:
    // The motion type's number is printed as the G code, so the expected texts also fix the enum's
    // values, from G00 for a rapid line to G03 for a counter-clockwise arc.
    void Move(const PathMove& move) override {
        events_ += platform::FormatText("G0%d %g,%g pen %d note %g,%g%s\n",
                                        static_cast<int>(move.motionType), move.end.x, move.end.y,
                                        move.pen, move.noteLookupPoint.x, move.noteLookupPoint.y,
                                        move.lastOfPath ? " last" : "");
    }
    // A forced jump writes no element, so its line repeats the count before it, as 1/3 after the
    // G00 to 5,5.
    void Progress(int writtenCount, int elementCount) override {
        events_ += platform::FormatText("%d/%d\n", writtenCount, elementCount);
    }
    void Break(const PathBreak& pathBreak) override {
        events_ +=
            platform::FormatText("break at %g,%g after %d/%d, %s\n", pathBreak.at.x, pathBreak.at.y,
                                 pathBreak.writtenCount, pathBreak.elementCount,
                                 pathBreak.joinedOn ? "joined on" : "ends");
    }
    const std::string& Events() const { return events_; }

  private:
    std::string events_;
};

// Stays an aggregate with defaults at the end, so a row for a plain cutting line needs its four
// coordinates only.
struct Element {
    float x1, y1, x2, y2;
    MotionType motion = MotionType::CuttingLine;
    std::uint8_t pen = 1;
    Point centre{};
};

constexpr MotionType kRapid = MotionType::RapidLine;
// Arcs go into the table counter-clockwise; a G02 in the expected text comes from the arc being
// met at its end point.
constexpr MotionType kArc = MotionType::ArcCcw;

TEST(ChainElements, MovesAndBreaksOfEachTable) {
    const struct {
        const char* name;
        std::vector<Element> elements;
        Point start;
        // At 0.5 the start 0.25,-0.25 joins from 0,0, while 10.5 is not below 10 + 0.5, so the
        // path breaks at 10,0.
        float tolerance;
        bool forceJoin;
        const char* events;
    } cases[] = {
        {"an element met at its end point runs backwards",
         {{0, 0, 10, 0}, {10, 10, 10, 0, MotionType::CuttingLine, 2}},
         {0, 0},
         0.01f,
         false,
         "G01 10,0 pen 1 note 10,0\n1/2\n"
         "G01 10,10 pen 2 note 10,10 last\n2/2\n"},
        {"an arc met at its end point runs clockwise, its note at its centre",
         {{10, 0, 0, 0, kArc, 1, {5, 0}}, {10, 0, 20, 0}},
         {0, 0},
         0.01f,
         false,
         "G02 10,0 pen 1 note 5,0\n1/2\nG01 20,0 pen 1 note 20,0 last\n2/2\n"},
        {"an arc met at its start point runs counter-clockwise",
         {{0, 0, 10, 0, kArc, 1, {5, 0}}},
         {0, 0},
         0.01f,
         false,
         "G03 10,0 pen 1 note 5,0 last\n1/1\n"},
        {"a rapid element stays a rapid move",
         {{0, 0, 5, 0, kRapid}, {5, 0, 5, 5}},
         {0, 0},
         0.01f,
         false,
         "G00 5,0 pen 1 note 5,0\n1/2\nG01 5,5 pen 1 note 5,5 last\n2/2\n"},
        {"of two elements at the point the one read first wins",
         {{5, 5, 6, 6}, {0, 0, 1, 0}, {0, 0, 0, 1}},
         {0, 0},
         0.01f,
         false,
         "G01 1,0 pen 1 note 1,0\n1/3\nbreak at 1,0 after 1/3, ends\n"},
        {"a forced join jumps to the first element left, which keeps its direction",
         {{5, 5, 6, 6}, {0, 0, 1, 0}, {0, 1, 0, 0}},
         {0, 0},
         0.01f,
         true,
         "G01 1,0 pen 1 note 1,0\n1/3\nbreak at 1,0 after 1/3, joined on\n"
         "G00 5,5 pen 1 note 5,5\n1/3\nG01 6,6 pen 1 note 6,6\n2/3\n"
         "break at 6,6 after 2/3, joined on\n"
         "G00 0,1 pen 1 note 0,1\n2/3\nG01 0,0 pen 1 note 0,0 last\n3/3\n"},
        {"nothing at the start point",
         {{1, 1, 2, 2}},
         {0, 0},
         0.01f,
         false,
         "break at 0,0 after 0/1, ends\n"},
        {"nothing at the start point, joined forcibly: the jump comes before any pen",
         {{1, 1, 2, 2}},
         {0, 0},
         0.01f,
         true,
         "break at 0,0 after 0/1, joined on\nG00 1,1 pen 0 note 1,1\n0/1\n"
         "G01 2,2 pen 1 note 2,2 last\n1/1\n"},
        {"within the window a point joins, exactly one tolerance away it does not",
         {{0.25f, -0.25f, 10, 0}, {10.5f, 0, 20, 0}},
         {0, 0},
         0.5f,
         false,
         "G01 10,0 pen 1 note 10,0\n1/2\nbreak at 10,0 after 1/2, ends\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Chaining marks the slots it writes as used, so a table shared between cases would leave
        // later ones with elements already spent.
        ElementTable table;
        for (const Element& element : c.elements) {
            ElementRecord record;
            record.x1 = element.x1;
            record.y1 = element.y1;
            record.x2 = element.x2;
            record.y2 = element.y2;
            record.cx = element.centre.x;
            record.cy = element.centre.y;
            // The order of the rows becomes the order of the slots, which settles which of two
            // touching elements is joined and where a forced join jumps.
            AddPathElement(table, record, element.pen, element.motion);
        }
        ChainSettings settings;
        settings.tolerance = c.tolerance;
        settings.forceJoin = c.forceJoin;
        RecordingReceiver receiver;
        ChainElements(table, settings, c.start, receiver);
        EXPECT_EQ(receiver.Events(), c.events);
    }
}

}  // namespace
}  // namespace kopa
