#include "kopa_host/dxf/dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include "kopa_host/dxf/block_placement.h"
#include "kopa_host/dxf/dxf_text.h"
#include "kopa_host/dxf/taken_entities.h"

namespace kopa::tools {

namespace {

// Blocks that insert each other in arrays multiply without bound; a hundred times the
// figures the converter takes is a drawing that cannot be handed over.
constexpr std::size_t kMostPlacedItems = 100000;
// Drawings nest blocks a few levels deep, rarely more than twenty. Each level costs the
// expansion two calls on the stack, under a kilobyte: this bound keeps it within a megabyte.
constexpr std::size_t kDeepestNesting = 1000;

const std::set<std::string>& kTakenEntities = TakenRecords();

// Polyline flags (group 70): closed, spline-fit, and the meshes, which are faces, not a path.
constexpr int kClosedPolyline = 1;
constexpr int kSplineFitPolyline = 4;
constexpr int kPolylineMeshes = 16 | 64;
// Vertex flags: a vertex that spline fitting added, and a control point of the spline frame.
constexpr int kSplineFitVertex = 8;
constexpr int kSplineFrameVertex = 16;
// The curve type (group 75) of a quadratic B-spline; every other spline-fit type is cubic.
constexpr int kQuadraticSplineCurve = 5;

// Attributes as written on an entity, before BYLAYER and BYBLOCK are resolved.
struct WrittenAttributes {
    std::string layer;
    int colour = 256;
    std::string lineType = "BYLAYER";
    bool paperSpace = false;
    bool invisible = false;
};

struct InsertItem {
    DL_InsertData data{"", 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0};
};

struct PolylineItem {
    std::vector<PolylineVertex> vertices;
    bool closed = false;
};

struct Item {
    WrittenAttributes attributes;
    std::variant<Shape, DrawingText, InsertItem, PolylineItem, Ellipse, Spline> what;
    // Entities in object coordinates with the extrusion (0, 0, -1) are mirrored in x.
    bool mirrored = false;
    const char* entity = "";  // the curves' entity name, for their faults
};

// The uniform B-spline over a spline-fit polyline's frame, as CAD programs draw it: clamped
// to the frame's ends when open, running round it when closed.
Spline FrameSpline(const std::vector<Point>& frame, int degree, bool closed) {
    Spline spline;
    const int count = static_cast<int>(frame.size());
    spline.degree = std::min(degree, count - 1);
    const int p = spline.degree;
    spline.controlPoints = frame;
    if (closed) {
        for (int i = 0; i < p; ++i) spline.controlPoints.push_back(frame[i]);
        const int knots = count + 2 * p + 1;
        for (int i = 0; i < knots; ++i) spline.knots.push_back(i);
        return spline;
    }
    for (int i = 0; i <= p; ++i) spline.knots.push_back(0);
    for (int i = 1; i < count - p; ++i) spline.knots.push_back(i);
    for (int i = 0; i <= p; ++i) spline.knots.push_back(count - p);
    return spline;
}

// The factor by which the map stretches the direction it stretches most.
double LargestStretch(const Transform& t) {
    const double sum = t.a * t.a + t.b * t.b + t.d * t.d + t.e * t.e;
    const double det = t.Determinant();
    return std::sqrt((sum + std::sqrt(std::fmax(0.0, sum * sum - 4 * det * det))) / 2);
}

struct Layer {
    int colour = 7;
    std::string lineType = "CONTINUOUS";
    bool off = false;
    bool frozen = false;
};

// Layer flags (group 70): frozen, and locked, which only keeps it from being edited.
constexpr int kFrozenLayer = 1;
constexpr int kLockedLayer = 4;
// An entity's visibility (group 60): 1 is invisible.
constexpr int kInvisibleEntity = 1;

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
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += i + 1 == lines.size() ? " and " : ", ";
        text += std::to_string(lines[i]);
    }
    return text;
}

