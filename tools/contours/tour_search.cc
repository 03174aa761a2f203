#include "contours/tour_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <utility>

#include "contours/piece_geometry.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// Moves that gain less than this (millimetres of rapid travel) are not worth a change; nor
// are gains below so many steps of a double at the drawing's coordinates, which are the
// rounding of the distances: taken, such moves could undo each other without end.
constexpr double kSmallestGain = 1e-9;
constexpr double kGainRoundingSteps = 64;
// A closed contour's entry that moves by less than a thousandth of a millimetre (the
// program's resolution) changes no choice of the tour.
constexpr double kEntryShift = 1e-3;
// The tour search looks for moves among this many nearest contours of each. Its moves are
// budgeted per contour, so that its work grows with the drawing and never beyond: the first
// descent may try several times the moves it takes on scattered contours (about 300 per
// contour), so that it ends when a round finds no gain; the kicks that follow take their own
// budget, which on 30 contours is what a millisecond allows.
constexpr std::size_t kNeighbours = 8;
constexpr std::int64_t kDescentMovesPerContour = 2'000;
constexpr std::int64_t kKickMovesPerContour = 1'500;
// Kicks out of a local optimum over stretches of at most so many contours, until so many in
// a row have found nothing shorter.
constexpr std::size_t kKickStretch = 30;
constexpr int kFruitlessKicks = 30;

void Flip(Stop& stop) {
    std::swap(stop.in, stop.out);
    stop.reversed = !stop.reversed;
}

// The square of the distance from p to the nearest point of the box.
double SquaredSpanToBounds(const Bounds& bounds, Point p) {
    const double dx = std::max({bounds.minX - p.x, p.x - bounds.maxX, 0.0});
    const double dy = std::max({bounds.minY - p.y, p.y - bounds.maxY, 0.0});
    return dx * dx + dy * dy;
}

std::ptrdiff_t Offset(std::size_t i) { return static_cast<std::ptrdiff_t>(i); }

