#include "contours/end_matching.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "contours/box_grid.h"
#include "contours/piece_geometry.h"
#include "geometry/plane_vector.h"

namespace kopa::tools {

namespace {

// Piece ends, numbered 2 × piece (its start) and 2 × piece + 1 (its end), gathered into the
// points where they meet. Nearest pairs are joined first; a point never grows beyond the
// window, and never takes both ends of one piece (but for an arc that closes on itself), so
// a piece shorter than the tolerance stays a piece and a run of them does not fall together.
class MeetingPoints {
  public:
    MeetingPoints(const std::vector<Piece>& pieces, double tolerance)
        : pieces_(pieces), tolerance_(tolerance) {
        const std::size_t ends = pieces.size() * 2;
        root_.resize(ends);
        std::iota(root_.begin(), root_.end(), 0);
        members_.resize(ends);
        bounds_.resize(ends);
        for (int end = 0; end < static_cast<int>(ends); ++end) {
            members_[end] = {end};
            bounds_[end].Add(EndPoint(end));
        }
        for (const Candidate& pair : CandidatePairs()) Join(pair.a, pair.b);
    }

    Point EndPoint(int end) const {
        const Piece& piece = pieces_[end / 2];
        return end % 2 == 0 ? piece.start : piece.end;
    }
    int Root(int end) {
        while (root_[end] != end) end = root_[end] = root_[root_[end]];
        return end;
    }
    const std::vector<int>& Members(int root) const { return members_[root]; }

  private:
    struct Candidate {
        double distance;
        int a;
        int b;
    };

    std::vector<Candidate> CandidatePairs() const {
        std::vector<int> byX(root_.size());
        std::iota(byX.begin(), byX.end(), 0);
        std::sort(byX.begin(), byX.end(), [&](int a, int b) {
            return EndPoint(a).x < EndPoint(b).x || (EndPoint(a).x == EndPoint(b).x && a < b);
        });
        std::vector<Candidate> pairs;
        for (std::size_t i = 0; i < byX.size(); ++i) {
            const Point p = EndPoint(byX[i]);
            for (std::size_t j = i + 1; j < byX.size() && EndPoint(byX[j]).x - p.x < tolerance_;
                 ++j) {
                const int a = std::min(byX[i], byX[j]);
                const int b = std::max(byX[i], byX[j]);
                if (!MeetWithin(p, EndPoint(byX[j]), tolerance_)) continue;
                if (a / 2 == b / 2 && !IsLoop(pieces_[a / 2])) continue;
                pairs.push_back({Distance(p, EndPoint(byX[j])), a, b});
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const Candidate& x, const Candidate& y) {
            if (x.distance != y.distance) return x.distance < y.distance;
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        });
        return pairs;
    }

    void Join(int a, int b) {
        int keep = Root(a);
        int take = Root(b);
        if (keep == take) return;
        if (members_[keep].size() < members_[take].size()) std::swap(keep, take);
        Bounds joined = bounds_[keep];
        joined.Add({bounds_[take].minX, bounds_[take].minY});
        joined.Add({bounds_[take].maxX, bounds_[take].maxY});
        if (!(joined.Width() < tolerance_ && joined.Height() < tolerance_)) return;
        for (int end : members_[take]) {
            if (Root(end ^ 1) == keep && !IsLoop(pieces_[end / 2])) return;
        }
        if (!Coincide(a, b) && LinkedByShortChain(keep, take)) return;
        root_[take] = keep;
        bounds_[keep] = joined;
        members_[keep].insert(members_[keep].end(), members_[take].begin(), members_[take].end());
        members_[take].clear();
    }

    bool Coincide(int a, int b) const {
        return Distance(EndPoint(a), EndPoint(b)) <= tolerance_ * 1e-6;
    }

    // Whether a chain of pieces, shorter in all than a few tolerances, already leads from one
    // point to the other: joining them would close it into a loop of nothing, where a run of
    // tiny steps is meant (points that coincide are one point all the same).
    bool LinkedByShortChain(int from, int to) {
        const double limit = 4 * tolerance_;
        std::vector<std::pair<int, double>> open{{from, 0.0}};
        std::vector<int> seen{from};
        while (!open.empty()) {
            const auto [point, length] = open.back();
            open.pop_back();
            for (int end : members_[point]) {
                const double further = length + Length(pieces_[end / 2], EqualEnds::FullTurn);
                if (!(further < limit)) continue;
                const int next = Root(end ^ 1);
                if (next == to) return true;
                if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
                seen.push_back(next);
                open.push_back({next, further});
            }
        }
        return false;
    }

    const std::vector<Piece>& pieces_;
    double tolerance_;
    std::vector<int> root_;
    std::vector<std::vector<int>> members_;
    std::vector<Bounds> bounds_;
};

// At a point where three or more ends meet, the ends that continue each other most nearly
// straight are joined in pairs; what is left over ends its contour there.
void PairEnds(const std::vector<Piece>& pieces, const std::vector<int>& ends,
              std::vector<int>& partner) {
    if (ends.size() == 2) {
        partner[ends[0]] = ends[1];
        partner[ends[1]] = ends[0];
        return;
    }
    struct Turn {
        double straightness;  // -1 for a straight continuation
        int a;
        int b;
    };
    std::vector<Turn> turns;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
            const Point u = Leaving(pieces[ends[i] / 2], ends[i] % 2 == 0);
            const Point v = Leaving(pieces[ends[j] / 2], ends[j] % 2 == 0);
            turns.push_back({Dot(u, v), ends[i], ends[j]});
        }
    }
    std::stable_sort(turns.begin(), turns.end(),
                     [](const Turn& x, const Turn& y) { return x.straightness < y.straightness; });
    for (const Turn& turn : turns) {
        if (partner[turn.a] >= 0 || partner[turn.b] >= 0) continue;
        partner[turn.a] = turn.b;
        partner[turn.b] = turn.a;
    }
}

}  // namespace

EndMatch MatchEnds(const std::vector<Piece>& input, double tolerance) {
    EndMatch match;
    std::vector<Piece>& pieces = match.pieces;
    pieces = input;
    MeetingPoints points(pieces, tolerance);
    const int ends = static_cast<int>(pieces.size() * 2);
    std::vector<int>& partner = match.partner;
    partner.assign(static_cast<std::size_t>(ends), -1);
    std::vector<std::size_t>& meeting = match.meeting;
    meeting.assign(static_cast<std::size_t>(ends), 0);
    for (int end = 0; end < ends; ++end) {
        const std::vector<int>& members = points.Members(end);
        if (members.empty()) continue;
        for (int member : members) meeting[member] = members.size();
        // A line takes the point it meets exactly, an arc's end if there is one there, so
        // that both are written alike; an arc keeps its own ends, which its circle fixes.
        const auto arcEnd = std::find_if(members.begin(), members.end(), [&](int member) {
            return pieces[member / 2].kind == Piece::Kind::Arc;
        });
        const Point shared = points.EndPoint(arcEnd != members.end() ? *arcEnd : members[0]);
        for (int member : members) {
            Piece& piece = pieces[member / 2];
            if (piece.kind != Piece::Kind::Line) continue;
            (member % 2 == 0 ? piece.start : piece.end) = shared;
        }
        if (members.size() >= 2) PairEnds(pieces, members, partner);
    }
    return match;
}

}  // namespace kopa::tools
