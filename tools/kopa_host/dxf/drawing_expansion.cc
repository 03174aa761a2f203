#include "kopa_host/dxf/drawing_expansion.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include "geometry/plane_vector.h"
#include "kopa_host/dxf/block_placement.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// Blocks that insert each other in arrays multiply without bound; a hundred times the
// figures the converter takes is a drawing that cannot be handed over.
constexpr std::size_t kMostPlacedItems = 100000;
// Drawings nest blocks a few levels deep, rarely more than twenty. Each level costs the
// expansion two calls on the stack, under a kilobyte: this bound keeps it within a megabyte.
constexpr std::size_t kDeepestNesting = 1000;

// What an insert hands down to the entities of its block.
struct Context {
    Transform transform;
    Attributes insertAttributes{"0", 7, "CONTINUOUS"};
    std::string blockName;  // empty at the top level
};

// Counts that stop one past the limit: a nesting of arrays multiplies past any integer.
std::size_t CappedSum(std::size_t a, std::size_t b) {
    return std::min(a + b, kMostPlacedItems + 1);
}

std::size_t CappedProduct(std::size_t a, std::size_t b) {
    if (a != 0 && b > (kMostPlacedItems + 1) / a) return kMostPlacedItems + 1;
    return std::min(a * b, kMostPlacedItems + 1);
}

std::string LinesText(const std::vector<std::size_t>& lines) {
    std::vector<std::string> numbers;
    for (const std::size_t line : lines) numbers.push_back(std::to_string(line));
    std::string text(NounFor(lines.size(), "line", "lines"));
    return text.append(" ").append(JoinedInWords(numbers));
}

// Curves are refused before they are fitted where they reach farther from the origin than
// this (in millimetres): no machine reaches a thousand kilometres, and out there a double's
// step comes close to the curve tolerance, so the fit's work grows with no curve to show for
// it. Lines and arcs need no fit; the word lengths a controller takes are checked later.
constexpr double kFarthestFittedCurve = 1e9;

// How far a point lies from the origin along either axis; a number that is not finite counts
// as near, so that the fit names it as such.
double Reach(Point p) { return Computable(p) ? std::fmax(std::fabs(p.x), std::fabs(p.y)) : 0; }

FittedCurve TooFar() {
    FittedCurve refused;
    refused.fault = CurveFault::TooFar;
    return refused;
}

FittedCurve FitPlacedEllipse(const Ellipse& ellipse, double tolerance) {
    const double reach =
        Reach(ellipse.centre) + Reach(ellipse.majorAxis) * std::fmax(1.0, ellipse.ratio);
    if (reach > kFarthestFittedCurve) return TooFar();
    return FitEllipse(ellipse, tolerance);
}

// A NURBS curve stays inside its control points' hull; the curve through fit points may swing
// a little past them, which this far out does not matter.
FittedCurve FitPlacedSpline(const Spline& spline, double tolerance) {
    auto far = [](Point p) { return Reach(p) > kFarthestFittedCurve; };
    if (std::any_of(spline.controlPoints.begin(), spline.controlPoints.end(), far) ||
        std::any_of(spline.fitPoints.begin(), spline.fitPoints.end(), far)) {
        return TooFar();
    }
    return FitSpline(spline, tolerance);
}

// The factor by which the map stretches the direction it stretches most.
double LargestStretch(const Transform& t) {
    const double sum = t.a * t.a + t.b * t.b + t.d * t.d + t.e * t.e;
    const double det = t.Determinant();
    return std::sqrt((sum + std::sqrt(std::fmax(0.0, sum * sum - 4 * det * det))) / 2);
}

class DrawingExpander {
  public:
    DrawingExpander(const RawDrawing& raw, const DxfReadOptions& options, DxfContent& content)
        : raw_(raw), options_(options), content_(content) {}

    void Run() {
        CheckBlocks();
        content_.scale = ScaleOfDrawing(raw_.units, options_.units);
        ReportBlockUnits();
        // Curves are fitted where they land, so the curve tolerance holds in millimetres.
        Context top;
        const double scale = content_.scale.millimetresPerUnit;
        top.transform = Scaling(scale, scale);
        for (const Item& item : raw_.topLevel) Emit(item, top);
    }

  private:
    // What expanding a block costs, known before any of it is placed.
    struct BlockCost {
        std::size_t placements = 0;  // capped one past kMostPlacedItems
        std::size_t levels = 1;      // the block and the blocks nested in it
    };

    // A block on the walk through the nesting, and the item of it the walk looks at next.
    struct WalkStep {
        const Block* block;
        std::size_t nextItem;
    };

    // The block of that name, in any case; nothing when the file does not define it.
    const Block* FindBlock(const std::string& name) const {
        const auto block = raw_.blocks.find(UpperCase(name));
        return block == raw_.blocks.end() ? nullptr : &block->second;
    }