// A short tour over the contours from the start point, a contour inside another before it.
// Nearest neighbour first; then 2-opt and Or-opt moves, tried among each contour's nearest
// neighbours, with every closed contour's entry held where it is, and the entries placed
// anew from where the tool comes, while that gains; then kicks out of the local optimum.
class TourSearch {
  public:
    TourSearch(const std::vector<Contour>& contours, Point start)
        : contours_(contours), start_(start), children_(contours.size()) {
        double farthest = std::max(std::fabs(start.x), std::fabs(start.y));
        for (std::size_t i = 0; i < contours.size(); ++i) {
            if (contours[i].parent >= 0) children_[contours[i].parent].push_back(i);
            bounds_.push_back(ContourBounds(contours[i]));
            const Bounds& b = bounds_.back();
            farthest = std::max({farthest, std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY),
                                 std::fabs(b.maxY)});
        }
        smallestGain_ = std::max(
            kSmallestGain, kGainRoundingSteps * std::numeric_limits<double>::epsilon() * farthest);
    }

    // The moves tried: the search's work.
    std::int64_t MovesTried() const { return movesTried_; }

    std::vector<Stop> Run() {
        const auto count = static_cast<std::int64_t>(contours_.size());
        NearestNeighbour();
        FindNeighbours();
        WakeAll();
        // The move budget: kDescentMovesPerContour for each contour for the first descent,
        // which on scattered contours ends by itself long before (about 300 a contour); the
        // kicks below get kKickMovesPerContour a contour of their own. Every 2-opt reversal and
        // every Or-opt gap tried spends one (CountMove), and the budget is looked at before
        // each contour's moves, so the search's work grows linearly with the contours,
        // whatever the drawing.
        movesLeft_ = kDescentMovesPerContour * count;
        Descend();
        std::vector<Stop> best = stops_;
        double bestCost = Cost();
        // A double bridge swaps two stretches of the tour, which no 2-opt or Or-opt move
        // undoes; descending from there now and then finds a shorter tour. The kicks stop
        // when their moves are used up or when many in a row found nothing.
        std::minstd_rand random;
        movesLeft_ = kKickMovesPerContour * count;
        for (int fruitless = 0; fruitless < kFruitlessKicks && movesLeft_ > 0;) {
            stops_ = best;
            NumberStops();
            if (!Kick(random)) {
                ++fruitless;
                continue;
            }
            Descend();
            if (const double cost = Cost(); cost < bestCost - smallestGain_) {
                best = stops_;
                bestCost = cost;
                fruitless = 0;
            } else {
                ++fruitless;
            }
        }
        return best;
    }

  private:
    Stop Place(int contour, Point tool) const {
        const Contour& c = contours_[contour];
        Stop stop;
        stop.contour = contour;
        if (c.closed) {
            stop.in = stop.out = NearestOn(c, tool).point.at;
            return stop;
        }
        stop.in = c.pieces.front().start;
        stop.out = c.pieces.back().end;
        if (Separation(tool, stop.out) < Separation(tool, stop.in)) Flip(stop);
        return stop;
    }

    void NearestNeighbour() {
        std::vector<std::size_t> waitingFor(contours_.size());
        std::vector<int> ready;
        for (std::size_t i = 0; i < contours_.size(); ++i) {
            waitingFor[i] = children_[i].size();
            if (waitingFor[i] == 0) ready.push_back(static_cast<int>(i));
        }
        Point tool = start_;
        while (!ready.empty()) {
            std::size_t nearest = 0;
            Stop best;
            double bestSpan = HUGE_VAL;
            for (std::size_t i = 0; i < ready.size(); ++i) {
                if (!(SquaredSpanToBounds(bounds_[ready[i]], tool) < bestSpan * bestSpan)) {
                    continue;
                }
                const Stop candidate = Place(ready[i], tool);
                if (const double span = Separation(tool, candidate.in); span < bestSpan) {
                    best = candidate;
                    bestSpan = span;
                    nearest = i;
                }
            }
            ready.erase(ready.begin() + Offset(nearest));
            stops_.push_back(best);
            tool = best.out;
            if (const int parent = contours_[best.contour].parent;
                parent >= 0 && --waitingFor[parent] == 0) {
                ready.push_back(parent);
            }
        }
        position_.resize(contours_.size());
        NumberStops();
    }

    // For each contour, and for the start point, the contours whose ends lie nearest to its
    // ends as the first tour placed them: where moves are looked for.
    void FindNeighbours() {
        const std::size_t keep = std::min(kNeighbours, stops_.size());
        auto squared = [](Point a, Point b) {
            return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
        };
        auto span = [&](const Stop& a, const Stop& b) {
            return std::min({squared(a.in, b.in), squared(a.in, b.out), squared(a.out, b.in),
                             squared(a.out, b.out)});
        };
        std::vector<std::pair<double, int>> all(stops_.size());
        auto nearest = [&](const Stop& stop, bool isStop) {
            for (std::size_t i = 0; i < stops_.size(); ++i) {
                const Stop& other = stops_[i];
                const bool itself = isStop && other.contour == stop.contour;
                all[i] = {itself ? HUGE_VAL : span(stop, other), other.contour};
            }
            std::partial_sort(all.begin(), all.begin() + Offset(keep), all.end());
            std::vector<int> found;
            for (std::size_t k = 0; k < keep; ++k) {
                if (all[k].first != HUGE_VAL) found.push_back(all[k].second);
            }
            return found;
        };
        neighbours_.assign(contours_.size(), {});
        for (const Stop& stop : stops_) neighbours_[stop.contour] = nearest(stop, true);
        Stop start;
        start.in = start.out = start_;
        startNeighbours_ = nearest(start, false);
    }

    void NumberStops() {
        for (std::size_t i = 0; i < stops_.size(); ++i) position_[stops_[i].contour] = i;
    }

    // Each closed contour entered at its point nearest to where the tool comes from; the
    // stops whose entry moved are looked at again.
    void PlaceEntries() {
        Point tool = start_;
        for (std::size_t i = 0; i < stops_.size(); ++i) {
            Stop& stop = stops_[i];
            if (contours_[stop.contour].closed) {
                const Stop placed = Place(stop.contour, tool);
                if (Separation(placed.in, stop.in) > kEntryShift) WakeAround(i, i);
                stop = placed;
            }
            tool = stop.out;
        }
    }

    Point Before(std::size_t i) const { return i == 0 ? start_ : stops_[i - 1].out; }

    double Cost() const {
        double cost = 0;
        for (std::size_t i = 0; i < stops_.size(); ++i) cost += Separation(Before(i), stops_[i].in);
        return cost;
    }

    void Wake(std::size_t position) {
        if (position >= stops_.size()) return;
        const int contour = stops_[position].contour;
        if (awake_[contour]) return;
        awake_[contour] = true;
        queue_.push_back(contour);
    }

    // The stops at both ends of the stretch first..last and the links into and out of it.
    void WakeAround(std::size_t first, std::size_t last) {
        if (first > 0) Wake(first - 1);
        Wake(first);
        Wake(last);
        Wake(last + 1);
    }

    void WakeAll() {
        awake_.assign(contours_.size(), false);
        queue_.clear();
        for (std::size_t i = stops_.size(); i-- > 0;) Wake(i);
    }

    // Moves around the stops that are awake until none gains, then the entries placed anew,
    // while that gains; the tour is left at the best it reached.
    void Descend() {
        std::vector<Stop> best = stops_;
        double bestCost = Cost();
        for (int round = 0; round < 8; ++round) {
            while (!queue_.empty() && movesLeft_ > 0) {
                const int contour = queue_.back();
                queue_.pop_back();
                awake_[contour] = false;
                if (ImproveAround(position_[contour])) Wake(position_[contour]);
            }
            PlaceEntries();
            const double cost = Cost();
            if (!(cost < bestCost - smallestGain_)) break;
            best = stops_;
            bestCost = cost;
        }
        stops_ = std::move(best);
        NumberStops();
        awake_.assign(contours_.size(), false);
        queue_.clear();
    }

    void CountMove() {
        --movesLeft_;
        ++movesTried_;
    }

    // A double bridge over a short stretch: A B C D becomes A C B D, when no contour comes
    // after its parent that way.
    bool Kick(std::minstd_rand& random) {
        const std::size_t n = stops_.size();
        if (n < 3) return false;
        const std::size_t longest = std::min(kKickStretch, n);
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::size_t first = random() % n;
            const std::size_t second = first + 1 + random() % longest;
            const std::size_t third = second + 1 + random() % longest;
            if (third > n) continue;
            std::vector<Stop> kicked(stops_.begin(), stops_.begin() + Offset(first));
            kicked.insert(kicked.end(), stops_.begin() + Offset(second),
                          stops_.begin() + Offset(third));
            kicked.insert(kicked.end(), stops_.begin() + Offset(first),
                          stops_.begin() + Offset(second));
            kicked.insert(kicked.end(), stops_.begin() + Offset(third), stops_.end());
            std::vector<Stop> kept = std::move(stops_);
            stops_ = std::move(kicked);
            NumberStops();
            if (KeepsInnerFirst()) {
                const std::size_t moved = first + (third - second);
                WakeAround(first, first);
                WakeAround(moved - 1, moved);
                WakeAround(third - 1, third - 1);
                PlaceEntries();
                return true;
            }
            stops_ = std::move(kept);
            NumberStops();
        }
        return false;
    }

    bool KeepsInnerFirst() const {
        for (std::size_t i = 0; i < stops_.size(); ++i) {
            const int parent = contours_[stops_[i].contour].parent;
            if (parent >= 0 && position_[parent] < i) return false;
        }
        return true;
    }

    bool InRange(int contour, std::size_t first, std::size_t last) const {
        return contour >= 0 && position_[contour] >= first && position_[contour] <= last;
    }

    // Some contour of the stretch has its parent in it too, so the stretch cannot be turned.
    bool HoldsChildAndParent(std::size_t first, std::size_t last) const {
        for (std::size_t i = first; i <= last; ++i) {
            if (InRange(contours_[stops_[i].contour].parent, first, last)) return true;
        }
        return false;
    }

    // 2-opt: the stretch from stop i to stop j cut the other way round.
    bool TryReversing(std::size_t i, std::size_t j) {
        if (i > j || j >= stops_.size()) return false;
        CountMove();
        const Point before = Before(i);
        double gain = Separation(before, stops_[i].in) - Separation(before, stops_[j].out);
        if (j + 1 < stops_.size()) {
            gain += Separation(stops_[j].out, stops_[j + 1].in) -
                    Separation(stops_[i].in, stops_[j + 1].in);
        }
        if (!(gain > smallestGain_) || HoldsChildAndParent(i, j)) return false;
        std::reverse(stops_.begin() + Offset(i), stops_.begin() + Offset(j) + 1);
        for (std::size_t k = i; k <= j; ++k) {
            Flip(stops_[k]);
            position_[stops_[k].contour] = k;
        }
        WakeAround(i, j);
        return true;
    }

    const std::vector<int>& NeighboursOf(std::size_t position) const {
        return position < stops_.size() ? neighbours_[stops_[position].contour] : none_;
    }

    // 2-opt and Or-opt moves that replace a link into or out of the stop at position i.
    // A reversal gains only if one of its two new links is shorter than the link it replaces,
    // so the far end of a new link is looked for among the near end's neighbours.
    bool ImproveAround(std::size_t i) {
        const std::vector<int>& beforeNear = i == 0 ? startNeighbours_ : NeighboursOf(i - 1);
        if (TryReversing(i, i)) return true;
        for (int contour : beforeNear) {
            if (TryReversing(i, position_[contour])) return true;
        }
        for (int contour : NeighboursOf(i)) {
            const std::size_t other = position_[contour];
            if (i > 0 && other < i && TryReversing(other, i - 1)) return true;
            if (other > i && TryReversing(i + 1, other)) return true;
        }
        for (int contour : NeighboursOf(i + 1)) {
            if (position_[contour] <= i && TryReversing(position_[contour], i)) return true;
        }
        for (std::size_t length = 1; length <= 3; ++length) {
            if (i + length <= stops_.size() && TryMoving(i, i + length - 1)) return true;
            if (length > 1 && i + 1 >= length && TryMoving(i + 1 - length, i)) return true;
        }
        return false;
    }

    // Whether the stretch first..last may move to the gap before stop `gap` (the end when
    // gap is the stop count) without a contour coming after its parent.
    bool MayMove(std::size_t first, std::size_t last, std::size_t gap, bool turned) const {
        if (turned && HoldsChildAndParent(first, last)) return false;
        for (std::size_t i = first; i <= last; ++i) {
            const int contour = stops_[i].contour;
            if (gap > last + 1 && InRange(contours_[contour].parent, last + 1, gap - 1)) {
                return false;
            }
            if (gap < first) {
                for (std::size_t child : children_[contour]) {
                    if (InRange(static_cast<int>(child), gap, first - 1)) return false;
                }
            }
        }
        return true;
    }

    void Move(std::size_t first, std::size_t last, std::size_t gap, bool turned) {
        std::vector<Stop> stretch(stops_.begin() + Offset(first),
                                  stops_.begin() + Offset(last) + 1);
        if (turned) {
            std::reverse(stretch.begin(), stretch.end());
            for (Stop& stop : stretch) Flip(stop);
        }
        stops_.erase(stops_.begin() + Offset(first), stops_.begin() + Offset(last) + 1);
        const std::size_t at = gap > last ? gap - stretch.size() : gap;
        stops_.insert(stops_.begin() + Offset(at), stretch.begin(), stretch.end());
        NumberStops();
    }

    // Or-opt: the stretch first..last moved next to a neighbour of its ends, either way round.
    bool TryMoving(std::size_t first, std::size_t last) {
        const std::size_t n = stops_.size();
        const Point before = Before(first);
        double removed = Separation(before, stops_[first].in);
        if (last + 1 < n) {
            removed += Separation(stops_[last].out, stops_[last + 1].in) -
                       Separation(before, stops_[last + 1].in);
        }
        double bestGain = smallestGain_;
        std::size_t bestGap = 0;
        bool bestTurned = false;
        bool found = false;
        for (const std::size_t end : {first, last}) {
            for (int contour : neighbours_[stops_[end].contour]) {
                for (const std::size_t gap : {position_[contour], position_[contour] + 1}) {
                    if (gap >= first && gap <= last + 1) continue;
                    CountMove();
                    const Point from = Before(gap);
                    for (const bool turned : {false, true}) {
                        const Point in = turned ? stops_[last].out : stops_[first].in;
                        const Point out = turned ? stops_[first].in : stops_[last].out;
                        double added = Separation(from, in);
                        if (gap < n)
                            added +=
                                Separation(out, stops_[gap].in) - Separation(from, stops_[gap].in);
                        if (removed - added > bestGain && MayMove(first, last, gap, turned)) {
                            bestGain = removed - added;
                            bestGap = gap;
                            bestTurned = turned;
                            found = true;
                        }
                    }
                }
            }
        }
        if (!found) return false;
        WakeAround(first, last);
        if (bestGap > 0) Wake(bestGap - 1);
        Wake(bestGap);
        Move(first, last, bestGap, bestTurned);
        const std::size_t at = bestGap > last ? bestGap - (last - first + 1) : bestGap;
        WakeAround(at, at + (last - first));
        return true;
    }

    const std::vector<Contour>& contours_;
    Point start_;
    std::vector<std::vector<std::size_t>> children_;
    std::vector<Bounds> bounds_;
    std::vector<Stop> stops_;
    std::vector<std::size_t> position_;
    std::vector<std::vector<int>> neighbours_;
    std::vector<int> startNeighbours_;
    const std::vector<int> none_;
    // Stops whose surroundings are to be looked at for moves (don't-look bits).
    std::vector<bool> awake_;
    std::vector<int> queue_;
    std::int64_t movesLeft_ = 0;
    std::int64_t movesTried_ = 0;
    double smallestGain_ = kSmallestGain;
};

}  // namespace

Tour SearchTour(const std::vector<Contour>& contours, Point start) {
    TourSearch search(contours, start);
    Tour tour;
    tour.stops = search.Run();
    tour.movesTried = search.MovesTried();
    return tour;
}

}  // namespace kopa::tools
