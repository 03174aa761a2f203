#include "nc_read/machining_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "text/wording.h"

namespace kopa::tools {

namespace {

constexpr double kSecondsPerMinute = 60;
// Grbl's limits of a junction's cosine: beyond them the path goes straight on (no limit) or
// turns back on itself (a stop).
constexpr double kStraightOn = -0.999999;
constexpr double kTurnsBack = 0.999999;
// A controller runs an arc as chords that stay this close to it (Grbl's default): the
// junctions between them hold the speed down on small arcs.
constexpr double kArcChordTolerance = 0.002;  // mm

struct Direction {
    double x = 0;
    double y = 0;
    double z = 0;
};

double ZChange(const NcMove& move) {
    if (std::isnan(move.zFrom) || std::isnan(move.zTo)) return 0;
    return move.zTo - move.zFrom;
}

// An arc's direction at one of its points, in the plane, the way it runs.
Point ArcTangent(const NcMove& arc, Point at) {
    const double radius = Distance(arc.centre, at);
    if (radius == 0) return {0, 0};
    const Point out{(at.x - arc.centre.x) / radius, (at.y - arc.centre.y) / radius};
    return arc.kind == MoveKind::ArcClockwise ? Point{out.y, -out.x} : Point{-out.y, out.x};
}

// A move as the planner sees it: its length in space, the speed it is to run at and the
// directions it starts and ends in.
struct Block {
    double length = 0;  // mm
    double speed = 0;   // mm/s
    Direction start;
    Direction end;
    bool rapid = false;
    bool afterStop = false;  // the machine stands still before it
};

std::optional<Block> BlockOf(const NcMove& move, const MachineMotion& machine) {
    Block block;
    block.rapid = move.kind == MoveKind::Rapid;
    const double plane = MoveLength(move);
    const double z = ZChange(move);
    block.length = std::hypot(plane, z);
    if (!(block.length > 0)) return std::nullopt;
    const double highest = machine.rapidRate / kSecondsPerMinute;
    block.speed = block.rapid ? highest : std::min(highest, *move.feed / kSecondsPerMinute);
    const double rise = z / block.length;
    const double flat = plane / block.length;
    if (IsArc(move.kind)) {
        const Point from = ArcTangent(move, move.from);
        const Point to = ArcTangent(move, move.to);
        block.start = {from.x * flat, from.y * flat, rise};
        block.end = {to.x * flat, to.y * flat, rise};
        // The junction deviation rule between chords of the arc's radius.
        const double radius = Distance(move.centre, move.from);
        const double chordsAllow =
            std::sqrt(std::max(0.0, machine.acceleration * machine.junctionDeviation *
                                        (radius - kArcChordTolerance) / kArcChordTolerance));
        block.speed = std::min(block.speed, chordsAllow);
    } else {
        block.start = block.end = {(move.to.x - move.from.x) / block.length,
                                   (move.to.y - move.from.y) / block.length, rise};
    }
    return block;
}

// The highest speed through the junction of two blocks, by Grbl's junction deviation.
double JunctionSpeed(const Block& before, const Block& after, const MachineMotion& machine) {
    const double cosine = -(before.end.x * after.start.x + before.end.y * after.start.y +
                            before.end.z * after.start.z);
    double limit = 0;
    if (cosine < kStraightOn) {
        limit = HUGE_VAL;
    } else if (cosine <= kTurnsBack) {
        const double sinHalf = std::sqrt(0.5 * (1.0 - cosine));
        limit =
            std::sqrt(machine.acceleration * machine.junctionDeviation * sinHalf / (1.0 - sinHalf));
    }
    return std::min({limit, before.speed, after.speed});
}

// The time of a block entered at `entry` and left at `exit`: speeding up to its speed, on at
// it, slowing down; or, where it is too short for that, up to the speed it reaches and down.
double BlockTime(const Block& block, double entry, double exit, double acceleration) {
    const double peakSquared = (2 * acceleration * block.length + entry * entry + exit * exit) / 2;
    if (peakSquared <= block.speed * block.speed) {
        const double peak = std::sqrt(peakSquared);
        return (2 * peak - entry - exit) / acceleration;
    }
    const double v = block.speed;
    const double speedingUp = (v * v - entry * entry) / (2 * acceleration);
    const double slowingDown = (v * v - exit * exit) / (2 * acceleration);
    return (2 * v - entry - exit) / acceleration + (block.length - speedingUp - slowingDown) / v;
}

}  // namespace

MachiningTime EstimateMachiningTime(const std::vector<NcMove>& moves,
                                    const MachineMotion& machine) {
    MachiningTime time;
    std::vector<Block> blocks;
    bool stopped = true;
    for (const NcMove& move : moves) {
        // Where the tool stood before the program is not known, as for its lengths.
        if (move.positioning) {
            stopped = true;
            continue;
        }
        if (move.kind != MoveKind::Rapid && !(move.feed.value_or(0) > 0)) {
            ++time.withoutFeed;
            stopped = true;
            continue;
        }
        if (std::optional<Block> block = BlockOf(move, machine)) {
            block->afterStop = stopped;
            stopped = false;
            blocks.push_back(*block);
        }
    }
    const double a = machine.acceleration;
    const std::size_t count = blocks.size();
    // The highest entry speeds the corners allow; then lowered from the end, so that each
    // block can slow down to the next one's entry, and from the start, so that it can reach it.
    std::vector<double> entry(count, 0);
    for (std::size_t i = 1; i < count; ++i) {
        if (!blocks[i].afterStop) entry[i] = JunctionSpeed(blocks[i - 1], blocks[i], machine);
    }
    auto exitOf = [&](std::size_t i) {
        return i + 1 < count && !blocks[i + 1].afterStop ? entry[i + 1] : 0.0;
    };
    for (std::size_t i = count; i-- > 0;) {
        const double exit = exitOf(i);
        entry[i] = std::min(entry[i], std::sqrt(exit * exit + 2 * a * blocks[i].length));
    }
    for (std::size_t i = 1; i < count; ++i) {
        if (blocks[i].afterStop) continue;
        const double before = entry[i - 1];
        entry[i] = std::min(entry[i], std::sqrt(before * before + 2 * a * blocks[i - 1].length));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double seconds = BlockTime(blocks[i], entry[i], exitOf(i), a);
        (blocks[i].rapid ? time.rapid : time.cutting) += seconds;
    }
    return time;
}

std::string DurationText(double seconds) {
    constexpr long kMinute = 60;
    constexpr long kHour = 60 * kMinute;
    char text[64];
    if (seconds < kSecondsPerMinute) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
        return text;
    }
    const long whole = std::lround(seconds);
    const long hours = whole / kHour;
    const long minutes = whole % kHour / kMinute;
    const long rest = whole % kMinute;
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%ld h %02ld min %02ld s", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%ld min %02ld s", minutes, rest);
    }
    return text;
}

std::string MachiningTimeText(const MachiningTime& time) {
    std::string text = DurationText(time.rapid + time.cutting);
    text.append(" (rapid moves ").append(DurationText(time.rapid));
    text.append(", cutting moves ").append(DurationText(time.cutting)).append(")");
    if (time.withoutFeed > 0) {
        text.append(", not counting ")
            .append(Counted(time.withoutFeed, "cutting move", "cutting moves"))
            .append(" without a feed");
    }
    return text;
}

}  // namespace kopa::tools
