#include "kopa_host/host/tool_path.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <set>

#include "offset/offset.h"
#include "outlines/outlines.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// An arc whose ends lie on one direction runs a whole turn, as the converter reads it.
bool FullTurn(const ArcDegrees& arc) {
    const double sweep = std::fmod(arc.end - arc.start, 360.0);
    return std::fabs(sweep) < 1e-9 || std::fabs(std::fabs(sweep) - 360.0) < 1e-9;
}

Point Heading(const Piece& piece) {
    Point d{piece.end.x - piece.start.x, piece.end.y - piece.start.y};
    if (piece.kind == Piece::Kind::Arc) {
        const Point radial{piece.start.x - piece.centre.x, piece.start.y - piece.centre.y};
        d = piece.clockwise ? Point{radial.y, -radial.x} : Point{-radial.y, radial.x};
    }
    const double length = std::hypot(d.x, d.y);
    return length > 0 ? Point{d.x / length, d.y / length} : Point{1, 0};
}

// The contours taken from the set, their parents among them kept and the others dropped;
// nesting depths stay those of the whole drawing, so that directions do not change.
ContourSet Subset(const ContourSet& set, const std::vector<int>& chosen) {
    std::map<int, int> index;
    for (std::size_t i = 0; i < chosen.size(); ++i) index[chosen[i]] = static_cast<int>(i);
    ContourSet subset;
    for (int contour : chosen) {
        Contour copy = set.contours[static_cast<std::size_t>(contour)];
        const auto parent = index.find(copy.parent);
        copy.parent = parent == index.end() ? -1 : parent->second;
        subset.contours.push_back(std::move(copy));
    }
    return subset;
}

// The pen whose end text is the program's end text (section 98), so no other pen may follow it.
constexpr int kLastPen = 9;

// The contours in stages of one pen each. A tool change costs more than any rapid move, so
// the contours of one pen are cut together, pens in the order the drawing first uses them
// but pen 9 last;
// but a contour that holds others is cut after them whatever their pens, so that no part is
// cut free before its holes.
std::vector<std::vector<int>> PenStages(const ContourSet& set, const std::vector<int>& pens) {
    const std::size_t count = set.contours.size();
    std::vector<std::vector<int>> children(count);
    std::vector<int> penOrder;
    for (std::size_t i = 0; i < count; ++i) {
        if (set.contours[i].parent >= 0) {
            children[static_cast<std::size_t>(set.contours[i].parent)].push_back(
                static_cast<int>(i));
        }
        if (std::find(penOrder.begin(), penOrder.end(), pens[i]) == penOrder.end()) {
            penOrder.push_back(pens[i]);
        }
    }
    // Pen 9's end text is the program end: it goes last.
    std::stable_partition(penOrder.begin(), penOrder.end(),
                          [](int pen) { return pen != kLastPen; });
    std::vector<bool> cut(count, false);
    std::vector<std::vector<int>> stages;
    // Each stage takes the first pen that has a contour ready; the innermost contours always
    // are, so every round finds one.
    for (std::size_t left = count; left > 0;) {
        for (const int pen : penOrder) {
            std::vector<bool> ready(count, false);
            for (std::size_t i = 0; i < count; ++i) ready[i] = !cut[i] && pens[i] == pen;
            // A contour waits for those inside it that another pen cuts later.
            for (bool changed = true; changed;) {
                changed = false;
                for (std::size_t i = 0; i < count; ++i) {
                    if (!ready[i]) continue;
                    for (const int child : children[i]) {
                        const auto c = static_cast<std::size_t>(child);
                        if (!cut[c] && !ready[c]) {
                            ready[i] = false;
                            changed = true;
                            break;
                        }
                    }
                }
            }
            std::vector<int> stage;
            for (std::size_t i = 0; i < count; ++i) {
                if (ready[i]) stage.push_back(static_cast<int>(i));
            }
            if (stage.empty()) continue;
            for (const int contour : stage) cut[static_cast<std::size_t>(contour)] = true;
            left -= stage.size();
            stages.push_back(std::move(stage));
            break;
        }
    }
    return stages;
}