class DxfCollector : public DL_CreationAdapter {
  public:
    DxfCollector(DxfContent& content, const DxfReadOptions& options)
        : content_(content),
          curveTolerance_(options.curveTolerance),
          unitsChosen_(options.units),
          takeHidden_(options.takeHidden) {}

    void Finish() {
        FinishPending();
        CheckBlocks();
        content_.scale = ScaleOfDrawing(units_, unitsChosen_);
        ReportBlockUnits();
        // Curves are fitted where they land, so the curve tolerance holds in millimetres.
        Context top;
        const double scale = content_.scale.millimetresPerUnit;
        top.transform = Scaling(scale, scale);
        for (Item& item : topLevel_) Emit(item, top);
    }

    // Called before dxflib's own handling of the pair: a group 0 ends the entity before it,
    // whose callback dxflib then makes.
    void processCodeValuePair(unsigned int code, const std::string& value) override {
        // dxflib reads a group as two lines, the code and the value.
        ++groupsRead_;
        if (code == 0) {
            ended_ = current_;
            current_ = {value, 0, 0, 2 * groupsRead_ - 1};
        } else if (code == 70) {
            current_.flags = std::atoi(value.c_str());
        } else if (code == 75) {
            current_.curveType = std::atoi(value.c_str());
        } else if (code == 60) {
            current_.invisible = std::atoi(value.c_str()) == kInvisibleEntity;
        } else if (code == 41) {
            ++current_.weights;
        }
        ReadUnits(code, value);
        if (code == 0) {
            if (value == "SECTION") {
                sectionPending_ = true;
            } else if (value == "ENDSEC") {
                section_.clear();
            } else if ((section_ == "ENTITIES" || section_ == "BLOCKS") &&
                       kTakenEntities.count(value) == 0) {
                ++content_.leftOut[value];
            }
        } else if (code == 2 && sectionPending_) {
            section_ = value;
            sectionPending_ = false;
        }
    }

    void setVariableString(const std::string& key, const std::string& value, int) override {
        if (key == "$DWGCODEPAGE") codePage_ = UpperCase(value);
        if (key == "$ACADVER") version_ = UpperCase(value);
    }

    void addLayer(const DL_LayerData& data) override {
        Layer layer;
        layer.colour = std::abs(attributes.getColor());  // negative: the layer is switched off
        if (layer.colour < 1 || layer.colour > 255) layer.colour = 7;
        layer.lineType = UpperCase(attributes.getLinetype());
        if (layer.lineType == "BYLAYER" || layer.lineType == "BYBLOCK")
            layer.lineType = "CONTINUOUS";
        layer.off = data.off || attributes.getColor() < 0;
        layer.frozen = (data.flags & kFrozenLayer) != 0;
        layers_[UpperCase(data.name)] = layer;
        content_.layers[UpperCase(data.name)] = {data.name, layer.off, layer.frozen,
                                                 (data.flags & kLockedLayer) != 0};
    }

    void addLinetype(const DL_LinetypeData& data) override {
        content_.dashedLineTypes[UpperCase(data.name)] = data.numberOfDashes > 0;
    }

    void addBlock(const DL_BlockData& data) override {
        FinishPending();
        // Block names compare as the CAD programs compare them, in any case.
        currentBlock_ = UpperCase(data.name);
        Block& block = blocks_[*currentBlock_];
        if (block.definitionLines.empty()) {
            block.name = data.name;
            block.basePoint = {data.bpx, data.bpy};
        }
        block.definitionLines.push_back(ended_.line);
    }

    void endBlock() override {
        FinishPending();
        currentBlock_.reset();
    }

    void addLine(const DL_LineData& data) override {
        FinishPending();
        // Lines are written in world coordinates, whatever their extrusion.
        Store(LineShape({data.x1, data.y1}, {data.x2, data.y2}), false, "LINE");
    }

    void addArc(const DL_ArcData& data) override {
        FinishPending();
        if (PlanarEntity("ARC")) {
            Store(ArcShape({data.cx, data.cy}, data.radius, data.angle1, data.angle2), Mirrored(),
                  "ARC");
        }
    }

