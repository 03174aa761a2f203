#include "contours/tour_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <utility>

#include "contours/box_grid.h"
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

// The contours' boxes in a tree of boxes, each node holding the box of those below it and how
// many of them wait to be cut: the nearest waiting contour is looked for in the few branches
// that can hold it, however the contours lie (a crowd in a corner of a wide drawing too).
class WaitingTree {
  public:
    explicit WaitingTree(const std::vector<Bounds>& boxes)
        : boxes_(boxes), order_(boxes.size()), leafOf_(boxes.size()), waiting_(boxes.size()) {
        std::iota(order_.begin(), order_.end(), 0);
        if (!boxes.empty()) Build(0, boxes.size(), -1);
    }

    void SetWaiting(int item, bool waiting) {
        const auto index = static_cast<std::size_t>(item);
        if (waiting_[index] == waiting) return;
        waiting_[index] = waiting;
        for (int node = leafOf_[index]; node >= 0; node = nodes_[Index(node)].parent) {
            nodes_[Index(node)].waiting += waiting ? 1 : -1;
        }
    }

    // Calls visit(item) for every waiting item whose box may lie within the square root of
    // limit() of p, nearer branches first; limit() may shrink as the visits go on.
    template <typename Visit, typename Limit>
    void Search(Point p, Visit visit, Limit limit) const {
        if (nodes_.empty()) return;
        std::vector<int> open{0};
        while (!open.empty()) {
            const Node& node = nodes_[Index(open.back())];
            open.pop_back();
            if (node.waiting == 0 || SquaredSpanToBounds(node.box, p) > limit()) continue;
            if (node.first < 0) {
                for (std::size_t i = node.begin; i < node.end; ++i) {
                    if (waiting_[order_[i]]) visit(static_cast<int>(order_[i]));
                }
                continue;
            }
            const double toFirst = SquaredSpanToBounds(nodes_[Index(node.first)].box, p);
            const double toSecond = SquaredSpanToBounds(nodes_[Index(node.second)].box, p);
            open.push_back(toFirst <= toSecond ? node.second : node.first);
            open.push_back(toFirst <= toSecond ? node.first : node.second);
        }
    }

  private:
    struct Node {
        Bounds box;
        std::size_t begin = 0;
        std::size_t end = 0;
        int first = -1;  // children: none for a leaf
        int second = -1;
        int parent = -1;
        int waiting = 0;
    };
    static constexpr std::size_t kLeafItems = 8;

    static std::size_t Index(int node) { return static_cast<std::size_t>(node); }

    int Build(std::size_t begin, std::size_t end, int parent) {
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back({});
        Bounds box;
        for (std::size_t i = begin; i < end; ++i) {
            const Bounds& item = boxes_[order_[i]];
            box.Add({item.minX, item.minY});
            box.Add({item.maxX, item.maxY});
        }
        nodes_[Index(index)].box = box;
        nodes_[Index(index)].begin = begin;
        nodes_[Index(index)].end = end;
        nodes_[Index(index)].parent = parent;
        if (end - begin <= kLeafItems) {
            for (std::size_t i = begin; i < end; ++i) leafOf_[order_[i]] = index;
            return index;
        }
        // Halved across the longer side of the box, at the middle item by its box's centre.
        const bool acrossX = box.Width() >= box.Height();
        auto centre = [&](std::size_t item) {
            const Bounds& b = boxes_[item];
            return acrossX ? b.minX / 2 + b.maxX / 2 : b.minY / 2 + b.maxY / 2;
        };
        const std::size_t middle = begin + (end - begin) / 2;
        std::nth_element(order_.begin() + Offset(begin), order_.begin() + Offset(middle),
                         order_.begin() + Offset(end),
                         [&](std::size_t a, std::size_t b) { return centre(a) < centre(b); });
        const int first = Build(begin, middle, index);
        const int second = Build(middle, end, index);
        nodes_[Index(index)].first = first;
        nodes_[Index(index)].second = second;
        return index;
    }

