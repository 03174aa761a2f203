#include "kopa_host/route/chained_route.h"

#include <memory>
#include <optional>
#include <utility>

#include "base/numbers.h"
#include "base/stop.h"
#include "chaining/chain_elements.h"
#include "depth/intermediate_file.h"
#include "exchange/drawing_data.h"
#include "exchange/element_table.h"
#include "exchange/exchange_reader.h"
#include "exchange/exchange_records.h"
#include "platform/dos_text_reader.h"

namespace kopa::tools {

namespace {

struct ExactPoint {
    double x = 0;
    double y = 0;
};

// Records the chained moves as the converter's depth recorder cuts them into contours, and
// takes every value as its passes read it back.
class RouteRecorder final : public ChainReceiver {
  public:
    RouteRecorder(const ElementTable& table, const DrawingData& drawing, NumberForm form,
                  platform::Console& console, RouteProgram& program)
        : table_(table), drawing_(drawing), form_(form), console_(console), program_(program) {}

    void Move(const PathMove& move) override {
        const double endX = double{move.end.x} - drawing_.origin.x;
        const double endY = double{move.end.y} - drawing_.origin.y;
        const MotionType motion = move.motionType;
        const bool rapid = motion == MotionType::RapidLine;
        const bool arc = motion == MotionType::ArcCw || motion == MotionType::ArcCcw;
        const bool penChanges = move.pen != previousPen_;
        // A contour ends where a rapid element or an element of another pen follows it.
        if (contourOpen_ && (rapid || penChanges)) CloseContour();
        if (penChanges) {
            if (previousPen_ == 0) {
                const kopa::Point start = drawing_.startOffset;
                RapidTo({start.x, start.y});
            }
            // The passes know a pen by the one digit its marker line gives them.
            penOfPasses_ =
                static_cast<std::int16_t>(path_file::PenOfLine(path_file::PenLine(move.pen)));
            sawPenChange_ = true;
            program_.steps.emplace_back(RoutePenChange{penOfPasses_});
            pendingMoves_.clear();
        }
        if (rapid) {
            RapidTo({endX, endY});
            contourOpen_ = false;
        }
        if (motion == MotionType::CuttingLine || arc) {
            contourOpen_ = true;
            RouteMove routeMove;
            routeMove.motion = motion;
            routeMove.x = endX;
            routeMove.y = endY;
            if (arc) {
                const ElementRecord& element = move.element;
                const bool fromFirstPoint = motion == MotionType::ArcCcw;
                routeMove.i = element.cx - (fromFirstPoint ? element.x1 : element.x2);
                routeMove.j = element.cy - (fromFirstPoint ? element.y1 : element.y2);
            }
            pendingMoves_.push_back(routeMove);
            lastMotionEnd_ = ExactPoint{endX, endY};
        }
        if (move.lastOfPath && contourOpen_) {
            noteLookupPoint_ = arc ? kopa::Point{move.element.cx, move.element.cy} : move.end;
            CloseContour();
        }
        previousPen_ = move.pen;
        noteLookupPoint_ = move.noteLookupPoint;
    }

    void Progress(int, int) override {}
    void Break(const PathBreak&) override {}

    // The pen whose end text closes the program.
    std::int16_t EndPen(std::int16_t chainPen) const {
        return sawPenChange_ ? penOfPasses_ : chainPen;
    }

  private:
    // The point a pass returns to, as the passes read it from the line that led there.
    static void SetReturnPoint(RouteContour& contour, ExactPoint at) {
        const path_file::LinePoint point =
            path_file::ReadLinePoint(path_file::AbsolutePart(at.x, at.y));
        contour.returnX = point.x;
        contour.returnY = point.y;
    }

    // A rapid block: its words as the passes read them back from the rapid line.
    void RapidTo(ExactPoint at) {
        program_.steps.emplace_back(RouteRapid{ReadBack('X', at.x), ReadBack('Y', at.y)});
        returnPoint_ = at;
        rapidSeen_ = true;
        pendingMoves_.clear();
    }

