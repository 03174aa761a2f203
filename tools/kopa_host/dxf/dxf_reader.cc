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

#include "kopa_host/dxf/dxf_text.h"
#include "kopa_host/dxf/raw_drawing.h"
#include "kopa_host/dxf/taken_entities.h"

namespace kopa::tools {

namespace {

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

// Layer flags (group 70): frozen, and locked, which only keeps it from being edited.
constexpr int kFrozenLayer = 1;
constexpr int kLockedLayer = 4;
// An entity's visibility (group 60): 1 is invisible.
constexpr int kInvisibleEntity = 1;

class DxfCollector : public DL_CreationAdapter {
  public:
    explicit DxfCollector(DxfContent& content) : content_(content) {}

    // The entity dxflib read last is stored, and the drawing as written handed over.
    RawDrawing Finish() {
        FinishPending();
        return std::move(raw_);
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
        raw_.layers[UpperCase(data.name)] = layer;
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
        Block& block = raw_.blocks[*currentBlock_];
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
            Store(WrittenArc{{data.cx, data.cy}, data.radius, {data.angle1, data.angle2}},
                  Mirrored(), "ARC");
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

    // Still counted as left out by their entity name: only the tab layer takes them.
    void addPoint(const DL_PointData& data) override {
        FinishPending();
        // A tilted point is no mark on the drawing's plane; it stays counted, and said nothing of.
        const double* direction = getExtrusion()->getDirection();
        if (std::fabs(direction[0]) > 1e-9 || std::fabs(direction[1]) > 1e-9) return;
        Store(DrawnPoint{{data.x, data.y}}, Mirrored(), "POINT");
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
        InsertItem insert;
        insert.block = data.name;
        insert.insertion.at = {data.ipx, data.ipy};
        insert.insertion.scaleX = data.sx;
        insert.insertion.scaleY = data.sy;
        insert.insertion.angleDegrees = data.angle;
        insert.insertion.columns = data.cols;
        insert.insertion.rows = data.rows;
        insert.insertion.columnSpacing = data.colSp;
        insert.insertion.rowSpacing = data.rowSp;
        item.what = std::move(insert);
        StoreItem(std::move(item));
    }

  private:
    // $INSUNITS and $MEASUREMENT of the header, and the insert units of the block records,
    // which dxflib does not hand over.
    void ReadUnits(unsigned int code, const std::string& value) {
        if (section_ == "HEADER" && code == 9) {
            headerVariable_ = value;
        } else if (section_ == "HEADER" && code == 70 && headerVariable_ == "$INSUNITS") {
            raw_.units.insertUnits = std::atoi(value.c_str());
        } else if (section_ == "HEADER" && code == 70 && headerVariable_ == "$MEASUREMENT") {
            raw_.units.measurement = std::atoi(value.c_str());
        } else if (section_ == "TABLES" && current_.name == "BLOCK_RECORD") {
            if (code == 0) recordName_.clear();
            if (code == 2) recordName_ = value;
            if (code == 70 && !recordName_.empty())
                raw_.blockUnits[recordName_] = std::atoi(value.c_str());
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

    template <typename Figure>
    void Store(const Figure& figure, bool mirrored, const char* entity) {
        Item item;
        item.attributes = Written();
        item.what = figure;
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
            raw_.blocks[*currentBlock_].items.push_back(std::move(item));
        } else {
            raw_.topLevel.push_back(std::move(item));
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

    DxfContent& content_;
    RawDrawing raw_;
    std::string headerVariable_;
    std::string recordName_;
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
    DxfCollector collector(content);
    DL_Dxf dxf;
    if (!dxf.in(path, &collector)) return path + " is not a DXF file dxflib can read";
    ExpandDrawing(collector.Finish(), options, content);
    return "";
}

}  // namespace kopa::tools