    void addCircle(const DL_CircleData& data) override {
        FinishPending();
        if (PlanarEntity("CIRCLE")) {
            Store(CircleShape({data.cx, data.cy}, data.radius), Mirrored(), "CIRCLE");
        }
    }

    void addPolyline(const DL_PolylineData& data) override {
        FinishPending();
        if ((data.flags & kPolylineMeshes) != 0) {
            ++content_.leftOut["POLYLINE (mesh)"];
            return;
        }
        if (!PlanarEntity("POLYLINE")) return;
        polyline_ = PendingPolyline{};
        polyline_->closed = (data.flags & kClosedPolyline) != 0;
        polyline_->mirrored = Mirrored();
        polyline_->attributes = Written();
        polyline_->entity = ended_.name == "LWPOLYLINE" ? "LWPOLYLINE" : "POLYLINE";
        if (ended_.name == "POLYLINE" && (data.flags & kSplineFitPolyline) != 0) {
            polyline_->splineDegree = ended_.curveType == kQuadraticSplineCurve ? 2 : 3;
        }
    }

    void addVertex(const DL_VertexData& data) override {
        if (!polyline_) return;
        const int flags = ended_.name == "VERTEX" ? ended_.flags : 0;
        if ((flags & kSplineFrameVertex) != 0) {
            polyline_->frame.push_back({data.x, data.y});
        } else {
            polyline_->vertices.push_back({{data.x, data.y}, data.bulge});
            polyline_->fitted += (flags & kSplineFitVertex) != 0 ? 1 : 0;
        }
    }

    void addEllipse(const DL_EllipseData& data) override {
        FinishPending();
        if (!PlanarEntity("ELLIPSE")) return;
        // An ellipse lies in the drawing's coordinates whatever its extrusion, which only
        // says which way it runs.
        Ellipse ellipse;
        ellipse.centre = {data.cx, data.cy};
        ellipse.majorAxis = {data.mx, data.my};
        ellipse.ratio = data.ratio;
        ellipse.startParameter = data.angle1;
        ellipse.endParameter = data.angle2;
        ellipse.mirrored = Mirrored();
        StoreCurve(ellipse, "ELLIPSE");
    }

    void addSpline(const DL_SplineData& data) override {
        FinishPending();
        spline_ = Spline{};
        splineWeights_ = ended_.weights;
        spline_->degree = static_cast<int>(data.degree);
        if (data.tangentStartX != 0 || data.tangentStartY != 0) {
            spline_->startTangent = Point{data.tangentStartX, data.tangentStartY};
        }
        if (data.tangentEndX != 0 || data.tangentEndY != 0) {
            spline_->endTangent = Point{data.tangentEndX, data.tangentEndY};
        }
        splineAttributes_ = Written();
    }

    void addControlPoint(const DL_ControlPointData& data) override {
        if (!spline_) return;
        spline_->controlPoints.push_back({data.x, data.y});
        spline_->weights.push_back(data.w);
    }

    void addFitPoint(const DL_FitPointData& data) override {
        if (spline_) spline_->fitPoints.push_back({data.x, data.y});
    }

    void addKnot(const DL_KnotData& data) override {
        if (spline_) spline_->knots.push_back(data.k);
    }

    void endEntity() override { FinishSpline(); }

    void endSequence() override { FinishPending(); }

    void addText(const DL_TextData& data) override {
        FinishPending();
        if (!PlanarEntity("TEXT")) return;
        DrawingText text;
        text.at = {data.ipx, data.ipy};
        // A justified text is placed by its alignment point.
        const bool justified = data.hJustification != 0 || data.vJustification != 0;
        text.anchor = justified ? Point{data.apx, data.apy} : text.at;
        text.height = data.height;
        // dxflib hands the angle of a TEXT over in radians.
        text.angleDegrees = data.angle * 180.0 / kPi;
        text.utf8 = TextSpecialCodes(DecodeDxfText(data.text, version_, codePage_));
        StoreText(text, Mirrored());
    }