    const Block* InsertedBlock(const Item& item) const {
        const auto* insert = std::get_if<InsertItem>(&item.what);
        return insert ? FindBlock(insert->block) : nullptr;
    }

    // What the item places, as Emit and EmitInsert count it, its blocks' costs known.
    std::size_t ItemPlacements(const Item& item,
                               const std::map<const Block*, BlockCost>& costs) const {
        const Block* block = InsertedBlock(item);
        if (!block) return 1;
        const Insertion& cells = std::get<InsertItem>(item.what).insertion;
        return CappedSum(1,
                         CappedProduct(CellCount(cells), CappedSum(1, costs.at(block).placements)));
    }

    // Before anything is placed: every block defined once, none reaching itself, nested no
    // deeper than the stack allows, and the whole drawing within the placement limit. A walk
    // with its own stack, since the nesting it checks may be deeper than the call stack takes.
    void CheckBlocks() const {
        for (const auto& [key, block] : raw_.blocks) {
            if (block.definitionLines.size() > 1) {
                throw DrawingRefused("the block " + block.name + " is defined more than once, at " +
                                     LinesText(block.definitionLines));
            }
        }
        std::map<const Block*, BlockCost> costs;
        for (const auto& [key, root] : raw_.blocks) {
            if (costs.count(&root)) continue;
            std::vector<WalkStep> path{{&root, 0}};
            std::set<const Block*> open{&root};
            while (!path.empty()) {
                WalkStep& step = path.back();
                if (step.nextItem < step.block->items.size()) {
                    const Block* inner = InsertedBlock(step.block->items[step.nextItem++]);
                    if (!inner || costs.count(inner)) continue;
                    if (open.count(inner)) throw DrawingRefused(CycleText(path, inner));
                    path.push_back({inner, 0});
                    open.insert(inner);
                    continue;
                }
                BlockCost cost;
                for (const Item& item : step.block->items) {
                    cost.placements = CappedSum(cost.placements, ItemPlacements(item, costs));
                    if (const Block* inner = InsertedBlock(item)) {
                        cost.levels = std::max(cost.levels, costs.at(inner).levels + 1);
                    }
                }
                if (cost.levels > kDeepestNesting) {
                    throw DrawingRefused("the block " + step.block->name + " nests blocks " +
                                         std::to_string(cost.levels) + " levels deep, more than " +
                                         std::to_string(kDeepestNesting));
                }
                costs[step.block] = cost;
                open.erase(step.block);
                path.pop_back();
            }
        }
        std::size_t placements = 0;
        for (const Item& item : raw_.topLevel) {
            placements = CappedSum(placements, ItemPlacements(item, costs));
        }
        if (placements > kMostPlacedItems) throw TooManyPlacements();
    }

    static std::string CycleText(const std::vector<WalkStep>& path, const Block* repeated) {
        std::string chain;
        bool inCycle = false;
        for (const WalkStep& step : path) {
            inCycle = inCycle || step.block == repeated;
            if (inCycle) chain += step.block->name + " -> ";
        }
        return "the block " + repeated->name + " inserts itself: " + chain + repeated->name;
    }

    static DrawingRefused TooManyPlacements() {
        return DrawingRefused("its blocks and inserts place more than " +
                              std::to_string(kMostPlacedItems) + " figures and texts");
    }

    Attributes Resolve(const WrittenAttributes& written, const Context& context) const {
        Attributes resolved;
        // Inside a block, layer 0 stands for the layer of the insert.
        resolved.layer = written.layer;
        if (!context.blockName.empty() && written.layer == "0") {
            resolved.layer = context.insertAttributes.layer;
        }
        const auto layer = raw_.layers.find(UpperCase(resolved.layer));
        const Layer layerValues = layer != raw_.layers.end() ? layer->second : Layer{};
        if (written.colour == 256) {
            resolved.colour = layerValues.colour;
        } else if (written.colour == 0) {
            resolved.colour = context.blockName.empty() ? 7 : context.insertAttributes.colour;
        } else {
            resolved.colour = std::abs(written.colour);
        }
        if (written.lineType == "BYLAYER") {
            resolved.lineType = layerValues.lineType;
        } else if (written.lineType == "BYBLOCK") {
            resolved.lineType =
                context.blockName.empty() ? "CONTINUOUS" : context.insertAttributes.lineType;
        } else {
            resolved.lineType = written.lineType;
        }
        return resolved;
    }

