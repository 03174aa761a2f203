#include "kopa_host/route/route_program.h"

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
            passDepth =
                DepthOfPass(texts_.step, count_.passCount, count_.remainder, pass, passDepth);
            nc_.WriteZMove("G00", approachHeight_, "\n");
            nc_.WriteZMove("G01", passDepth, texts_.plunge);
            CutContour(passDepth);
            nc_.WriteZMove("G01", approachHeight_, texts_.retract);
            WriteRapidHeightBlock();
            if (pass != count_.passCount) WriteReturnBlock();
        }
        if (count_.remainder != 0.0f) {
            passDepth += count_.remainder;
            WriteReturnBlock();
            nc_.WriteZMove("G00", approachHeight_, "\n");
            nc_.WriteZMove("G01", passDepth, texts_.plunge);
            // The last pass cuts exactly at the depth, whatever the sum of the steps gave.
            CutContour(contour_.depth);
            nc_.WriteZMove("G01", approachHeight_, texts_.retract);
        }
        WriteRapidHeightBlock();
    }

  private:
    // The motion blocks of a pass: one N word at the start of each, the straight ones at the
    // depth, the moves with a Z end of their own at theirs.
    void CutContour(float straightDepth) {
        for (const RouteMove& move : contour_.moves) {
            const bool overTab = move.tabTop && straightDepth < *move.tabTop;
            if (move.tabTop && move.vertical && !overTab) continue;
            nc_.WriteNumbered("");
            if (move.vertical) {
                stream_.Write("G01");
                nc_.WriteZ(stream_, move.z.value_or(straightDepth));
                stream_.Write(move.plunge ? texts_.plunge : texts_.tail);
                continue;
            }
            stream_.Write(move.motion == MotionType::CuttingLine ? "G01"
                          : move.motion == MotionType::ArcCw     ? "G02"
                                                                 : "G03");
            nc_.WriteXY(stream_, move.x, move.y);
            const bool straight = move.motion == MotionType::CuttingLine;
            if (overTab) {
                nc_.WriteZ(stream_, *move.tabTop);
            } else if (move.z) {
                nc_.WriteZ(stream_, *move.z);
            } else if (straight) {
                nc_.WriteZ(stream_, straightDepth);
            }
            if (!straight) nc_.WriteIJ(stream_, move.i, move.j);
            stream_.Write(texts_.tail);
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
};

}  // namespace

void WriteRouteProgram(const RouteProgram& program, MachiningInfo& info, NcWriter& nc,
                       platform::TextSink& stream) {
    nc.WriteTextLines(SectionText(info, sections::kProgramStart));
    nc.WriteStartBlock(program.startOffset);
    if (!program.broken) {
        for (const RouteStep& step : program.steps) {
            if (const auto* rapid = std::get_if<RouteRapid>(&step)) {
                nc.WriteRapidTo(rapid->x, rapid->y);
            } else if (const auto* change = std::get_if<RoutePenChange>(&step)) {
                // Every line of the pen texts gets its own N word between passes.
                nc.WritePenChangeTexts(info, change->pen, &NcWriter::WriteTextLines);
            } else {
                ContourPassWriter(std::get<RouteContour>(step), info, nc, stream).Write();
            }
        }
    }
    nc.WriteTextLines(
        SectionText(info, sections::PenSection(program.endPen, sections::PenText::End)));
    nc.WriteTextLines(SectionText(info, sections::kProgramEnd));
}

}  // namespace kopa::tools
