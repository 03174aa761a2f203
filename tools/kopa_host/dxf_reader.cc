/*
 * Collects a DXF file's entities through dxflib's callbacks and expands them into shapes and texts
 * once the file has been read. The callbacks store items, with their attributes still as written,
 * either in the block being defined or at the top level. Finish then walks the top level, and Emit
 * and EmitInsert call each other to descend through nested blocks, passing down a Context with the
 * transform and the insert's attributes. Entities that cannot be placed are noted in `content` as
 * refusals and the work goes on; passing the limit on placed items ends it with an exception.
 */
#include "kopa_host/dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "kopa_host/block_placement.h"
#include "kopa_host/dxf_text.h"

namespace kopa::tools {

namespace {

// Inserts nested deeper than this are taken for a block that inserts itself.
constexpr int kMaximumInsertDepth = 16;
// Blocks that insert each other, or themselves, in arrays multiply without bound; a hundred
// times the figures the converter takes is a drawing that cannot be handed over.
constexpr std::size_t kMostPlacedItems = 100000;

// Entities whose callbacks take them, and the records that only frame them.
const std::set<std::string> kTakenEntities = {
    "LINE",  "ARC",    "CIRCLE", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "TEXT",
    "MTEXT", "INSERT", "ATTRIB", "BLOCK",      "ENDBLK",   "ENDSEC", "EOF"};

// Attributes as written on an entity, before BYLAYER and BYBLOCK are resolved.
struct WrittenAttributes {
    std::string layer;
    // 256 is BYLAYER and 0 is BYBLOCK; Resolve turns both into a real colour.
    int colour = 256;
    std::string lineType = "BYLAYER";
    bool paperSpace = false;
};

struct InsertItem {
    // A neutral insert: scale 1, angle 0, one column and one row.
    DL_InsertData data{"", 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0};
};

struct Item {
    WrittenAttributes attributes;
    // Emit asks for Shape and DrawingText and takes whatever is left for an InsertItem. A further
    // alternative needs its own branch there, or std::get throws.
    std::variant<Shape, DrawingText, InsertItem> what;
    // Entities in object coordinates with the extrusion (0, 0, -1) are mirrored in x.
    bool mirrored = false;
};

// The defaults also serve entities on a layer the file never defines.
struct Layer {
    int colour = 7;
    std::string lineType = "CONTINUOUS";
};

// What an insert hands down to the entities of its block.
struct Context {
    Transform transform;
    Attributes insertAttributes{"0", 7, "CONTINUOUS"};
    std::string blockName;  // empty at the top level
    int depth = 0;
};

class DxfCollector : public DL_CreationAdapter {
  public:
    explicit DxfCollector(DxfContent& content) : content_(content) {}

    // Call once, after the whole file has been read. The last polyline may still be waiting for
    // its end, and an insert can be expanded only when its block is complete.
    void Finish() {
        FinishPolyline();
        for (Item& item : topLevel_) Emit(item, Context{});
    }