    void addAttribute(const DL_AttributeData& data) override { addText(data); }

    void addMTextChunk(const std::string& text) override { mtextChunks_ += text; }

    void addMText(const DL_MTextData& data) override {
        FinishPending();
        const std::string raw = mtextChunks_ + data.text;
        mtextChunks_.clear();
        if (!PlanarEntity("MTEXT")) return;
        // An MTEXT's direction vector wins over its angle, which is in radians.
        const double angle = data.dirx != 0 || data.diry != 0
                                 ? std::atan2(data.diry, data.dirx) * 180.0 / kPi
                                 : data.angle * 180.0 / kPi;
        const std::vector<std::string> lines = MTextLines(DecodeDxfText(raw, version_, codePage_));
        // Attachment 1 to 3 hangs the text below its point, 4 to 6 centres it on it.
        const int row = (data.attachmentPoint - 1) / 3;
        const double lineStep = data.height * 1.5;
        const double firstBaseline =
            row == 0
                ? -data.height
                : (row == 1 ? (static_cast<double>(lines.size() - 1) * lineStep - data.height) / 2
                            : static_cast<double>(lines.size() - 1) * lineStep);
        const Transform rotate = Rotation(angle);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            DrawingText text;
            const Point offset =
                rotate.Apply({0, firstBaseline - static_cast<double>(i) * lineStep});
            text.at = {data.ipx + offset.x, data.ipy + offset.y};
            text.anchor = i == 0 ? Point{data.ipx, data.ipy} : text.at;
            text.height = data.height;
            text.angleDegrees = angle;
            text.utf8 = lines[i];
            StoreText(text, Mirrored());
        }
    }

    void addInsert(const DL_InsertData& data) override {
        FinishPending();
        Item item;
        item.attributes = Written();
        item.what = InsertItem{data};
        StoreItem(std::move(item));
    }

  private:
    // $INSUNITS and $MEASUREMENT of the header, and the insert units of the block records,
    // which dxflib does not hand over.
    void ReadUnits(unsigned int code, const std::string& value) {
        if (section_ == "HEADER" && code == 9) {
            headerVariable_ = value;
        } else if (section_ == "HEADER" && code == 70 && headerVariable_ == "$INSUNITS") {
            units_.insertUnits = std::atoi(value.c_str());
        } else if (section_ == "HEADER" && code == 70 && headerVariable_ == "$MEASUREMENT") {
            units_.measurement = std::atoi(value.c_str());
        } else if (section_ == "TABLES" && current_.name == "BLOCK_RECORD") {
            if (code == 0) recordName_.clear();
            if (code == 2) recordName_ = value;
            if (code == 70 && !recordName_.empty())
                blockUnits_[recordName_] = std::atoi(value.c_str());
        }
    }

    // CAD programs put the conversion from a block's units into the scale of the insert they
    // make of it, so the inserts are taken at their own scale; a block drawn in other units
    // than the drawing is said, for the user to check the part's size.
    void ReportBlockUnits() {
        if (!content_.scale.unitCode) return;
        const LengthUnit drawingUnit = *InsertUnit(*content_.scale.unitCode);
        for (const auto& [name, code] : blockUnits_) {
            const auto block = blocks_.find(UpperCase(name));
            const std::optional<LengthUnit> unit = InsertUnit(code);
            if (block == blocks_.end() || block->second.items.empty() || !unit ||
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

    struct PendingPolyline {
        std::vector<PolylineVertex> vertices;
        std::vector<Point> frame;  // a spline-fit polyline's control points
        int fitted = 0;            // vertices that spline fitting added
        int splineDegree = 0;      // spline-fit polylines only
        bool closed = false;
        bool mirrored = false;
        WrittenAttributes attributes;
        const char* entity = "POLYLINE";
    };

    // The name and flags of an entity as its group codes gave them.
    struct EntityGroups {
        std::string name;
        int flags = 0;
        int curveType = 0;
        std::size_t line = 0;  // of its group 0
        bool invisible = false;
        // A spline's weights: dxflib gives a weight of 1 to each control point it has none
        // for, so that only this count tells too few weights from none.
        std::size_t weights = 0;
    };

    struct Block {
        std::string name;  // as its first definition spells it
        Point basePoint;
        std::vector<Item> items;
        std::vector<std::size_t> definitionLines;
    };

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
        const auto block = blocks_.find(UpperCase(name));
        return block == blocks_.end() ? nullptr : &block->second;
    }

    const Block* InsertedBlock(const Item& item) const {
        const auto* insert = std::get_if<InsertItem>(&item.what);
        return insert ? FindBlock(insert->data.name) : nullptr;
    }

    // What the item places, as Emit and EmitInsert count it, its blocks' costs known.
    std::size_t ItemPlacements(const Item& item,
                               const std::map<const Block*, BlockCost>& costs) const {
        const Block* block = InsertedBlock(item);
        if (!block) return 1;
        const DL_InsertData& insert = std::get<InsertItem>(item.what).data;
        Insertion cells;
        cells.columns = insert.cols;
        cells.rows = insert.rows;
        return CappedSum(1,
                         CappedProduct(CellCount(cells), CappedSum(1, costs.at(block).placements)));
    }

    // Before anything is placed: every block defined once, none reaching itself, nested no
    // deeper than the stack allows, and the whole drawing within the placement limit. A walk
    // with its own stack, since the nesting it checks may be deeper than the call stack takes.
    void CheckBlocks() const {
        for (const auto& [key, block] : blocks_) {
            if (block.definitionLines.size() > 1) {
                throw DrawingRefused("the block " + block.name + " is defined more than once, at " +
                                     LinesText(block.definitionLines));
            }
        }
        std::map<const Block*, BlockCost> costs;
        for (const auto& [key, root] : blocks_) {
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
        for (const Item& item : topLevel_) {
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

    WrittenAttributes Written() {
        WrittenAttributes written;
        written.layer = attributes.getLayer();
        written.colour = attributes.getColor();
        written.lineType = UpperCase(attributes.getLinetype());
        written.paperSpace = attributes.isInPaperSpace();
        written.invisible = ended_.invisible;
        return written;
    }

    bool Mirrored() { return getExtrusion()->getDirection()[2] < 0; }

    // Entities lie in object coordinates; only those in the drawing's plane are taken.
    bool PlanarEntity(const char* name) {
        const double* direction = getExtrusion()->getDirection();
        if (std::fabs(direction[0]) > 1e-9 || std::fabs(direction[1]) > 1e-9) {
            content_.refusals.push_back(std::string("a ") + name +
                                        " lies in a plane tilted against the drawing's plane");
            return false;
        }
        return true;
    }

    void Store(const Shape& shape, bool mirrored, const char* entity) {
        Item item;
        item.attributes = Written();
        item.what = shape;
        item.mirrored = mirrored;
        item.entity = entity;
        StoreItem(std::move(item));
    }

    void StoreText(const DrawingText& text, bool mirrored) {
        Item item;
        item.attributes = Written();
        item.what = text;
        item.mirrored = mirrored;
        StoreItem(std::move(item));
    }

    template <typename Curve>
    void StoreCurve(Curve curve, const char* entity,
                    std::optional<WrittenAttributes> attributes = std::nullopt) {
        Item item;
        item.attributes = attributes ? *attributes : Written();
        item.what = std::move(curve);
        item.entity = entity;
        StoreItem(std::move(item));
    }

    void StoreItem(Item item) {
        if (item.attributes.paperSpace) {
            ++content_.leftOut["entities in paper space"];
            return;
        }
        if (currentBlock_) {
            blocks_[*currentBlock_].items.push_back(std::move(item));
        } else {
            topLevel_.push_back(std::move(item));
        }
    }

    void FinishPending() {
        FinishSpline();
        if (!polyline_) return;
        PendingPolyline polyline = std::move(*polyline_);
        polyline_.reset();
        // A spline-fit polyline is the spline over its frame; the vertices that fitting
        // added only approximate it.
        if (polyline.splineDegree > 0 && polyline.frame.size() >= 2) {
            Spline spline = FrameSpline(polyline.frame, polyline.splineDegree, polyline.closed);
            if (polyline.mirrored) {
                for (Point& p : spline.controlPoints) p.x = -p.x;
            }
            StoreCurve(std::move(spline), polyline.entity, polyline.attributes);
            return;
        }
        Item item;
        item.attributes = polyline.attributes;
        item.what = PolylineItem{std::move(polyline.vertices), polyline.closed};
        item.mirrored = polyline.mirrored;
        item.entity = polyline.entity;
        StoreItem(std::move(item));
    }

    void FinishSpline() {
        if (!spline_) return;
        Spline spline = std::move(*spline_);
        spline_.reset();
        // Without weights the spline is not rational; with some, only those given count, and
        // too few leave it out.
        if (splineWeights_ < spline.weights.size()) spline.weights.resize(splineWeights_);
        StoreCurve(std::move(spline), "SPLINE", splineAttributes_);
    }

    Attributes Resolve(const WrittenAttributes& written, const Context& context) const {
        Attributes resolved;
        // Inside a block, layer 0 stands for the layer of the insert.
        resolved.layer = written.layer;
        if (!context.blockName.empty() && written.layer == "0") {
            resolved.layer = context.insertAttributes.layer;
        }
        const auto layer = layers_.find(UpperCase(resolved.layer));
        const Layer layerValues = layer != layers_.end() ? layer->second : Layer{};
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
        if (LeftOutAsHidden(item, resolved)) return;
        if (const auto* insert = std::get_if<InsertItem>(&item.what)) {
            EmitInsert(insert->data, resolved, context);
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
        } else if (const auto* polyline = std::get_if<PolylineItem>(&item.what)) {
            EmitPolyline(*polyline, transform, resolved, item, context);
        } else if (const auto* ellipse = std::get_if<Ellipse>(&item.what)) {
            EmitFitted(FitEllipse(PlaceEllipse(*ellipse, transform), curveTolerance_), resolved,
                       item, context);
        } else if (const auto* spline = std::get_if<Spline>(&item.what)) {
            EmitFitted(FitSpline(PlaceSpline(*spline, transform), curveTolerance_), resolved, item,
                       context);
        } else if (const auto* text = std::get_if<DrawingText>(&item.what)) {
            EmitText(*text, transform, resolved);
        }
    }

    // Why the CAD program does not show the item, or nothing. An insert on a frozen layer
    // hides its whole block; on a layer that is off only the block's entities of layer 0,
    // which take the insert's layer, so the insert itself is still expanded.
    const char* HiddenBy(const Item& item, const Attributes& resolved) const {
        if (takeHidden_) return nullptr;
        if (item.attributes.invisible) return "invisible";
        const auto layer = layers_.find(UpperCase(resolved.layer));
        if (layer == layers_.end()) return nullptr;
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

    void EmitShape(const Shape& shape, const Transform& transform, const Attributes& resolved,
                   const Item& item, const Context& context) {
        if (const std::optional<Shape> placed = PlaceShape(shape, transform)) {
            content_.shapes.push_back({*placed, resolved});
            return;
        }
        // Stretched unevenly, an arc or circle becomes an ellipse.
        EmitFitted(FitEllipse(StretchedArc(shape, transform), curveTolerance_), resolved, item,
                   context);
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
            EmitFitted(SplitPolyline(placed, polyline.closed, curveTolerance_), resolved, item,
                       context);
            return;
        }
        // Stretched unevenly, its arcs become ellipses: the segments are split where they
        // are drawn, finely enough for the largest stretch, and the arcs fitted where they
        // land.
        const FittedCurve split = SplitPolyline(polyline.vertices, polyline.closed,
                                                curveTolerance_ / LargestStretch(transform));
        if (split.fault != CurveFault::None) {
            EmitFitted(split, resolved, item, context);
            return;
        }
        FittedCurve placed;
        for (const CurvePiece& piece : split.pieces) {
            if (piece.kind == CurvePiece::Kind::Line) {
                placed.pieces.push_back(
                    LinePiece(transform.Apply(piece.start), transform.Apply(piece.end)));
                continue;
            }
            FittedCurve arc =
                FitEllipse(StretchedArc(ShapeOfPiece(piece), transform), curveTolerance_);
            if (arc.fault != CurveFault::None) {
                EmitFitted(arc, resolved, item, context);
                return;
            }
            // The arc was fitted counter-clockwise; the polyline may run it the other way.
            if (piece.clockwise) {
                std::reverse(arc.pieces.begin(), arc.pieces.end());
                for (CurvePiece& fitted : arc.pieces) fitted = Reversed(fitted);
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
        for (const CurvePiece& piece : fitted.pieces) {
            content_.shapes.push_back({ShapeOfPiece(piece), resolved});
        }
    }

    void EmitText(const DrawingText& text, const Transform& transform, const Attributes& resolved) {
        DrawingText placed = PlaceText(text, transform);
        placed.attributes = resolved;
        content_.texts.push_back(std::move(placed));
    }

    void EmitInsert(const DL_InsertData& insert, const Attributes& resolved,
                    const Context& context) {
        const Block* block = FindBlock(insert.name);
        if (!block) {
            content_.refusals.push_back("an insert names the block " + insert.name +
                                        ", which the file does not define");
            return;
        }
        Insertion insertion;
        insertion.at = {insert.ipx, insert.ipy};
        insertion.scaleX = insert.sx;
        insertion.scaleY = insert.sy;
        insertion.angleDegrees = insert.angle;
        insertion.columns = insert.cols;
        insertion.rows = insert.rows;
        insertion.columnSpacing = insert.colSp;
        insertion.rowSpacing = insert.rowSp;
        CountPlaced(CellCount(insertion));
        for (const Transform& cell : InsertTransforms(insertion, block->basePoint)) {
            Context inner;
            inner.transform = cell.Then(context.transform);
            inner.insertAttributes = resolved;
            inner.blockName = insert.name;
            for (const Item& item : block->items) Emit(item, inner);
        }
    }

    void CountPlaced(std::size_t count = 1) {
        // Compared before adding: an array's count may be near the largest size_t.
        if (count > kMostPlacedItems - content_.placedItems) throw TooManyPlacements();
        content_.placedItems += count;
    }

    DxfContent& content_;
    double curveTolerance_;
    std::string unitsChosen_;
    bool takeHidden_;
    DrawingUnits units_;
    std::string headerVariable_;
    std::string recordName_;
    std::map<std::string, int> blockUnits_;  // block name → insert units of its record
    std::map<std::string, Layer> layers_;
    std::map<std::string, Block> blocks_;
    std::vector<Item> topLevel_;
    std::optional<std::string> currentBlock_;
    std::optional<PendingPolyline> polyline_;
    std::optional<Spline> spline_;
    WrittenAttributes splineAttributes_;
    std::size_t splineWeights_ = 0;  // the weights the spline gave
    EntityGroups current_;           // the entity whose groups are being read
    EntityGroups ended_;             // the one before it, whose callbacks dxflib is making
    std::string mtextChunks_;
    std::string codePage_;
    std::string version_;
    std::string section_;
    bool sectionPending_ = false;
    std::size_t groupsRead_ = 0;
};

}  // namespace

std::string ReadDxfFile(const std::string& path, DxfContent& content,
                        const DxfReadOptions& options) {
    if (!std::ifstream(path)) return "cannot open " + path;
    DxfCollector collector(content, options);
    DL_Dxf dxf;
    if (!dxf.in(path, &collector)) return path + " is not a DXF file dxflib can read";
    collector.Finish();
    return "";
}

}  // namespace kopa::tools