    void Emit(const Item& item, const Context& context) {
        CountPlaced();
        const Attributes resolved = Resolve(item.attributes, context);
        // A hidden point is counted as left out, as every point is.
        if (std::holds_alternative<DrawnPoint>(item.what) && HiddenBy(item, resolved)) return;
        if (LeftOutAsHidden(item, resolved)) return;
        if (const auto* insert = std::get_if<InsertItem>(&item.what)) {
            EmitInsert(*insert, resolved, context);
        } else {
            EmitFigure(item, resolved, context);
        }
    }

    // Out of line, as Emit's frame is paid once for every level of nesting: what placing a
    // figure takes would multiply by the depth of a chain of blocks (a thousand levels came
    // to 8.7 MB of stack in the sanitizer's build).
    [[gnu::noinline]] void EmitFigure(const Item& item, const Attributes& resolved,
                                      const Context& context) {
        Transform transform = context.transform;
        if (item.mirrored) transform = Scaling(-1, 1).Then(transform);
        if (const auto* shape = std::get_if<Shape>(&item.what)) {
            EmitShape(*shape, transform, resolved, item, context);
        } else if (const auto* arc = std::get_if<WrittenArc>(&item.what)) {
            EmitArc(*arc, transform, resolved, item, context);
        } else if (const auto* polyline = std::get_if<PolylineItem>(&item.what)) {
            EmitPolyline(*polyline, transform, resolved, item, context);
        } else if (const auto* ellipse = std::get_if<Ellipse>(&item.what)) {
            EmitFitted(FitPlacedEllipse(PlaceEllipse(*ellipse, transform), options_.curveTolerance),
                       resolved, item, context);
        } else if (const auto* spline = std::get_if<Spline>(&item.what)) {
            EmitFitted(FitPlacedSpline(PlaceSpline(*spline, transform), options_.curveTolerance),
                       resolved, item, context);
        } else if (const auto* text = std::get_if<DrawingText>(&item.what)) {
            EmitText(*text, transform, resolved);
        } else if (const auto* point = std::get_if<DrawnPoint>(&item.what)) {
            content_.points.push_back({transform.Apply(point->at), resolved});
        }
    }

    // Why the CAD program does not show the item, or nothing. An insert on a frozen layer
    // hides its whole block; on a layer that is off only the block's entities of layer 0,
    // which take the insert's layer, so the insert itself is still expanded.
    const char* HiddenBy(const Item& item, const Attributes& resolved) const {
        if (options_.takeHidden) return nullptr;
        if (item.attributes.invisible) return "invisible";
        const auto layer = raw_.layers.find(UpperCase(resolved.layer));
        if (layer == raw_.layers.end()) return nullptr;
        if (layer->second.frozen) return "frozen";
        if (layer->second.off && !std::holds_alternative<InsertItem>(item.what)) return "off";
        return nullptr;
    }

    // Out of line for the same reason.
    [[gnu::noinline]] bool LeftOutAsHidden(const Item& item, const Attributes& resolved) {
        const char* hidden = HiddenBy(item, resolved);
        if (hidden == nullptr) return false;
        ++content_.hidden[{resolved.layer, hidden}];
        return true;
    }

    // Lines, and circles, which a map that stretches unevenly makes ellipses.
    void EmitShape(const Shape& shape, const Transform& transform, const Attributes& resolved,
                   const Item& item, const Context& context) {
        if (const std::optional<Shape> placed = PlaceShape(shape, transform)) {
            content_.shapes.push_back({*placed, resolved});
            return;
        }
        const Segment& circle = shape.segment;
        EmitFitted(
            FitPlacedEllipse(StretchedArc(circle.centre, circle.radius, std::nullopt, transform),
                             options_.curveTolerance),
            resolved, item, context);
    }

    void EmitArc(const WrittenArc& arc, const Transform& transform, const Attributes& resolved,
                 const Item& item, const Context& context) {
        if (const std::optional<Shape> placed = PlaceShape(ShapeOfArc(arc), transform)) {
            content_.shapes.push_back({*placed, resolved});
            return;
        }
        EmitFitted(FitPlacedEllipse(StretchedArc(arc.centre, arc.radius, arc.degrees, transform),
                                    options_.curveTolerance),
                   resolved, item, context);
    }

