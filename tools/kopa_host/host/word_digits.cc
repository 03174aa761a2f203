/*
 * Formats each coordinate as the program would carry it and counts the digits of the result,
 * ending at the first word over the limit. WordLongerThan walks the paths and then the depth
 * notes, handing their points to a single WordMeasure that subtracts the origin in single
 * precision. A word that fails stays in the measure, so the sentence naming it must be built
 * straight after the failed check.
 */
#include "kopa_host/host/word_digits.h"

#include <cmath>

#include "nc/nc_words.h"
#include "nc_read/nc_program.h"

namespace kopa::tools {

namespace {

class WordMeasure {
  public:
    WordMeasure(Point origin, WordForm form, int maxDigits)
        : originX_(static_cast<float>(origin.x)),
          originY_(static_cast<float>(origin.y)),
          form_(form),
          maxDigits_(maxDigits) {}

    // The words of a point the tool moves to.
    bool PointFits(Point p) {
        // Both values are narrowed to float before the subtraction, and that order shows in the
        // digits: 100000.01 with an origin of 100000 gives 0.0078125, not 0.01.
        const float x = static_cast<float>(p.x) - originX_;
        const float y = static_cast<float>(p.y) - originY_;
        // On the lathe an x of 12.5 from the origin is measured as X 25. The && stops at the first
        // misfit, so wide_ names that word and not a later one.
        return form_.lathe ? Fits('X', x * 2.0f) && Fits('Z', y) : Fits('X', x) && Fits('Y', y);
    }

    // The centre words of an arc that starts at `from`: relative to its start, or on the
    // lathe from the origin.
    bool CentreFits(Point centre, Point from) {
        const float cx = static_cast<float>(centre.x);
        const float cy = static_cast<float>(centre.y);
        if (form_.lathe) return Fits('I', (cx - originX_) * 2.0f) && Fits('K', cy - originY_);
        return Fits('I', cx - static_cast<float>(from.x)) &&
               Fits('J', cy - static_cast<float>(from.y));
    }

    bool Fits(char letter, float value) {
        const std::string word = Word(
            letter, value,
            form_.decimalPoint ? kopa::NumberForm::DecimalPoint : kopa::NumberForm::Thousandths);
        // Counting is done on the finished text, after rounding: 123.456 in thousandths is 123456,
        // which passes a limit of 6 and fails one of 5.
        const int digits = SignificantDigits(word);
        if (digits <= maxDigits_) return true;
        wide_ = word + " (" + std::to_string(digits) + " digits)";
        return false;
    }

    // The word that did not fit, with its digits.
    const std::string& Wide() const { return wide_; }

  private:
    float originX_;
    float originY_;
    WordForm form_;
    int maxDigits_;
    std::string wide_;
};

}  // namespace

std::optional<std::string> WordLongerThan(const std::vector<PathShape>& shapes,
                                          const std::vector<DepthNote>& depthNotes, Point origin,
                                          WordForm form, int maxDigits) {
    WordMeasure measure(origin, form, maxDigits);
    // Reads the measure when called, so it makes sense only after a check has returned false.
    auto refusal = [&](const std::string& place) {
        return place + " would give kopa the word " + measure.Wide() + ", more than the " +
               std::to_string(maxDigits) + " a controller takes (--max-digits gives another limit)";
    };
    for (const PathShape& path : shapes) {
        const Segment& segment = path.shape.segment;
        // Full circles that are not cut give no words.
        if (path.shape.wholeCircle) continue;
        if (segment.kind == Segment::Kind::Line) {
            if (!measure.PointFits(segment.start) || !measure.PointFits(segment.end)) {
                return refusal("the line from " + MillimetrePoint(segment.start) + " to " +
                               MillimetrePoint(segment.end));
            }
            continue;
        }
        // Cut either way, from either end, at the points the converter finds from the arc's
        // directions.
        const ArcDegrees degrees = CounterClockwiseDegrees(segment);
        const Point first = PointOnCircle(segment.centre, segment.radius, degrees.start);
        const Point last = PointOnCircle(segment.centre, segment.radius, degrees.end);
        if (!measure.PointFits(first) || !measure.PointFits(last) ||
            !measure.CentreFits(segment.centre, first) ||
            !measure.CentreFits(segment.centre, last)) {
            return refusal("the arc around " + MillimetrePoint(segment.centre) + " from " +
                           MillimetrePoint(first) + " to " + MillimetrePoint(last));
        }
    }
    for (const DepthNote& note : depthNotes) {
        // Heights are taken as they stand, since the origin shifts only the drawing's plane.
        if (!measure.Fits('Z', static_cast<float>(note.startHeight)) ||
            !measure.Fits('Z', static_cast<float>(note.depth))) {
            return refusal("the depth note \"" + note.utf8 + "\" at " + MillimetrePoint(note.at));
        }
    }
    return std::nullopt;
}

}  // namespace kopa::tools
