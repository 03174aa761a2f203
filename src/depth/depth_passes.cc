#include "depth/depth_passes.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "base/numbers.h"
#include "base/stop.h"
#include "base/texts.h"
#include "depth/contour_blocks.h"
#include "depth/intermediate_file.h"
#include "machining_info/machining_info_file.h"
#include "machining_info/sections.h"
#include "nc/nc_writer.h"
#include "platform/format.h"

namespace kopa {

namespace {

struct ReaderState {
    platform::FilePosition contourStartPos = 0;
    std::string contourStartLine;
    std::string lastMotionLine;
    std::string previousMotionLine;
    bool rapidSeen = false;
    // What every pass reads from contourStartPos on: the motion lines, and how many lines there
    // are up to the depth line, which a pass counts in its progress marks.
    std::vector<ContourBlocks::Line> contourLines;
    std::size_t contourLinesRead = 0;
};

// The lines from here on are those of the next contour.
void StartContourAfterThisLine(ReaderState& reader) {
    reader.contourLines.clear();
    reader.contourLinesRead = 0;
}

void ReturnTo(PassExpansion& expansion, platform::FilePosition position) {
    if (!expansion.intermediateInput->Seek(position)) StopWithError(expansion.console, kErrorFile);
}

// "G00" and the X/Y words of a start line or rapid line.
void WriteRapidBlock(PassExpansion& expansion, std::string_view line) {
    const path_file::NumberField xField = path_file::ReadNumberField(line, path_file::kCodeBytes);
    const path_file::NumberField yField = path_file::ReadNumberField(line, xField.stop + 1);
    float x = NarrowToFloat(ConvertDecimal(xField.field));
    float y = NarrowToFloat(ConvertDecimal(yField.field));
    if (expansion.nc.Form() == NumberForm::Thousandths) {
        x /= 1000.0f;
        y /= 1000.0f;
    }
    expansion.nc.WriteRapidTo(x, y);
}

// Every line of the pen texts gets its own N word here.
void WritePenChange(PassExpansion& expansion) {
    expansion.nc.WritePenChangeTexts(expansion.info, expansion.currentPen,
                                     &NcWriter::WriteTextLines);
}

// Everything the passes of one contour repeat.
struct ContourPasses {
    PassTexts texts;
    int passCount = 0;
    float remainder = 0.0f;  // the depth of a last, shorter pass; 0: none
    float approachHeight = 0.0f;
    platform::FilePosition start = 0;             // where the contour's lines begin in the file
    path_file::LinePoint startPoint{0.0f, 0.0f};  // where the tool returns for every pass
    ContourBlocks blocks;
    std::string dots;    // the progress marks of a pass, one for every line it reads
    std::string commas;  // those of the last, shorter pass

    // Passes 1 to passCount, then the shorter one.
    int LastPass() const { return passCount + (remainder != 0.0f ? 1 : 0); }
};

// Back at the rapid height, where a contour's passes begin and end.
void WriteRapidHeightBlock(PassExpansion& expansion) {
    expansion.nc.WriteZMove("G00", expansion.info.rapidHeight, "\n");
}

// The depth a pass cuts at, from that of the pass before.
float DepthOfPass(const ContourPasses& contour, int pass, float depthBefore) {
    return kopa::DepthOfPass(contour.texts.step, contour.passCount, contour.remainder, pass,
                             depthBefore);
}

class ContourPassWriter final : public PassSequence {
  public:
    ContourPassWriter(PassExpansion& expansion, ContourPasses& contour)
        : expansion_(expansion), contour_(contour), passDepth_(expansion.startHeight) {}

    // A pass in a batch must not stop the run: every word it writes has to fit its 32 bits.
    bool WordsFit(int pass) const override {
        return std::isfinite(contour_.approachHeight) &&
               std::isfinite(expansion_.info.rapidHeight) && std::isfinite(contour_.startPoint.x) &&
               std::isfinite(contour_.startPoint.y) &&
               std::isfinite(DepthOfPass(contour_, pass, passDepth_)) &&
               std::isfinite(expansion_.zDepth);
    }

