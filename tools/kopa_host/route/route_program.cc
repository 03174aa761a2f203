#include "kopa_host/route/route_program.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "depth/depth_passes.h"
#include "machining_info/sections.h"

namespace kopa::tools {

namespace {

// The passes of one contour, block for block as the converter's depth passes write them.
class ContourPassWriter {
  public:
    ContourPassWriter(const RouteContour& contour, MachiningInfo& info, NcWriter& nc,
                      platform::TextSink& stream)
        : contour_(contour),
          info_(info),
          nc_(nc),
          stream_(stream),
          texts_(FetchPassTexts(info, contour.pen)),
          count_(CountPasses(info.console, texts_.step, contour.startHeight, contour.depth)),
          approachHeight_(contour.startHeight + info.approachOffset) {}

    void Write() {
        for (const std::string& comment : contour_.comments) nc_.WriteNumbered(comment + "\n");
        float passDepth = contour_.startHeight;
        for (int pass = 1; pass <= count_.passCount; ++pass) {
            const float top = passDepth;
            passDepth =
                DepthOfPass(texts_.step, count_.passCount, count_.remainder, pass, passDepth);
            nc_.WriteZMove("G00", approachHeight_, "\n");
            EnterAndCut(top, passDepth, passDepth);
            nc_.WriteZMove("G01", approachHeight_, texts_.retract);
            WriteRapidHeightBlock();
            if (pass != count_.passCount) WriteReturnBlock();
        }
        if (count_.remainder != 0.0f) {
            const float top = passDepth;
            passDepth += count_.remainder;
            WriteReturnBlock();
            nc_.WriteZMove("G00", approachHeight_, "\n");
            // The last pass cuts exactly at the depth, whatever the sum of the steps gave.
            EnterAndCut(top, passDepth, contour_.depth);
            nc_.WriteZMove("G01", approachHeight_, texts_.retract);
        }
        WriteRapidHeightBlock();
    }

    int VerticalPlunges() const { return verticalPlunges_; }

  private:
    // Down in Z alone and the pass's moves: to the pass's depth and the contour as it stands,
    // or as the contour's pass moves enter and cut it.
    void EnterAndCut(float top, float plungeDepth, float cutDepth) {
        if (!contour_.passMoves) {
            nc_.WriteZMove("G01", plungeDepth, texts_.plunge);
            if (plungeDepth < top) ++verticalPlunges_;
            CutContour(contour_.moves, plungeDepth, cutDepth);
            return;
        }
        const PassEntry entry = contour_.passMoves(PassHeights{top, cutDepth});
        nc_.WriteZMove("G01", entry.plungeTo, texts_.plunge);
        if (entry.plungeTo < top) ++verticalPlunges_;
        CutContour(entry.moves, entry.plungeTo, cutDepth);
    }

    // The motion blocks of a pass: one N word at the start of each, the straight ones at the
    // depth, the moves with a Z end of their own at theirs.
    void CutContour(const std::vector<RouteMove>& moves, float enteredAt, float straightDepth) {
        float toolZ = enteredAt;
        for (const RouteMove& move : moves) {
            const bool overTab = move.tabTop && straightDepth < *move.tabTop;
            if (move.tabTop && move.vertical && !overTab) continue;
            nc_.WriteNumbered("");
            const std::string& text = move.plunge ? texts_.plunge : texts_.tail;
            if (move.vertical) {
                const float z = move.z.value_or(straightDepth);
                stream_.Write("G01");
                nc_.WriteZ(stream_, z);
                stream_.Write(text);
                if (z < toolZ) ++verticalPlunges_;
                toolZ = z;
                continue;
            }
            stream_.Write(move.motion == MotionType::CuttingLine ? "G01"
                          : move.motion == MotionType::ArcCw     ? "G02"
                                                                 : "G03");
            nc_.WriteXY(stream_, move.x, move.y);
            const bool straight = move.motion == MotionType::CuttingLine;
            if (overTab) {
                nc_.WriteZ(stream_, *move.tabTop);
                toolZ = *move.tabTop;
            } else if (move.z) {
                nc_.WriteZ(stream_, *move.z);
                toolZ = *move.z;
            } else if (straight) {
                nc_.WriteZ(stream_, straightDepth);
                toolZ = straightDepth;
            }
            if (!straight) nc_.WriteIJ(stream_, move.i, move.j);
            stream_.Write(text);
        }
    }

    void WriteRapidHeightBlock() { nc_.WriteZMove("G00", info_.rapidHeight, "\n"); }
    void WriteReturnBlock() { nc_.WriteRapidTo(contour_.returnX, contour_.returnY); }

