#include "nc_read/canned_cycle.h"

#include <algorithm>
#include <cmath>

#include "text/wording.h"

namespace kopa::tools {

namespace {

bool Pecks(int code) { return code == 73 || code == 83; }

// More pecks than a drill makes in any real program: a peck of a thousandth down 100 mm makes
// 100,000. A block asking more is refused before its moves are made.
constexpr double kMostPecks = 1e6;

std::string CycleName(int code) {
    std::string name = "G";
    name += std::to_string(code);
    return name;
}

}  // namespace

void CannedCycles::Cancel() {
    code_ = 0;
    wordsOfCode_ = 0;
    initialLevel_.reset();
}

std::optional<std::string> CannedCycles::Run(const CycleWords& words, bool incremental,
                                             Point position, double z,
                                             std::vector<CycleMove>& moves) {
    const std::string name = CycleName(code_);
    if (wordsOfCode_ != code_) {
        // Only a repetition of the same cycle keeps its depth, R level and peck.
        if (!words.z) return name + " starts without its Z word, the depth of its holes";
        if (!words.r) return name + " starts without its R word, the level its holes start from";
        if (Pecks(code_) && !words.q) return name + " starts without its Q word, the peck depth";
    }
    if (words.z) depthWord_ = *words.z;
    if (words.r) rWord_ = *words.r;
    if (words.q) qWord_ = *words.q;
    wordsOfCode_ = code_;
    if (Pecks(code_) && qWord_ <= 0) return name + " with a Q word of 0 or less: it never ends";
    if (words.repeats < 1) return name + " with an L word below 1";

    const bool zKnown = !std::isnan(z);
    if (!initialLevel_) {
        if (incremental && !zKnown) {
            return name + " in incremental mode before any Z word: its R level is not known";
        }
        initialLevel_ = zKnown ? z : rWord_;
    }
    // In incremental mode R counts from the initial level of the series, and Z from R.
    const double r = incremental ? *initialLevel_ + rWord_ : rWord_;
    const double bottom = incremental ? r + depthWord_ : depthWord_;
    if (bottom > r) return name + " with its bottom Z above its R level";
    if (Pecks(code_) && std::ceil((r - bottom) / qWord_) * words.repeats > kMostPecks) {
        return name + " with pecks of " + Millimetres(qWord_) +
               " mm makes more than a million pecks: no drill pecks so finely";
    }
    const double clearance = retractToInitialLevel_ ? std::max(*initialLevel_, r) : r;

    double tool = z;
    Point at = position;
    // A step that goes nowhere is left out, as the tool does not move.
    auto move = [&](bool isRapid, Point to, double level) {
        if (to.x == at.x && to.y == at.y && (level == tool || std::isnan(level))) return;
        moves.push_back({isRapid, to, level});
        at = to;
        tool = level;
    };
    auto rapid = [&](Point to, double level) { move(true, to, level); };
    auto feed = [&](Point to, double level) { move(false, to, level); };
    for (int hole = 0; hole < words.repeats; ++hole) {
        if (zKnown && tool < r) rapid(position, r);
        Point target = position;
        if (words.x) target.x = incremental ? target.x + *words.x : *words.x;
        if (words.y) target.y = incremental ? target.y + *words.y : *words.y;
        rapid(target, tool);
        position = target;
        if (tool != r) rapid(position, r);
        if (!Pecks(code_)) {
            feed(position, bottom);
        } else {
            double reached = r;
            while (reached > bottom) {
                const double next = std::max(reached - qWord_, bottom);
                if (reached < r) {
                    // G83 clears the chips at the R level and comes back down; G73 only
                    // breaks them.
                    if (code_ == 83) rapid(position, r);
                    rapid(position, std::min(reached + kPeckClearance, r));
                }
                feed(position, next);
                reached = next;
            }
        }
        rapid(position, clearance);
    }
    return std::nullopt;
}

}  // namespace kopa::tools
