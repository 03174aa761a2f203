// The drilling cycles G73, G81, G82 and G83 as LinuxCNC runs them, turned into the rapid and
// feed moves of each hole: the R level and the initial level, the retract of G98 and G99,
// the pecks of Q, and the cycle repeated by every later block with an axis word until G80 or
// another motion code ends it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/geometry.h"

namespace kopa::tools {

// After each peck LinuxCNC backs off (G73) or comes back down to (G83) this distance above
// the depth reached: 0.010 inch.
inline constexpr double kPeckClearance = 0.254;

// The words of one block that a cycle reads, in millimetres, as written (absolute or
// incremental).
struct CycleWords {
    std::optional<double> x, y, z, r, q;
    int repeats = 1;  // L
};

struct CycleMove {
    bool rapid = true;
    Point to;
    double z = 0;
};

class CannedCycles {
  public:
    // 73, 81, 82 or 83: the cycle that the following axis words run.
    void Select(int code) { code_ = code; }
    // G80, or a motion code G00 to G03: no cycle in force, and the next one starts a new
    // series with a new initial level and its own Z, R and Q words.
    void Cancel();
    bool Active() const { return code_ != 0; }
    // G98: back to the initial level (or the R level where that is higher) after each hole;
    // G99: back to the R level. LinuxCNC's interpreter starts in G99.
    void RetractToInitialLevel(bool initial) { retractToInitialLevel_ = initial; }

    // The moves of one block's holes from the tool's place (`z` NaN while no Z is known), or
    // the reason the block cannot be run.
    std::optional<std::string> Run(const CycleWords& words, bool incremental, Point position,
                                   double z, std::vector<CycleMove>& moves);

  private:
    int code_ = 0;
    // The cycle whose Z, R and Q words are in force: a block that changes the cycle gives
    // them anew.
    int wordsOfCode_ = 0;
    double depthWord_ = 0;
    double rWord_ = 0;
    double qWord_ = 0;
    std::optional<double> initialLevel_;
    bool retractToInitialLevel_ = false;
};

}  // namespace kopa::tools