    const RouteContour& contour_;
    MachiningInfo& info_;
    NcWriter& nc_;
    platform::TextSink& stream_;
    const PassTexts texts_;
    const PassCount count_;
    const float approachHeight_;
    int verticalPlunges_ = 0;
};

// How far above the bottom of the last peck the drill comes back down at rapid speed, mm: the
// hundredth of an inch LinuxCNC's G83 leaves.
constexpr float kPeckClearance = 0.254f;

// Holes one after the other, every one from the rapid height down to its bottom and back.
void WriteDrilling(const RouteDrilling& drilling, MachiningInfo& info, NcWriter& nc,
                   platform::TextSink& stream) {
    const PassTexts texts = FetchPassTexts(info, drilling.pen);
    const NumberForm form = nc.Form();
    if (drilling.cannedCycle) {
        // The cycle's words are modal: a block of X and Y alone drills the next hole, and Z or
        // R is written again only where it changes. G98 returns to the rapid height between
        // holes, above the clamps.
        std::optional<float> bottom;
        std::optional<float> plane;
        for (const RouteHole& hole : drilling.holes) {
            const float approach = hole.top + info.approachOffset;
            nc.WriteNumbered("");
            if (!bottom) stream.Write(drilling.peck ? "G98G83" : "G98G81");
            nc.WriteXY(stream, hole.x, hole.y);
            if (bottom != hole.bottom) nc.WriteZ(stream, hole.bottom);
            if (plane != approach) stream.Write(Word('R', approach, form));
            if (!bottom && drilling.peck) stream.Write(Word('Q', *drilling.peck, form));
            stream.Write(bottom ? "\n" : texts.plunge);
            bottom = hole.bottom;
            plane = approach;
        }
        nc.WriteNumbered("G80\n");
        return;
    }
    // The moves LinuxCNC's cycles make: rapid to the approach, feed down (peck by peck from
    // the approach, back up to it after each and rapid down to just above where it stopped),
    // rapid up.
    for (const RouteHole& hole : drilling.holes) {
        const float approach = hole.top + info.approachOffset;
        nc.WriteRapidTo(hole.x, hole.y);
        nc.WriteZMove("G00", approach, "\n");
        if (drilling.peck) {
            for (float next = approach - *drilling.peck; next > hole.bottom;
                 next -= *drilling.peck) {
                nc.WriteZMove("G01", next, texts.plunge);
                nc.WriteZMove("G00", approach, "\n");
                nc.WriteZMove("G00", next + kPeckClearance, "\n");
            }
        }
        nc.WriteZMove("G01", hole.bottom, texts.plunge);
        nc.WriteZMove("G00", info.rapidHeight, "\n");
    }
}

// The helix of a bored circle, in half turns between its start point and the one opposite.
void WriteBore(const RouteBore& bore, MachiningInfo& info, NcWriter& nc,
               platform::TextSink& stream) {
    const PassTexts texts = FetchPassTexts(info, bore.pen);
    const float approach = bore.top + info.approachOffset;
    const float descent = bore.top - bore.depth;
    // The step is negative in the file; a half turn goes down half of it at most, and whole
    // turns end the helix where the circle began, where the path goes on.
    const int turns = std::max(1, static_cast<int>(std::ceil(descent / -texts.step)));
    const int halfTurns = 2 * turns;
    nc.WriteZMove("G00", approach, "\n");
    nc.WriteZMove("G01", bore.top, texts.plunge);
    const double oppositeX = 2 * bore.centreX - bore.startX;
    const double oppositeY = 2 * bore.centreY - bore.startY;
    // The level turn at the depth follows the descending ones.
    for (int half = 1; half <= halfTurns + 2; ++half) {
        const bool toOpposite = half % 2 == 1;
        const double fromX = toOpposite ? bore.startX : oppositeX;
        const double fromY = toOpposite ? bore.startY : oppositeY;
        const float z = half >= halfTurns ? bore.depth
                                          : bore.top - descent * static_cast<float>(half) /
                                                           static_cast<float>(halfTurns);
        nc.WriteNumbered(bore.motion == MotionType::ArcCw ? "G02" : "G03");
        nc.WriteXY(stream, toOpposite ? oppositeX : bore.startX,
                   toOpposite ? oppositeY : bore.startY);
        nc.WriteZ(stream, z);
        nc.WriteIJ(stream, bore.centreX - fromX, bore.centreY - fromY);
        stream.Write(texts.tail);
    }
    nc.WriteZMove("G01", approach, texts.retract);
    nc.WriteZMove("G00", info.rapidHeight, "\n");
}

}  // namespace

RouteCounts WriteRouteProgram(const RouteProgram& program, MachiningInfo& info, NcWriter& nc,
                              platform::TextSink& stream) {
    RouteCounts counts;
    nc.WriteTextLines(SectionText(info, sections::kProgramStart));
    nc.WriteStartBlock(program.startOffset);
    if (!program.broken) {
        for (const RouteStep& step : program.steps) {
            if (const auto* rapid = std::get_if<RouteRapid>(&step)) {
                nc.WriteRapidTo(rapid->x, rapid->y);
            } else if (const auto* change = std::get_if<RoutePenChange>(&step)) {
                // Every line of the pen texts gets its own N word between passes.
                nc.WritePenChangeTexts(info, change->pen, &NcWriter::WriteTextLines);
            } else if (const auto* drilling = std::get_if<RouteDrilling>(&step)) {
                WriteDrilling(*drilling, info, nc, stream);
            } else if (const auto* bore = std::get_if<RouteBore>(&step)) {
                WriteBore(*bore, info, nc, stream);
            } else {
                ContourPassWriter passes(std::get<RouteContour>(step), info, nc, stream);
                passes.Write();
                counts.verticalPlunges += passes.VerticalPlunges();
            }
        }
    }
    nc.WriteTextLines(
        SectionText(info, sections::PenSection(program.endPen, sections::PenText::End)));
    nc.WriteTextLines(SectionText(info, sections::kProgramEnd));
    return counts;
}

}  // namespace kopa::tools
