#include "kopa_host/dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <variant>

#include "common/text_encoding.h"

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

// An affine map of the plane: (x, y) → (a x + b y + c, d x + e y + f).
struct Transform {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    Point Apply(Point p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
    double Determinant() const { return a * e - b * d; }
    Transform Then(const Transform& outer) const {
        return {outer.a * a + outer.b * d,           outer.a * b + outer.b * e,
                outer.a * c + outer.b * f + outer.c, outer.d * a + outer.e * d,
                outer.d * b + outer.e * e,           outer.d * c + outer.e * f + outer.f};
    }
    // The factor by which lengths grow, when it is the same in every direction.
    std::optional<double> UniformScale() const {
        const double sx = std::hypot(a, d);
        const double sy = std::hypot(b, e);
        const bool square = std::fabs(a * b + d * e) <= 1e-9 * sx * sy;
        if (!square || std::fabs(sx - sy) > 1e-9 * std::fmax(sx, sy)) return std::nullopt;
        return sx;
    }
};

Transform Translation(double x, double y) { return {1, 0, x, 0, 1, y}; }
Transform Rotation(double degrees) {
    const double r = degrees * kPi / 180.0;
    return {std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0};
}
Transform Scaling(double sx, double sy) { return {sx, 0, 0, 0, sy, 0}; }

// Attributes as written on an entity, before BYLAYER and BYBLOCK are resolved.
struct WrittenAttributes {
    std::string layer;
    int colour = 256;
    std::string lineType = "BYLAYER";
    bool paperSpace = false;
};

struct TextItem {
    Point at;
    Point anchor;
    double height = 0;
    double angleDegrees = 0;
    std::string utf8;
};

struct InsertItem {
    DL_InsertData data{"", 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0};
};

struct Item {
    WrittenAttributes attributes;
    std::variant<Shape, TextItem, InsertItem> what;
    // Entities in object coordinates with the extrusion (0, 0, -1) are mirrored in x.
    bool mirrored = false;
};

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