// What was made of a lead that had no room as asked.
std::string LeadText(int number, bool in, double asked, const LeadFit& fit, Point at) {
    std::string text = "contour " + std::to_string(number) + ": no room for the " +
                       (in ? "lead-in" : "lead-out") + " of " + Millimetres(asked) + " mm at " +
                       MillimetrePoint(at) + ": ";
    if (fit.kind == LeadFit::Kind::Smaller) {
        text += "one of " + Millimetres(fit.size) + " mm is cut";
    } else if (fit.kind == LeadFit::Kind::Straight) {
        text += "a straight one of " + Millimetres(fit.size) +
                " mm, at right angles to the wall, is cut";
    } else {
        text += in ? "it is entered without one" : "it is left without one";
    }
    return text;
}

// The stage's closed contours of one pen, cut all round, entered and led as the options ask;
// the others cut as they are.
OrderedPath LeadStage(const ContourSet& set, const std::vector<int>& stage,
                      const std::vector<const PathShape*>& figureOf, const OrderedPath& ordered,
                      Point tool, const ToolPathOptions& options, ToolPath& path) {
    std::vector<LeadTarget> targets;
    const int numbered = static_cast<int>(path.contours.size());
    for (std::size_t i = 0; i < ordered.contours.size(); ++i) {
        const PlacedContour& placed = ordered.contours[i];
        const int contour = stage[static_cast<std::size_t>(placed.contour)];
        const Contour& drawn = set.contours[static_cast<std::size_t>(contour)];
        const auto first = ordered.pieces.begin() + static_cast<std::ptrdiff_t>(placed.firstPiece);
        const std::vector<Piece> pieces(first,
                                        first + static_cast<std::ptrdiff_t>(placed.pieceCount));
        const int pen = figureOf[static_cast<std::size_t>(pieces.front().source)]->pen;
        const bool cutAlike = std::all_of(pieces.begin(), pieces.end(), [&](const Piece& piece) {
            const PathShape& figure = *figureOf[static_cast<std::size_t>(piece.source)];
            return figure.role == PathRole::Cutting && figure.pen == pen;
        });
        LeadTarget target;
        target.contour = contour;
        // Drilled holes get no leads: the route drills them at their centre.
        const bool drilled = options.toolSide.keptAsDrawn && options.toolSide.keptAsDrawn(drawn);
        target.leads = drawn.closed && cutAlike && !drilled;
        // The waste lies on the tool's side: climb milling keeps the wall on the tool's right,
        // whatever the nesting; as drawn, the depth tells, which for the tool's path beside a
        // wall is the side it was put on (even outside, odd inside), not the drawn nesting.
        if (target.leads) {
            target.wasteOnLeft = options.direction == CutDirection::Drawing
                                     ? WasteOnLeft(pieces, drawn.depth)
                                     : options.direction == CutDirection::Climb;
        }
        const int number = numbered + static_cast<int>(i) + 1;
        if (!drawn.closed) path.openUnled.push_back(number);
        if (drawn.closed && !cutAlike) path.mixedUnled.push_back(number);
        targets.push_back(target);
    }
    LeadedPath led =
        LeadPath(ordered, targets, set.contours, tool, options.leads, options.tolerance);
    for (const LeadReport& report : led.reports) {
        const int number = numbered + static_cast<int>(report.placed) + 1;
        const LeadedLoop& loop = report.loop;
        if (loop.in.kind != LeadFit::Kind::AsAsked) {
            path.leadTexts.push_back(
                LeadText(number, true, options.leads.leadIn, loop.in, loop.entry));
        }
        if (loop.out.kind != LeadFit::Kind::AsAsked) {
            path.leadTexts.push_back(
                LeadText(number, false, options.leads.leadOut, loop.out, loop.exit));
        }
        if (loop.overcutShortened) {
            path.leadTexts.push_back("contour " + std::to_string(number) + ": the overcut of " +
                                     Millimetres(options.leads.overcut) +
                                     " mm is longer than the contour (" +
                                     Millimetres(loop.overcut) + " mm): it runs once round");
        }
    }
    return std::move(led.path);
}