    void EmitPolyline(const PolylineItem& polyline, const Transform& transform,
                      const Attributes& resolved, const Item& item, const Context& context) {
        if (transform.UniformScale()) {
            // Bows are judged where the polyline lands; a mirror turns its bulges round.
            std::vector<PolylineVertex> placed = polyline.vertices;
            const double turn = transform.Determinant() < 0 ? -1 : 1;
            for (PolylineVertex& vertex : placed) {
                vertex.at = transform.Apply(vertex.at);
                vertex.bulge *= turn;
            }
            EmitFitted(SplitPolyline(placed, polyline.closed, options_.curveTolerance), resolved,
                       item, context);
            return;
        }
        // Stretched unevenly, its arcs become ellipses: the segments are split where they
        // are drawn, finely enough for the largest stretch, and the arcs fitted where they
        // land.
        const FittedCurve split =
            SplitPolyline(polyline.vertices, polyline.closed,
                          options_.curveTolerance / LargestStretch(transform));
        if (split.fault != CurveFault::None) {
            EmitFitted(split, resolved, item, context);
            return;
        }
        FittedCurve placed;
        for (const Segment& piece : split.pieces) {
            if (piece.kind == Segment::Kind::Line) {
                placed.pieces.push_back(
                    LineSegment(transform.Apply(piece.start), transform.Apply(piece.end)));
                continue;
            }
            FittedCurve arc = FitPlacedEllipse(
                StretchedArc(piece.centre, piece.radius, CounterClockwiseDegrees(piece), transform),
                options_.curveTolerance);
            if (arc.fault != CurveFault::None) {
                EmitFitted(arc, resolved, item, context);
                return;
            }
            // The arc was fitted counter-clockwise; the polyline may run it the other way.
            if (piece.clockwise) {
                std::reverse(arc.pieces.begin(), arc.pieces.end());
                for (Segment& fitted : arc.pieces) fitted = Reversed(fitted);
            }
            placed.pieces.insert(placed.pieces.end(), arc.pieces.begin(), arc.pieces.end());
        }
        EmitFitted(placed, resolved, item, context);
    }

    void EmitFitted(const FittedCurve& fitted, const Attributes& resolved, const Item& item,
                    const Context& context) {
        if (fitted.fault != CurveFault::None) {
            const std::string entity = item.entity;
            const bool vowel = std::string_view("AEIOU").find(entity[0]) != std::string::npos;
            content_.refusals.push_back(
                (vowel ? "an " : "a ") + entity +
                (context.blockName.empty() ? "" : " in block " + context.blockName) + " (" +
                CurveFaultText(fitted.fault) + ")");
            return;
        }
        if (fitted.pieces.empty()) ++content_.zeroLengthCurves;
        if (!fitted.pieces.empty()) CountPlaced(fitted.pieces.size() - 1);
        for (const Segment& piece : fitted.pieces) {
            content_.shapes.push_back({ShapeOfPiece(piece), resolved});
        }
    }

    void EmitText(const DrawingText& text, const Transform& transform, const Attributes& resolved) {
        DrawingText placed = PlaceText(text, transform);
        placed.attributes = resolved;
        content_.texts.push_back(std::move(placed));
    }

    void EmitInsert(const InsertItem& insert, const Attributes& resolved, const Context& context) {
        const Block* block = FindBlock(insert.block);
        if (!block) {
            content_.refusals.push_back("an insert names the block " + insert.block +
                                        ", which the file does not define");
            return;
        }
        const Insertion& insertion = insert.insertion;
        CountPlaced(CellCount(insertion));
        for (const Transform& cell : InsertTransforms(insertion, block->basePoint)) {
            Context inner;
            inner.transform = cell.Then(context.transform);
            inner.insertAttributes = resolved;
            inner.blockName = insert.block;
            for (const Item& item : block->items) Emit(item, inner);
        }
    }

    void CountPlaced(std::size_t count = 1) {
        // Compared before adding: an array's count may be near the largest size_t.
        if (count > kMostPlacedItems - content_.placedItems) throw TooManyPlacements();
        content_.placedItems += count;
    }

    // CAD programs put the conversion from a block's units into the scale of the insert they
    // make of it, so the inserts are taken at their own scale; a block drawn in other units
    // than the drawing is said, for the user to check the part's size.
    void ReportBlockUnits() {
        if (!content_.scale.unitCode) return;
        const LengthUnit drawingUnit = *InsertUnit(*content_.scale.unitCode);
        for (const auto& [name, code] : raw_.blockUnits) {
            const auto block = raw_.blocks.find(UpperCase(name));
            const std::optional<LengthUnit> unit = InsertUnit(code);
            if (block == raw_.blocks.end() || block->second.items.empty() || !unit ||
                code == *content_.scale.unitCode) {
                continue;
            }
            content_.notes.push_back("the block " + block->second.name + " is drawn in " +
                                     unit->name + " (its BLOCK_RECORD), the drawing in " +
                                     drawingUnit.name +
                                     ": its inserts are taken at their own scale, which holds "
                                     "the conversion where the CAD program made it");
        }
    }

    const RawDrawing& raw_;
    const DxfReadOptions& options_;
    DxfContent& content_;
};

}  // namespace

void ExpandDrawing(const RawDrawing& raw, const DxfReadOptions& options, DxfContent& content) {
    DrawingExpander(raw, options, content).Run();
}

}  // namespace kopa::tools