    void Finish() {
        FinishPolyline();
        for (Item& item : topLevel_) Emit(item, Context{});
    }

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
        layers_[UpperCase(data.name)] = layer;
    }

    void addLinetype(const DL_LinetypeData& data) override {
        content_.dashedLineTypes[UpperCase(data.name)] = data.numberOfDashes > 0;
    }

    void addBlock(const DL_BlockData& data) override {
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
        Shape shape;
        shape.kind = Shape::Kind::Line;
        shape.from = {data.x1, data.y1};
        shape.to = {data.x2, data.y2};
        // Lines are written in world coordinates, whatever their extrusion.
        Store(shape, false);
    }

    void addArc(const DL_ArcData& data) override {
        FinishPolyline();
        Shape shape;
        shape.kind = Shape::Kind::Arc;
        shape.centre = {data.cx, data.cy};
        shape.radius = data.radius;
        shape.startDegrees = data.angle1;
        shape.endDegrees = data.angle2;
        if (PlanarEntity("ARC")) Store(shape, Mirrored());
    }

    void addCircle(const DL_CircleData& data) override {
        FinishPolyline();
        Shape shape;
        shape.kind = Shape::Kind::Circle;
        shape.centre = {data.cx, data.cy};
        shape.radius = data.radius;
        if (PlanarEntity("CIRCLE")) Store(shape, Mirrored());
    }

    void addPolyline(const DL_PolylineData& data) override {
        FinishPolyline();
        // 16 and 64: meshes of faces, not a path.
        if ((data.flags & (16 | 64)) != 0) {
            ++content_.leftOut["POLYLINE (mesh)"];
            return;
        }
        if (!PlanarEntity("POLYLINE")) return;
        polyline_ = PendingPolyline{};
        polyline_->closed = (data.flags & 1) != 0;
        polyline_->mirrored = Mirrored();
        polyline_->attributes = Written();
    }

    void addVertex(const DL_VertexData& data) override {
        if (polyline_) polyline_->vertices.push_back({{data.x, data.y}, data.bulge});
    }

    void endSequence() override { FinishPolyline(); }

    void addText(const DL_TextData& data) override {
        FinishPolyline();
        if (!PlanarEntity("TEXT")) return;
        TextItem text;
        text.at = {data.ipx, data.ipy};
        // A justified text is placed by its alignment point.
        const bool justified = data.hJustification != 0 || data.vJustification != 0;
        text.anchor = justified ? Point{data.apx, data.apy} : text.at;
        text.height = data.height;
        // dxflib hands the angle of a TEXT over in radians.
        text.angleDegrees = data.angle * 180.0 / kPi;
        text.utf8 = TextSpecialCodes(Decoded(data.text));
        StoreText(text, Mirrored());
    }

    void addAttribute(const DL_AttributeData& data) override { addText(data); }

    void addMTextChunk(const std::string& text) override { mtextChunks_ += text; }

    void addMText(const DL_MTextData& data) override {
        FinishPolyline();
        const std::string raw = mtextChunks_ + data.text;
        mtextChunks_.clear();
        if (!PlanarEntity("MTEXT")) return;
        // An MTEXT's direction vector wins over its angle, which is in radians.
        const double angle = data.dirx != 0 || data.diry != 0
                                 ? std::atan2(data.diry, data.dirx) * 180.0 / kPi
                                 : data.angle * 180.0 / kPi;
        const std::vector<std::string> lines = MTextLines(Decoded(raw));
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
            TextItem text;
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

    void StoreText(const TextItem& text, bool mirrored) {
        Item item;
        item.attributes = Written();
        item.what = text;
        item.mirrored = mirrored;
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
        Transform transform = context.transform;
        if (item.mirrored) transform = Scaling(-1, 1).Then(transform);
        const Attributes resolved = Resolve(item.attributes, context);
        if (const auto* shape = std::get_if<Shape>(&item.what)) {
            EmitShape(*shape, transform, resolved, context);
        } else if (const auto* text = std::get_if<TextItem>(&item.what)) {
            EmitText(*text, transform, resolved);
        } else {
            EmitInsert(std::get<InsertItem>(item.what).data, resolved, context);
        }
    }

    void EmitShape(const Shape& shape, const Transform& transform, const Attributes& resolved,
                   const Context& context) {
        Shape placed = shape;
        if (shape.kind == Shape::Kind::Line) {
            placed.from = transform.Apply(shape.from);
            placed.to = transform.Apply(shape.to);
        } else {
            const auto scale = transform.UniformScale();
            if (!scale) {
                content_.refusals.push_back(
                    std::string(shape.kind == Shape::Kind::Arc ? "an arc" : "a circle") +
                    " in block " + context.blockName +
                    " is scaled unevenly and would become an ellipse");
                return;
            }
            placed.centre = transform.Apply(shape.centre);
            placed.radius = shape.radius * *scale;
            if (shape.kind == Shape::Kind::Arc) {
                auto at = [&](double degrees) {
                    const double r = degrees * kPi / 180.0;
                    return transform.Apply({shape.centre.x + shape.radius * std::cos(r),
                                            shape.centre.y + shape.radius * std::sin(r)});
                };
                double start = DirectionDegrees(placed.centre, at(shape.startDegrees));
                double end = DirectionDegrees(placed.centre, at(shape.endDegrees));
                // A mirror turns the arc clockwise: run it from its other end.
                if (transform.Determinant() < 0) std::swap(start, end);
                placed.startDegrees = start;
                placed.endDegrees = end;
            }
        }
        content_.shapes.push_back({placed, resolved});
    }

    void EmitText(const TextItem& text, const Transform& transform, const Attributes& resolved) {
        DrawingText placed;
        placed.at = transform.Apply(text.at);
        placed.anchor = transform.Apply(text.anchor);
        const double radians = text.angleDegrees * kPi / 180.0;
        const Point origin = transform.Apply({0, 0});
        const Point run = transform.Apply({std::cos(radians), std::sin(radians)});
        const Point up = transform.Apply({-std::sin(radians), std::cos(radians)});
        placed.angleDegrees = std::atan2(run.y - origin.y, run.x - origin.x) * 180.0 / kPi;
        placed.height = text.height * Distance(up, origin);
        placed.utf8 = text.utf8;
        placed.attributes = resolved;
        content_.texts.push_back(placed);
    }

    void EmitInsert(const DL_InsertData& insert, const Attributes& resolved,
                    const Context& context) {
        const auto block = blocks_.find(insert.name);
        if (block == blocks_.end()) {
            content_.refusals.push_back("an insert names the block " + insert.name +
                                        ", which the file does not define");
            return;
        }
        if (context.depth >= kMaximumInsertDepth) {
            content_.refusals.push_back("the block " + insert.name +
                                        " is nested too deeply (does it insert itself?)");
            return;
        }
        const double sx = insert.sx == 0 ? 1 : insert.sx;
        const double sy = insert.sy == 0 ? 1 : insert.sy;
        const int columns = std::max(insert.cols, 1);
        const int rows = std::max(insert.rows, 1);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                CountPlaced();
                // The array's spacing runs along the insert's rotated axes.
                const Point step =
                    Rotation(insert.angle).Apply({column * insert.colSp, row * insert.rowSp});
                const Transform local =
                    Translation(-block->second.basePoint.x, -block->second.basePoint.y)
                        .Then(Scaling(sx, sy))
                        .Then(Rotation(insert.angle))
                        .Then(Translation(insert.ipx + step.x, insert.ipy + step.y));
                Context inner;
                inner.transform = local.Then(context.transform);
                inner.insertAttributes = resolved;
                inner.blockName = insert.name;
                inner.depth = context.depth + 1;
                for (const Item& item : block->second.items) Emit(item, inner);
            }
        }
    }

    // Texts of R2007 and later are UTF-8; older files use the code page they name.
    std::string Decoded(const std::string& raw) const {
        std::string utf8;
        const bool unicodeFile = version_ >= "AC1021";
        if (unicodeFile || IsValidUtf8(raw)) {
            utf8 = raw;
        } else {
            std::string codePage = "CP1252";
            if (codePage_.rfind("ANSI_", 0) == 0) codePage = "CP" + codePage_.substr(5);
            try {
                utf8 = ConvertText(raw, codePage.c_str(), "UTF-8").text;
            } catch (const std::exception&) {
                utf8 = ConvertText(raw, "CP1252", "UTF-8").text;
            }
        }
        return UnicodeEscapes(utf8);
    }

    // \U+XXXX stands for the character with that code.
    static std::string UnicodeEscapes(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 3, "\\U+") == 0 && i + 7 <= text.size()) {
                char* end = nullptr;
                const std::string digits = text.substr(i + 3, 4);
                const unsigned long code = std::strtoul(digits.c_str(), &end, 16);
                if (end == digits.c_str() + 4) {
                    out += Utf8Of(code);
                    i += 6;
                    continue;
                }
            }
            out += text[i];
        }
        return out;
    }

    static std::string Utf8Of(unsigned long code) {
        std::string out;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        return out;
    }

    // %%d, %%p and %%c: degree, plus-minus and diameter signs; %%u and %%o switch under-
    // and overlining, which a plain text cannot show.
    static std::string TextSpecialCodes(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
                const char code =
                    static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
                const char* replacement = nullptr;
                switch (code) {
                    case 'd':
                        replacement = "\xC2\xB0";
                        break;
                    case 'p':
                        replacement = "\xC2\xB1";
                        break;
                    case 'c':
                        replacement = "\xCF\x86";
                        break;
                    case '%':
                        replacement = "%";
                        break;
                    case 'u':
                    case 'o':
                        replacement = "";
                        break;
                    default:
                        break;
                }
                if (replacement != nullptr) {
                    out += replacement;
                    i += 2;
                    continue;
                }
            }
            out += text[i];
        }
        return out;
    }

    // The plain lines of an MTEXT: paragraph breaks split it, formatting codes go.
    static std::vector<std::string> MTextLines(const std::string& text) {
        std::vector<std::string> lines(1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '{' || c == '}') continue;
            if (c != '\\' || i + 1 >= text.size()) {
                lines.back() += c;
                continue;
            }
            const char code = text[++i];
            switch (code) {
                case 'P':
                case 'X':
                    lines.emplace_back();
                    break;
                case '~':
                    lines.back() += ' ';
                    break;
                case '\\':
                case '{':
                case '}':
                    lines.back() += code;
                    break;
                case 'L':
                case 'l':
                case 'O':
                case 'o':
                case 'K':
                case 'k':
                    break;
                case 'S': {  // stacked text a^b or a/b, up to ';'
                    const std::size_t end = text.find(';', i);
                    std::string stacked = text.substr(
                        i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                    for (char& s : stacked) {
                        if (s == '^' || s == '#') s = '/';
                    }
                    lines.back() += stacked;
                    i = end == std::string::npos ? text.size() : end;
                    break;
                }
                default: {  // \A1; \C3; \fArial|b0; \H2.5x; and the like, up to ';'
                    const std::size_t end = text.find(';', i);
                    i = end == std::string::npos ? text.size() : end;
                    break;
                }
            }
        }
        return lines;
    }

    void CountPlaced() {
        if (++placedItems_ > kMostPlacedItems) {
            throw DrawingTooLarge("its blocks and inserts place more than " +
                                  std::to_string(kMostPlacedItems) + " figures and texts");
        }
    }

    DxfContent& content_;
    std::size_t placedItems_ = 0;
    std::map<std::string, Layer> layers_;
    std::map<std::string, Block> blocks_;
    std::vector<Item> topLevel_;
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
    if (!std::ifstream(path)) return "cannot open " + path;
    DxfCollector collector(content);
    DL_Dxf dxf;
    if (!dxf.in(path, &collector)) return path + " is not a DXF file dxflib can read";
    collector.Finish();
    return "";
}

}  // namespace kopa::tools