// The figures the tool must go round on closed contours (a pen with a tool, a side beside
// the line) whose lines cross, touch or meet in T's, so that the chaining leaves them open or
// gives contours that cross: each piece's group for OutlinePieces, one for each such figure
// that encloses something, -1 for the rest; none at all where there is no such figure. A
// figure that is one closed contour clear of itself is cut as it is.
std::vector<int> FiguresToOutline(const std::vector<Piece>& pieces,
                                  const std::vector<const PathShape*>& figureOf,
                                  const ContourSet& chained, const ToolPathOptions& options) {
    if (options.toolSide.side == ToolSide::On) return {};
    std::map<int, std::vector<std::size_t>> byPen;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PathShape& figure = *figureOf[static_cast<std::size_t>(pieces[i].source)];
        if (figure.role == PathRole::Cutting && options.toolSide.DiameterOf(figure.pen)) {
            byPen[figure.pen].push_back(i);
        }
    }
    std::map<int, std::size_t> contourOf;  // by the piece's source
    for (std::size_t c = 0; c < chained.contours.size(); ++c) {
        for (const Piece& piece : chained.contours[c].pieces) contourOf[piece.source] = c;
    }
    std::vector<int> groups(pieces.size(), -1);
    int groupCount = 0;
    for (const auto& [pen, indices] : byPen) {
        std::vector<Segment> segments;
        for (const std::size_t i : indices) segments.push_back(pieces[i]);
        const FigureOutlines found = FindOutlines(segments, options.tolerance);
        std::map<int, std::set<std::size_t>> contoursOf;  // by figure
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const int figure = found.figureOfSegment[k];
            const auto contour = contourOf.find(pieces[indices[k]].source);
            if (figure >= 0 && contour != contourOf.end()) {
                contoursOf[figure].insert(contour->second);
            }
        }
        for (const Piece& open : found.open) {
            contoursOf.erase(found.figureOfSegment[static_cast<std::size_t>(open.source)]);
        }
        std::erase_if(contoursOf, [&](const auto& figure) {
            if (figure.second.size() != 1) return false;
            const Contour& contour = chained.contours[*figure.second.begin()];
            return contour.closed && !CrossesItself(std::vector<Segment>(contour.pieces.begin(),
                                                                         contour.pieces.end()));
        });
        std::map<int, int> groupOf;
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const int figure = found.figureOfSegment[k];
            if (contoursOf.count(figure) == 0) continue;
            const auto [at, added] = groupOf.try_emplace(figure, groupCount);
            if (added) ++groupCount;
            groups[indices[k]] = at->second;
        }
    }
    if (groupCount == 0) return {};
    return groups;
}

}  // namespace

OutlinedPieces OutlinePieces(const std::vector<Piece>& pieces, const std::vector<int>& groups,
                             double tolerance) {
    OutlinedPieces result;
    std::map<int, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < pieces.size(); ++i) members[groups[i]].push_back(i);
    std::vector<Piece> kept;
    for (const auto& member : members) {
        // Named, not bound: a lambda below uses them, which clang 14 refuses for bindings.
        const int group = member.first;
        const std::vector<std::size_t>& indices = member.second;
        if (group < 0) {
            for (const std::size_t i : indices) kept.push_back(pieces[i]);
            continue;
        }
        std::vector<Segment> segments;
        for (const std::size_t i : indices) segments.push_back(pieces[i]);
        FigureOutlines found = FindOutlines(segments, tolerance);
        // A structured binding is no variable a lambda of clang 14 may capture.
        const std::vector<std::size_t>& figureIndices = indices;
        auto traced = [&](std::vector<Piece>& list) {
            for (Piece& piece : list) {
                piece.source = pieces[figureIndices[static_cast<std::size_t>(piece.source)]].source;
            }
        };
        for (Contour& contour : found.contours) {
            traced(contour.pieces);
            (contour.depth % 2 == 0 ? result.outlineCount : result.holeCount) += 1;
            result.outlines.insert(result.outlines.end(), contour.pieces.begin(),
                                   contour.pieces.end());
        }
        traced(found.open);
        traced(found.leftOut);
        kept.insert(kept.end(), found.open.begin(), found.open.end());
        result.leftOut.insert(result.leftOut.end(), found.leftOut.begin(), found.leftOut.end());
    }
    result.pieces = result.outlines;
    result.pieces.insert(result.pieces.end(), kept.begin(), kept.end());
    return result;
}