    // One pass, from the return to the contour's start in the file to the retract.
    bool Write(int pass, std::string* heldProgress) override {
        if (heldProgress != nullptr) {
            if (!expansion_.intermediateInput->Seek(contour_.start)) return false;
        } else {
            ReturnTo(expansion_, contour_.start);
        }
        NcWriter& nc = expansion_.nc;
        const float approachHeight = contour_.approachHeight;
        passDepth_ = DepthOfPass(contour_, pass, passDepth_);
        if (pass <= contour_.passCount) {
            nc.WriteZMove("G00", approachHeight, "\n");
            nc.WriteZMove("G01", passDepth_, contour_.texts.plunge);
            CutContour(passDepth_, contour_.dots, heldProgress);
            nc.WriteZMove("G01", approachHeight, contour_.texts.retract);
            WriteRapidHeightBlock(expansion_);
            if (pass != contour_.passCount) WriteReturnBlock();
        } else {
            WriteReturnBlock();
            nc.WriteZMove("G00", approachHeight, "\n");
            nc.WriteZMove("G01", passDepth_, contour_.texts.plunge);
            // The last pass cuts exactly at the depth, whatever the sum of the steps gave.
            CutContour(expansion_.zDepth, contour_.commas, heldProgress);
            nc.WriteZMove("G01", approachHeight, contour_.texts.retract);
        }
        return true;
    }

    void RememberBatchStart() override { batchStartDepth_ = passDepth_; }
    void ReturnToBatchStart() override { passDepth_ = batchStartDepth_; }

  private:
    // The motion blocks of the pass, the straight ones at the depth.
    void CutContour(float straightDepth, const std::string& marks, std::string* heldProgress) {
        NcWriter& nc = expansion_.nc;
        ContourBlocks& blocks = contour_.blocks;
        const std::string straightDepthWord = nc.ZWord(straightDepth);
        // Composed first: composing lays out the block ends anew.
        const std::string_view text = blocks.Compose(straightDepthWord, nc.NextSequenceNumber());
        nc.WriteBlocks(text, blocks.BlockEnds());
        if (heldProgress != nullptr) {
            *heldProgress += marks;
        } else {
            expansion_.console.Write(marks);
        }
    }

    void WriteReturnBlock() {
        expansion_.nc.WriteRapidTo(contour_.startPoint.x, contour_.startPoint.y);
    }

