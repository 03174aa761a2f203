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
        const float x = static_cast<float>(p.x) - originX_;
        const float y = static_cast<float>(p.y) - originY_;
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

Point OnArc(const Shape& arc, double degrees) {
    const double radians = degrees * kPi / 180.0;
    return {arc.centre.x + arc.radius * std::cos(radians),
            arc.centre.y + arc.radius * std::sin(radians)};
}

}  // namespace

std::optional<std::string> WordLongerThan(const std::vector<PathShape>& shapes,
                                          const std::vector<DepthNote>& depthNotes, Point origin,
                                          WordForm form, int maxDigits) {
    WordMeasure measure(origin, form, maxDigits);
    auto refusal = [&](const std::string& place) {
        return place + " would give kopa the word " + measure.Wide() + ", more than the " +
               std::to_string(maxDigits) + " a controller takes (--max-digits gives another limit)";
    };
    for (const PathShape& path : shapes) {
        const Shape& shape = path.shape;
        if (shape.kind == Shape::Kind::Line) {
            if (!measure.PointFits(shape.from) || !measure.PointFits(shape.to)) {
                return refusal("the line from " + MillimetrePoint(shape.from) + " to " +
                               MillimetrePoint(shape.to));
            }
        } else if (shape.kind == Shape::Kind::Arc) {
            // Cut either way, from either end.
            const Point first = OnArc(shape, shape.startDegrees);
            const Point last = OnArc(shape, shape.endDegrees);
            if (!measure.PointFits(first) || !measure.PointFits(last) ||
                !measure.CentreFits(shape.centre, first) ||
                !measure.CentreFits(shape.centre, last)) {
                return refusal("the arc around " + MillimetrePoint(shape.centre) + " from " +
                               MillimetrePoint(first) + " to " + MillimetrePoint(last));
            }
        }
        // Full circles that are not cut give no words.
    }
    for (const DepthNote& note : depthNotes) {
        if (!measure.Fits('Z', static_cast<float>(note.startHeight)) ||
            !measure.Fits('Z', static_cast<float>(note.depth))) {
            return refusal("the depth note \"" + note.utf8 + "\" at " + MillimetrePoint(note.at));
        }
    }
    return std::nullopt;
}

}  // namespace kopa::tools