    float ReadBack(char letter, double value) const {
        const std::string word = Word(letter, NarrowToFloat(value), form_);
        float readBack = NarrowToFloat(ConvertDecimal(std::string_view(word).substr(1)));
        if (form_ == NumberForm::Thousandths) readBack /= 1000.0f;
        return readBack;
    }

    void CloseContour() {
        // Of several notes at one point the one read first (the highest slot) is used.
        int noteSlot = 0;
        for (int slot = table_.FirstNoteSlot(); slot > table_.nextNoteSlot; --slot) {
            const ElementRecord& note = table_.records[static_cast<std::size_t>(slot)];
            if (note.x1 == noteLookupPoint_.x && note.y1 == noteLookupPoint_.y) {
                noteSlot = slot;
                break;
            }
        }
        if (noteSlot == 0) StopWithError(console_, kErrorNoDepthNote);
        const ElementRecord& note = table_.records[static_cast<std::size_t>(noteSlot)];
        if (!(note.startHeight > note.depth)) StopWithError(console_, kErrorDepthNotBelowStart);
        RouteContour contour;
        contour.pen = penOfPasses_;
        // The heights pass through the marker lines' six decimals.
        contour.startHeight =
            path_file::ValueOfMarkerLine(path_file::StartHeightLine(note.startHeight));
        contour.depth = path_file::ValueOfMarkerLine(path_file::DepthLine(note.depth));
        // A contour that follows the previous one directly starts where that one ended.
        if (!rapidSeen_) {
            if (!previousMotionEnd_) StopWithError(console_, kErrorIntermediateLine);
            returnPoint_ = *previousMotionEnd_;
        }
        SetReturnPoint(contour, returnPoint_);
        contour.moves = std::move(pendingMoves_);
        pendingMoves_.clear();
        program_.steps.emplace_back(std::move(contour));
        previousMotionEnd_ = lastMotionEnd_;
        rapidSeen_ = false;
        contourOpen_ = false;
    }

    const ElementTable& table_;
    const DrawingData& drawing_;
    const NumberForm form_;
    platform::Console& console_;
    RouteProgram& program_;

    // The recorder's own record.
    bool contourOpen_ = false;
    std::int16_t previousPen_ = 0;
    kopa::Point noteLookupPoint_{};
    // The passes' record: the moves since the last rapid, pen change or contour, the point
    // the passes return to, and the last move of the contour before.
    std::vector<RouteMove> pendingMoves_;
    std::int16_t penOfPasses_ = 0;
    bool sawPenChange_ = false;
    ExactPoint returnPoint_;
    bool rapidSeen_ = false;
    std::optional<ExactPoint> lastMotionEnd_;
    std::optional<ExactPoint> previousMotionEnd_;
};

}  // namespace

RouteProgram ChainedRoute(const std::string& exchangeBytes, MachiningInfo& info,
                          const RouteSwitches& switches) {
    platform::Console& console = info.console;
    const std::unique_ptr<platform::DosTextReader> file =
        platform::DosTextReader::OfBytes(exchangeBytes);
    std::string firstLine;
    if (!file->ReadLine(firstLine) || firstLine != std::string(kFirstRecord) + "\n") {
        StopWithError(console, kErrorInputFormat);
    }
    // The table is large: kept off the stack.
    const auto table = std::make_unique<ElementTable>(switches.elementCapacity);
    DrawingData drawing;
    ReadExchangeFile(*file, *table, drawing, console);

    RouteProgram program;
    program.startOffset = drawing.startOffset;
    RouteRecorder recorder(*table, drawing, switches.numberForm, console, program);
    ChainSettings settings;
    settings.tolerance = info.tolerance;
    settings.forceJoin = switches.forceJoin;
    const ChainState chain = ChainElements(*table, settings, drawing.startPoint, recorder);
    program.broken = chain.broken;
    program.endPen = chain.broken ? chain.currentPen : recorder.EndPen(chain.currentPen);
    return program;
}

}  // namespace kopa::tools