    PassExpansion& expansion_;
    ContourPasses& contour_;
    float passDepth_;  // the depth of the pass written last, the start height before the first
    float batchStartDepth_ = 0.0f;
};

void WriteContourPasses(PassExpansion& expansion, const ReaderState& reader) {
    PassTexts texts = FetchPassTexts(expansion.info, expansion.currentPen);
    const PassCount count =
        CountPasses(expansion.console, texts.step, expansion.startHeight, expansion.zDepth);
    ContourBlocks blocks(reader.contourLines, texts.tail, expansion.nc.Numbering());
    ContourPasses contour{std::move(texts),
                          count.passCount,
                          count.remainder,
                          expansion.startHeight + expansion.info.approachOffset,
                          reader.contourStartPos,
                          path_file::ReadLinePoint(reader.contourStartLine),
                          std::move(blocks),
                          std::string(reader.contourLinesRead, '.'),
                          std::string(reader.contourLinesRead, ',')};
    ContourPassWriter passes(expansion, contour);
    expansion.nc.WritePasses(passes, contour.LastPass());
    WriteRapidHeightBlock(expansion);
}

}  // namespace

namespace {

std::string PassText(MachiningInfo& info, int pen, sections::PenText text) {
    const int code = sections::PenSection(pen, text);
    std::string passText = SectionText(info, code);
    if (passText.size() > kPassTextLimit) FailOnSection(info, code);
    return passText;
}

}  // namespace

PassTexts FetchPassTexts(MachiningInfo& info, int pen) {
    using sections::PenText;
    PassTexts texts;
    // Pen 0's tail code would be section 3; its blocks end their lines instead.
    texts.tail = pen == 0 ? std::string("\n") : PassText(info, pen, PenText::Tail);
    texts.plunge = PassText(info, pen, PenText::Plunge);
    texts.retract = PassText(info, pen, PenText::Retract);
    const int stepCode = sections::PenSection(pen, PenText::DepthStep);
    texts.step = NarrowToFloat(SectionNumber(SectionText(info, stepCode)));
    if (!std::isfinite(texts.step)) FailOnSection(info, stepCode);
    return texts;
}

PassCount CountPasses(platform::Console& console, float step, float startHeight, float zDepth) {
    // A step of 0 would never reach the depth.
    if (step >= 0.0f) StopWithError(console, kErrorConfigContent);
    if (!(startHeight > zDepth)) StopWithError(console, kErrorDepthNotBelowStart);
    const double distance = static_cast<double>(zDepth) - startHeight;
    const double quotient = std::fabs(std::trunc(distance / step));
    if (!(quotient <= kMostPasses)) StopWithError(console, kErrorTooManyPasses);
    const int passCount = static_cast<int>(quotient);
    return PassCount{passCount, NarrowToFloat(distance - passCount * static_cast<double>(step))};
}

float DepthOfPass(float step, int passCount, float remainder, int pass, float depthBefore) {
    return depthBefore + (pass <= passCount ? step : remainder);
}

std::string ToRapidLine(platform::Console& console, std::string_view text) {
    std::optional<std::string> rapid = path_file::RapidLineTo(text);
    if (!rapid) {
        console.Write(platform::FormatText(texts::kUnknownIntermediateLine,
                                           console.ShownAsText(text).c_str()));
        StopWithError(console, kErrorIntermediateLine);
    }
    return *std::move(rapid);
}

void ExpandDepthPasses(PassExpansion& expansion) {
    const std::unique_ptr<platform::DosTextReader> intermediateInput =
        platform::DosTextReader::Open(kIntermediateFileName);
    if (!intermediateInput) StopWithError(expansion.console, kErrorTemporaryFile);
    expansion.intermediateInput = intermediateInput.get();
    ReaderState reader;
    std::string line;
    while (expansion.intermediateInput->ReadLine(line)) {
        ++reader.contourLinesRead;
        switch (path_file::KindOfLine(line)) {
            case path_file::LineKind::Start:
                reader.contourStartPos = expansion.intermediateInput->Tell();
                StartContourAfterThisLine(reader);
                // The start line read as the rapid line to the start point.
                reader.contourStartLine = "G0" + line.substr(2);
                WriteRapidBlock(expansion, line);
                reader.rapidSeen = true;
                break;
            case path_file::LineKind::Pen:
                reader.contourStartPos = expansion.intermediateInput->Tell();
                StartContourAfterThisLine(reader);
                expansion.currentPen = static_cast<std::int16_t>(path_file::PenOfLine(line));
                WritePenChange(expansion);
                break;
            case path_file::LineKind::Rapid:
                reader.contourStartLine = line;
                WriteRapidBlock(expansion, line);
                reader.contourStartPos = expansion.intermediateInput->Tell();
                StartContourAfterThisLine(reader);
                reader.rapidSeen = true;
                break;
            case path_file::LineKind::Motion:
                reader.lastMotionLine = line;
                reader.contourLines.push_back(ContourBlocks::Line{
                    std::string(path_file::BlockWords(line)), path_file::IsStraightMotion(line)});
                break;
            case path_file::LineKind::StartHeight:
                expansion.startHeight = path_file::ValueOfMarkerLine(line);
                break;
            case path_file::LineKind::Depth: {
                expansion.zDepth = path_file::ValueOfMarkerLine(line);
                expansion.console.Write(platform::FormatText(
                    texts::kContourDepths, static_cast<double>(expansion.startHeight),
                    static_cast<double>(expansion.zDepth)));
                // A contour that follows the previous one directly starts where that one ended.
                if (!reader.rapidSeen) {
                    reader.contourStartLine =
                        ToRapidLine(expansion.console, reader.previousMotionLine);
                }
                const platform::FilePosition afterDepthLine = expansion.intermediateInput->Tell();
                WriteContourPasses(expansion, reader);
                // Every pass returned to the contour's start; the lines go on after this one.
                ReturnTo(expansion, afterDepthLine);
                reader.previousMotionLine = reader.lastMotionLine;
                reader.rapidSeen = false;
                reader.contourStartPos = expansion.intermediateInput->Tell();
                StartContourAfterThisLine(reader);
                break;
            }
            case path_file::LineKind::Other:  // the end line among them
                break;
        }
    }
    expansion.intermediateInput = nullptr;
}

}  // namespace kopa