    const std::vector<Bounds>& boxes_;
    std::vector<std::size_t> order_;
    std::vector<int> leafOf_;
    std::vector<bool> waiting_;
    std::vector<Node> nodes_;
};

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
    // The contours the searches for the nearest ones looked at: the first tour's, and each
    // contour's for its neighbours.
    std::int64_t NeighbourLooks() const { return neighbourLooks_; }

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
        if (Distance(tool, stop.out) < Distance(tool, stop.in)) Flip(stop);
        return stop;
    }

    void NearestNeighbour() {
        // A contour waits until those inside it are cut; of the waiting ones the nearest is
        // cut next, of equals the one that has waited longest.
        std::vector<std::size_t> waitingFor(contours_.size());
        std::vector<std::size_t> waitingSince(contours_.size());
        std::size_t waited = 0;
        WaitingTree tree(bounds_);
        auto startWaiting = [&](std::size_t contour) {
            tree.SetWaiting(static_cast<int>(contour), true);
            waitingSince[contour] = waited++;
        };
        for (std::size_t i = 0; i < contours_.size(); ++i) {
            waitingFor[i] = children_[i].size();
            if (waitingFor[i] == 0) startWaiting(i);
        }
        Point tool = start_;
        for (std::size_t cut = 0; cut < contours_.size(); ++cut) {
            std::optional<Stop> best;
            double bestSpan = HUGE_VAL;
            tree.Search(
                tool,
                [&](int contour) {
                    ++neighbourLooks_;
                    if (SquaredSpanToBounds(bounds_[contour], tool) > bestSpan * bestSpan) return;
                    const Stop candidate = Place(contour, tool);
                    const double span = Distance(tool, candidate.in);
                    if (!best || span < bestSpan ||
                        (span == bestSpan && waitingSince[contour] < waitingSince[best->contour])) {
                        best = candidate;
                        bestSpan = span;
                    }
                },
                [&] { return bestSpan * bestSpan; });
            if (!best) break;
            tree.SetWaiting(best->contour, false);
            stops_.push_back(*best);
            tool = best->out;
            if (const int parent = contours_[best->contour].parent;
                parent >= 0 && --waitingFor[parent] == 0) {
                startWaiting(static_cast<std::size_t>(parent));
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
        WaitingTree tree(bounds_);
        for (const Stop& stop : stops_) tree.SetWaiting(stop.contour, true);
        std::vector<double> spanOf(contours_.size(), HUGE_VAL);
        std::vector<int> seen;
        // The contours kept so far, nearest first: a contour's span only shrinks as more of
        // its points are met, and the farthest kept bounds the search.
        std::vector<std::pair<double, int>> kept;
        auto meet = [&](int contour, double span) {
            if (!(span < spanOf[contour])) return;
            if (spanOf[contour] == HUGE_VAL) seen.push_back(contour);
            spanOf[contour] = span;
            const auto at = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) {
                return entry.second == contour;
            });
            if (at != kept.end()) {
                at->first = span;
            } else if (kept.size() < keep) {
                kept.push_back({span, contour});
            } else if (std::pair{span, contour} < kept.back()) {
                kept.back() = {span, contour};
            }
            std::sort(kept.begin(), kept.end());
        };
        auto farthestKept = [&] { return kept.size() < keep ? HUGE_VAL : kept.back().first; };
        auto nearest = [&](const Stop& stop, bool isStop) {
            kept.clear();
            for (const Point from : {stop.in, stop.out}) {
                tree.Search(
                    from,
                    [&](int contour) {
                        ++neighbourLooks_;
                        if (isStop && contour == stop.contour) return;
                        const Stop& other = stops_[position_[contour]];
                        meet(contour, std::min(squared(from, other.in), squared(from, other.out)));
                    },
                    farthestKept);
            }
            std::vector<std::pair<double, int>> found;
            for (int contour : seen) {
                found.push_back({spanOf[contour], contour});
                spanOf[contour] = HUGE_VAL;
            }
            seen.clear();
            const std::size_t taken = std::min(keep, found.size());
            std::partial_sort(found.begin(), found.begin() + Offset(taken), found.end());
            std::vector<int> contours;
            for (std::size_t k = 0; k < taken; ++k) contours.push_back(found[k].second);
            return contours;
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
                if (Distance(placed.in, stop.in) > kEntryShift) WakeAround(i, i);
                stop = placed;
            }
            tool = stop.out;
        }
    }

    Point Before(std::size_t i) const { return i == 0 ? start_ : stops_[i - 1].out; }

    double Cost() const {
        double cost = 0;
        for (std::size_t i = 0; i < stops_.size(); ++i) cost += Distance(Before(i), stops_[i].in);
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
        double gain = Distance(before, stops_[i].in) - Distance(before, stops_[j].out);
        if (j + 1 < stops_.size()) {
            gain += Distance(stops_[j].out, stops_[j + 1].in) -
                    Distance(stops_[i].in, stops_[j + 1].in);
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
        double removed = Distance(before, stops_[first].in);
        if (last + 1 < n) {
            removed += Distance(stops_[last].out, stops_[last + 1].in) -
                       Distance(before, stops_[last + 1].in);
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
                        double added = Distance(from, in);
                        if (gap < n)
                            added += Distance(out, stops_[gap].in) - Distance(from, stops_[gap].in);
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
    std::int64_t neighbourLooks_ = 0;
    double smallestGain_ = kSmallestGain;
};

}  // namespace

Tour SearchTour(const std::vector<Contour>& contours, Point start) {
    TourSearch search(contours, start);
    Tour tour;
    tour.stops = search.Run();
    tour.movesTried = search.MovesTried();
    tour.neighbourLooks = search.NeighbourLooks();
    return tour;
}

}  // namespace kopa::tools