    // Follows the sections from the raw code pairs in order to count the entities no callback
    // takes. The 0/SECTION pair announces a section and the next code 2 names it. Clearing
    // sectionPending_ there keeps later code 2 values, such as block names, from being taken for a
    // section. A HATCH in ENTITIES is counted; a record in TABLES is not.
    void processCodeValuePair(unsigned int code, const std::string& value) override {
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

    // Both values are needed for decoding texts, so they must arrive before the first text; they
    // do, as the header section leads the file. Without them the strings stay empty.
    void setVariableString(const std::string& key, const std::string& value, int) override {
        if (key == "$DWGCODEPAGE") codePage_ = UpperCase(value);
        if (key == "$ACADVER") version_ = UpperCase(value);
    }

    void addLayer(const DL_LayerData& data) override {
        Layer layer;
        layer.colour = std::abs(attributes.getColor());  // negative: the layer is switched off
        // A layer has no layer or block to ask in its turn, so BYLAYER and BYBLOCK cannot stand
        // here: colours outside 1 to 255 become 7, and such line types become CONTINUOUS.
        if (layer.colour < 1 || layer.colour > 255) layer.colour = 7;
        layer.lineType = UpperCase(attributes.getLinetype());
        if (layer.lineType == "BYLAYER" || layer.lineType == "BYBLOCK")
            layer.lineType = "CONTINUOUS";
        layers_[UpperCase(data.name)] = layer;
    }

    void addLinetype(const DL_LinetypeData& data) override {
        // A line type without dash elements, such as CONTINUOUS, is recorded as not dashed. Names
        // are in upper case to match the line types that Written and addLayer store.
        content_.dashedLineTypes[UpperCase(data.name)] = data.numberOfDashes > 0;
    }

    void addBlock(const DL_BlockData& data) override {
        // The pending polyline has to be stored before currentBlock_ changes, or its shapes would
        // land in the wrong block. The same holds in endBlock.
        FinishPolyline();
        currentBlock_ = data.name;
        blocks_[data.name].basePoint = {data.bpx, data.bpy};
    }

    void endBlock() override {
        FinishPolyline();
        currentBlock_.reset();
    }

    void addLine(const DL_LineData& data) override {
        FinishPolyline();
        // Lines are written in world coordinates, whatever their extrusion.
        Store(LineShape({data.x1, data.y1}, {data.x2, data.y2}), false);
    }

    void addArc(const DL_ArcData& data) override {
        FinishPolyline();
        if (PlanarEntity("ARC")) {
            Store(ArcShape({data.cx, data.cy}, data.radius, data.angle1, data.angle2), Mirrored());
        }
    }

    void addCircle(const DL_CircleData& data) override {
        FinishPolyline();
        if (PlanarEntity("CIRCLE")) Store(CircleShape({data.cx, data.cy}, data.radius), Mirrored());
    }

    void addPolyline(const DL_PolylineData& data) override {
        FinishPolyline();
        // 16 and 64: meshes of faces, not a path.
        if ((data.flags & (16 | 64)) != 0) {
            ++content_.leftOut["POLYLINE (mesh)"];
            return;
        }
        if (!PlanarEntity("POLYLINE")) return;
        // Vertices follow in callbacks of their own, so the polyline stays open until
        // FinishPolyline. Mirroring and attributes are taken now, because by the time another
        // entity finishes it dxflib's current values belong to that entity.
        polyline_ = PendingPolyline{};
        polyline_->closed = (data.flags & 1) != 0;
        polyline_->mirrored = Mirrored();
        polyline_->attributes = Written();
    }

    void addVertex(const DL_VertexData& data) override {
        // Without an open polyline the vertex belongs to a mesh or a tilted polyline that
        // addPolyline turned away, and is dropped.
        if (polyline_) polyline_->vertices.push_back({{data.x, data.y}, data.bulge});
    }

    void endSequence() override { FinishPolyline(); }

    void addText(const DL_TextData& data) override {
        FinishPolyline();
        if (!PlanarEntity("TEXT")) return;
        DrawingText text;
        text.at = {data.ipx, data.ipy};
        // A justified text is placed by its alignment point.
        const bool justified = data.hJustification != 0 || data.vJustification != 0;
        // `at` stays the insertion point in either case; only the anchor moves to the alignment
        // point.
        text.anchor = justified ? Point{data.apx, data.apy} : text.at;
        text.height = data.height;
        // dxflib hands the angle of a TEXT over in radians.
        text.angleDegrees = data.angle * 180.0 / kPi;
        text.utf8 = TextSpecialCodes(DecodeDxfText(data.text, version_, codePage_));
        StoreText(text, Mirrored());
    }

    // An attribute is kept as a text of its own beside the insert, not inside the block, so the
    // insert's scale and rotation do not touch it.
    void addAttribute(const DL_AttributeData& data) override { addText(data); }

    // dxflib hands a long MTEXT over in pieces, with the last one in addMText, so these are
    // gathered in order and put before it.
    void addMTextChunk(const std::string& text) override { mtextChunks_ += text; }

    void addMText(const DL_MTextData& data) override {
        FinishPolyline();
        const std::string raw = mtextChunks_ + data.text;
        // Cleared before the plane is checked, so that a refused MTEXT does not leave its pieces
        // to the next one.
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
        // Height of the first baseline over the insertion point, before rotation. Three
        // middle-attached lines of height 10 have a step of 15, so the first lies at (30 - 10) / 2
        // = 10 and the others at -5 and -20. The block then reaches from 20 down to -20, evenly
        // round the point.
        const double firstBaseline =
            row == 0
                ? -data.height
                : (row == 1 ? (static_cast<double>(lines.size() - 1) * lineStep - data.height) / 2
                            : static_cast<double>(lines.size() - 1) * lineStep);
        const Transform rotate = Rotation(angle);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            DrawingText text;
            // The step down is turned with the text. At 90 degrees an offset of (0, -10) becomes
            // (10, 0), so later lines stand to the right of the first.
            const Point offset =
                rotate.Apply({0, firstBaseline - static_cast<double>(i) * lineStep});
            text.at = {data.ipx + offset.x, data.ipy + offset.y};
            // The first line keeps the point the MTEXT was placed by; the others are anchored at
            // their own baselines.
            text.anchor = i == 0 ? Point{data.ipx, data.ipy} : text.at;
            text.height = data.height;
            text.angleDegrees = angle;
            text.utf8 = lines[i];
            StoreText(text, Mirrored());
        }
    }