std::size_t ToolPath::ElementCount() const {
    const auto circles = std::count_if(shapes.begin(), shapes.end(), [](const PathShape& shape) {
        return shape.shape.wholeCircle;
    });
    return shapes.size() - static_cast<std::size_t>(circles) + depthNotes.size();
}

ToolPath PlanToolPath(const Drawing& drawing, const ToolPathOptions& options) {
    ToolPath path;

    // 1. The pieces, each knowing its figure; full circles stay the host's records.
    std::vector<Segment> curves;
    std::vector<const PathShape*> figureOf;
    std::vector<PathShape> fullCircles;
    for (const PathShape& figure : drawing.shapes) {
        const Segment& segment = figure.shape.segment;
        if (figure.shape.wholeCircle) {
            fullCircles.push_back(figure);
            continue;
        }
        if (segment.kind == Segment::Kind::Arc) {
            const ArcDegrees degrees = CounterClockwiseDegrees(segment);
            if (FullTurn(degrees)) {
                for (const Segment& half :
                     HalfCircles(segment.centre, segment.radius, degrees.start)) {
                    curves.push_back(half);
                    figureOf.push_back(&figure);
                }
                continue;
            }
        }
        curves.push_back(segment);
        figureOf.push_back(&figure);
    }

    // 2. Repeats and pieces of no length left out: a repeat would be cut twice, and the
    // converter's chaining might take it for the way on.
    std::vector<Piece> pieces;
    const std::vector<PieceRedundancy> redundancy =
        options.keepDuplicates ? std::vector<PieceRedundancy>(curves.size())
                               : FindRedundantPieces(curves);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (redundancy[i].kind == PieceRedundancy::Kind::Duplicate) {
            ++path.duplicates;
            path.duplicateLength += Length(curves[i], EqualEnds::NoTurn);
        } else if (redundancy[i].kind == PieceRedundancy::Kind::ZeroLength) {
            ++path.zeroLength;
        } else {
            pieces.push_back({curves[i], false, static_cast<int>(i)});
        }
    }

    auto outline = [&](const std::vector<int>& groups) {
        OutlinedPieces outlined = OutlinePieces(pieces, groups, options.tolerance);
        pieces = std::move(outlined.pieces);
        path.outlinePieces = std::move(outlined.outlines);
        path.leftOutOfOutlines = std::move(outlined.leftOut);
        path.outlineCount = outlined.outlineCount;
        path.holeCount = outlined.holeCount;
    };
    // 2a. Under --outlines, each pen's figures by their outlines.
    if (options.outlines) {
        std::vector<int> groups;
        for (const Piece& piece : pieces) {
            const PathShape& figure = *figureOf[static_cast<std::size_t>(piece.source)];
            groups.push_back(figure.role == PathRole::Cutting ? figure.pen : -1);
        }
        outline(groups);
    }

    // 2b. A tool cut beside the line goes round closed contours: a figure of lines that cross
    // or meet in T's is cut by its outline. The chaining is kept where none is.
    std::optional<ContourSet> chained;
    if (!options.outlines && options.toolSide.AnyTool() &&
        pieces.size() + drawing.depthNotes.size() <= options.elementLimit) {
        chained = FindContours(pieces, options.tolerance);
        const std::vector<int> groups = FiguresToOutline(pieces, figureOf, *chained, options);
        if (!groups.empty()) {
            path.figuresOutlined =
                static_cast<std::size_t>(*std::max_element(groups.begin(), groups.end()) + 1);
            outline(groups);
            chained.reset();
        }
    }

    if (pieces.size() + drawing.depthNotes.size() > options.elementLimit) {
        for (const Piece& piece : pieces) {
            path.shapes.push_back(*figureOf[static_cast<std::size_t>(piece.source)]);
        }
        path.depthNotes = drawing.depthNotes;
        path.planned = false;
        return path;
    }

    // 3. The contours, and the likely faults of the drawing among their ends.
    const ContourSet drawn =
        chained ? std::move(*chained) : FindContours(pieces, options.tolerance);
    const std::vector<NearMiss> nearMisses = FindNearMisses(drawn, options.tolerance);
    auto penOf = [&](const ContourSet& contours, std::size_t contour) {
        return figureOf[static_cast<std::size_t>(contours.contours[contour].pieces.front().source)]
            ->pen;
    };

    // 3a. The tool's side of each contour: the contours of its centre replace the drawn ones.
    SidedContours sided;
    if (options.toolSide.AnyTool()) {
        std::vector<int> drawnPens(drawn.contours.size());
        for (std::size_t i = 0; i < drawnPens.size(); ++i) drawnPens[i] = penOf(drawn, i);
        sided = ContoursOfToolCentre(drawn, drawnPens, options.toolSide, options.direction);
    } else {
        if (options.toolSide.side != ToolSide::Auto || options.toolSide.allowance != 0) {
            sided.warnings.push_back(
                "no tool diameter given (--tool-diameter, or a pen's section n2): --side and "
                "--allowance do nothing, the contours are cut on their line");
        }
        sided.set = drawn;
        sided.drawnContour.resize(drawn.contours.size());
        std::iota(sided.drawnContour.begin(), sided.drawnContour.end(), 0);
    }
    path.warnings = sided.warnings;
    const ContourSet& set = sided.set;
    // The first contour of the cut each drawn one became; -1 where the tool does not fit.
    std::vector<int> firstCut(drawn.contours.size(), -1);
    for (std::size_t i = sided.drawnContour.size(); i-- > 0;) {
        firstCut[static_cast<std::size_t>(sided.drawnContour[i])] = static_cast<int>(i);
    }

    // 4. The order, stage by stage.
    const std::size_t count = set.contours.size();
    std::vector<int> pens(count);
    for (std::size_t i = 0; i < count; ++i) pens[i] = penOf(set, i);
    std::vector<std::vector<int>> stages;
    if (options.order == CutOrder::Drawing) {
        stages.emplace_back(count);
        std::iota(stages.back().begin(), stages.back().end(), 0);
    } else {
        stages = PenStages(set, pens);
    }

    // 5. The path: each stage's tour from where the last one ended.
    std::vector<int> numberOf(count, 0);
    std::vector<std::vector<Point>> notePlaces(count);
    Point tool = options.start;
    for (const std::vector<int>& stage : stages) {
        OrderedPath ordered = OrderContours(
            Subset(set, stage), {options.tolerance, tool, options.order, options.direction});
        if (options.leads.Any()) {
            ordered = LeadStage(set, stage, figureOf, ordered, tool, options, path);
        }
        path.rapidLength += ordered.rapidLength;
        std::size_t next = 0;
        for (const PlacedContour& placed : ordered.contours) {
            const int contour = stage[static_cast<std::size_t>(placed.contour)];
            const int pen = pens[static_cast<std::size_t>(contour)];
            for (; next < placed.firstPiece; ++next) {
                path.shapes.push_back({{ordered.pieces[next], false}, pen, PathRole::Rapid});
                ++path.rapidLines;
            }
            // Under -Z a contour ends where a rapid move or another pen follows: the note of
            // each such run is looked for at the end of its last piece, or at the centre of
            // that piece when it is an arc.
            std::optional<Point> runEnd;
            int runPen = 0;
            for (; next < placed.firstPiece + placed.pieceCount; ++next) {
                const Piece& piece = ordered.pieces[next];
                const PathShape& figure = *figureOf[static_cast<std::size_t>(piece.source)];
                if (runEnd && (figure.role == PathRole::Rapid || figure.pen != runPen)) {
                    notePlaces[static_cast<std::size_t>(contour)].push_back(*runEnd);
                    runEnd.reset();
                }
                if (figure.role == PathRole::Cutting) {
                    runEnd = piece.kind == Piece::Kind::Arc ? piece.centre : piece.end;
                    runPen = figure.pen;
                }
                path.shapes.push_back({{piece, false}, figure.pen, figure.role});
            }
            if (runEnd) notePlaces[static_cast<std::size_t>(contour)].push_back(*runEnd);
            path.contours.push_back({placed.entry, Heading(ordered.pieces[placed.firstPiece]),
                                     set.contours[static_cast<std::size_t>(contour)].closed});
            numberOf[static_cast<std::size_t>(contour)] = static_cast<int>(path.contours.size());
        }
        if (!ordered.pieces.empty()) tool = ordered.pieces.back().end;
    }
    path.shapes.insert(path.shapes.end(), fullCircles.begin(), fullCircles.end());

    auto numberOfDrawn = [&](int contour) {
        const int cut = firstCut[static_cast<std::size_t>(contour)];
        return cut < 0 ? 0 : numberOf[static_cast<std::size_t>(cut)];
    };
    for (NearMiss miss : nearMisses) {
        miss.contour = numberOfDrawn(miss.contour);
        miss.otherContour = numberOfDrawn(miss.otherContour);
        (IsFault(miss) ? path.nearMisses : path.tees).push_back(miss);
    }
    for (int contour : ContoursOpenAtTees(drawn, nearMisses)) {
        path.openAtTees.push_back(numberOfDrawn(contour));
    }
    std::sort(path.openAtTees.begin(), path.openAtTees.end());

    // 6. The depth notes, each written where the converter looks for its contour's note:
    // a note belongs to the drawn contour, and goes to every contour of the cut it became.
    std::vector<int> notesOn(drawn.contours.size(), 0);
    for (const DepthNote& note : drawing.depthNotes) {
        const NoteOwner owner = FindNoteOwner(drawn, note.at, options.noteReach);
        const std::string quoted =
            "the depth note \"" + note.utf8 + "\" at " + MillimetrePoint(note.at);
        if (owner.status != NoteOwner::Status::Found) {
            path.warnings.push_back(
                quoted + (owner.status == NoteOwner::Status::Ambiguous
                              ? " stands where two contours meet, or on the centre of arcs of "
                                "two: put it on one of them only"
                              : " stands on no contour of the path and on no arc's centre"));
            path.depthNotes.push_back(note);
            continue;
        }
        const auto contour = static_cast<std::size_t>(owner.contour);
        if (++notesOn[contour] == 2) {
            path.warnings.push_back(quoted + " is the second on contour " +
                                    std::to_string(numberOfDrawn(owner.contour)) +
                                    ": kopa takes the first");
        }
        for (std::size_t cut = 0; cut < count; ++cut) {
            if (sided.drawnContour[cut] != owner.contour) continue;
            for (const Point place : notePlaces[cut]) {
                DepthNote placed = note;
                placed.at = place;
                path.depthNotes.push_back(placed);
            }
        }
    }
    // After the drawn notes, which the converter then finds first where two contours' notes
    // would stand on one point (the centre of concentric circles).
    for (std::size_t contour = 0; contour < count; ++contour) {
        if (notesOn[static_cast<std::size_t>(sided.drawnContour[contour])] > 0 ||
            notePlaces[contour].empty()) {
            continue;
        }
        if (!options.unnotedDepth) {
            path.withoutDepth.push_back(numberOf[contour]);
            continue;
        }
        for (const Point place : notePlaces[contour]) {
            DepthNote placed = *options.unnotedDepth;
            placed.at = place;
            path.depthNotes.push_back(placed);
        }
    }
    std::sort(path.withoutDepth.begin(), path.withoutDepth.end());
    return path;
}

}  // namespace kopa::tools