    void addInsert(const DL_InsertData& data) override {
        FinishPolyline();
        Item item;
        item.attributes = Written();
        item.what = InsertItem{data};
        StoreItem(std::move(item));
    }

  private:
    struct PendingPolyline {
        std::vector<PolylineVertex> vertices;
        bool closed = false;
        bool mirrored = false;
        WrittenAttributes attributes;
    };

    struct Block {
        Point basePoint;
        std::vector<Item> items;
    };

    WrittenAttributes Written() {
        WrittenAttributes written;
        written.layer = attributes.getLayer();
        written.colour = attributes.getColor();
        written.lineType = UpperCase(attributes.getLinetype());
        written.paperSpace = attributes.isInPaperSpace();
        return written;
    }

    // PlanarEntity looks at x and y only, so (0, 0, 1) and (0, 0, -1) both pass it, and the sign
    // of z tells them apart here.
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

    void Store(const Shape& shape, bool mirrored) {
        Item item;
        item.attributes = Written();
        item.what = shape;
        item.mirrored = mirrored;
        StoreItem(std::move(item));
    }

    void StoreText(const DrawingText& text, bool mirrored) {
        Item item;
        item.attributes = Written();
        item.what = text;
        item.mirrored = mirrored;
        StoreItem(std::move(item));
    }

    void StoreItem(Item item) {
        if (item.attributes.paperSpace) {
            // Counted per stored item: a polyline counts once for each shape it splits into, an
            // MTEXT once for each line.
            ++content_.leftOut["entities in paper space"];
            return;
        }
        if (currentBlock_) {
            blocks_[*currentBlock_].items.push_back(std::move(item));
        } else {
            topLevel_.push_back(std::move(item));
        }
    }

    // Does nothing when no polyline is open, so each callback can call it first. It is how a
    // polyline ends when the next entity, a block boundary or the end of the file comes before an
    // end of sequence.
    void FinishPolyline() {
        if (!polyline_) return;
        PendingPolyline polyline = std::move(*polyline_);
        polyline_.reset();
        for (const Shape& shape : SplitPolyline(polyline.vertices, polyline.closed)) {
            Item item;
            item.attributes = polyline.attributes;
            item.what = shape;
            item.mirrored = polyline.mirrored;
            StoreItem(std::move(item));
        }
    }

    Attributes Resolve(const WrittenAttributes& written, const Context& context) const {
        Attributes resolved;
        // Inside a block, layer 0 stands for the layer of the insert.
        resolved.layer = written.layer;
        if (!context.blockName.empty() && written.layer == "0") {
            resolved.layer = context.insertAttributes.layer;
        }
        // Looked up after layer 0 has been replaced: a BYLAYER line on layer 0, in a block
        // inserted on layer CUT, takes the colour and line type of CUT.
        const auto layer = layers_.find(UpperCase(resolved.layer));
        const Layer layerValues = layer != layers_.end() ? layer->second : Layer{};
        if (written.colour == 256) {
            resolved.colour = layerValues.colour;
        } else if (written.colour == 0) {
            // BYBLOCK takes the insert's colour, which was itself resolved against the insert's
            // surroundings, so it passes through nested blocks. At the top level there is no
            // insert, and 7 stands in.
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
        Transform transform = context.transform;
        // The mirroring comes first, as it belongs to the entity's own coordinates. For x = 3 in a
        // block inserted at 10, it gives -3 and then 7; the other order would give -13.
        if (item.mirrored) transform = Scaling(-1, 1).Then(transform);
        const Attributes resolved = Resolve(item.attributes, context);
        if (const auto* shape = std::get_if<Shape>(&item.what)) {
            EmitShape(*shape, transform, resolved, context);
        } else if (const auto* text = std::get_if<DrawingText>(&item.what)) {
            EmitText(*text, transform, resolved);
        } else {
            EmitInsert(std::get<InsertItem>(item.what).data, resolved, context);
        }
    }

    void EmitShape(const Shape& shape, const Transform& transform, const Attributes& resolved,
                   const Context& context) {
        // Empty when the transform would turn an arc or circle into an ellipse. This leaves out
        // the one shape; the rest of the drawing is still placed, so one reading gathers several
        // refusals.
        const std::optional<Shape> placed = PlaceShape(shape, transform);
        if (!placed) {
            content_.refusals.push_back(
                std::string(shape.kind == Shape::Kind::Arc ? "an arc" : "a circle") + " in block " +
                context.blockName + " is scaled unevenly and would become an ellipse");
            return;
        }
        content_.shapes.push_back({*placed, resolved});
    }

    void EmitText(const DrawingText& text, const Transform& transform, const Attributes& resolved) {
        DrawingText placed = PlaceText(text, transform);
        placed.attributes = resolved;
        content_.texts.push_back(std::move(placed));
    }

    void EmitInsert(const DL_InsertData& insert, const Attributes& resolved,
                    const Context& context) {
        const auto block = blocks_.find(insert.name);
        if (block == blocks_.end()) {
            content_.refusals.push_back("an insert names the block " + insert.name +
                                        ", which the file does not define");
            return;
        }
        // Top-level inserts have depth 0, so 16 levels are expanded and the next is refused. This
        // ends the recursion of a block that inserts itself.
        if (context.depth >= kMaximumInsertDepth) {
            content_.refusals.push_back("the block " + insert.name +
                                        " is nested too deeply (does it insert itself?)");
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
        // The cells are counted before their transforms are made, so a vast array is stopped
        // before it takes up memory, even if its block is empty.
        CountPlaced(CellCount(insertion));
        for (const Transform& cell : InsertTransforms(insertion, block->second.basePoint)) {
            Context inner;
            // Block coordinates go through this cell first and then through the transform of the
            // surrounding block, so nested inserts build up from the inside out.
            inner.transform = cell.Then(context.transform);
            inner.insertAttributes = resolved;
            inner.blockName = insert.name;
            inner.depth = context.depth + 1;
            for (const Item& item : block->second.items) Emit(item, inner);
        }
    }

    void CountPlaced(std::size_t count = 1) {
        // Compared before adding: an array's count may be near the largest size_t.
        if (count > kMostPlacedItems - placedItems_) {
            // placedItems_ never exceeds the limit, so the subtraction above cannot wrap round.
            // With 99990 placed, 20 more are refused because only 10 are left.
            throw DrawingTooLarge("its blocks and inserts place more than " +
                                  std::to_string(kMostPlacedItems) + " figures and texts");
        }
        placedItems_ += count;
    }

    DxfContent& content_;
    std::size_t placedItems_ = 0;
    std::map<std::string, Layer> layers_;
    std::map<std::string, Block> blocks_;
    std::vector<Item> topLevel_;
    // Set between addBlock and endBlock; while it is empty, items go to the top level.
    std::optional<std::string> currentBlock_;
    std::optional<PendingPolyline> polyline_;
    std::string mtextChunks_;
    std::string codePage_;
    std::string version_;
    std::string section_;
    bool sectionPending_ = false;
};

}  // namespace

std::string ReadDxfFile(const std::string& path, DxfContent& content) {
    // Opened once beforehand just to tell a missing file from one that dxflib rejects.
    if (!std::ifstream(path)) return "cannot open " + path;
    DxfCollector collector(content);
    DL_Dxf dxf;
    if (!dxf.in(path, &collector)) return path + " is not a DXF file dxflib can read";
    collector.Finish();
    return "";
}

}  // namespace kopa::tools
